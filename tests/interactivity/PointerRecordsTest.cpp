// The stored records of the pointer and key kinds, pinned by bytes written by
// hand from the record tables, at each version gate and just below it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/Errors.h"
#include "interactivity/PointerKinds.h"
#include "interactivity/RecordTestSupport.h"

namespace lectorio::interactivity {
namespace {

TEST(NoTaskRecord, IsTwoBooleans) {
  auto a = ReadRecord<TNoInteractivity>("01 00 00 00  00 00 00 00", 16);
  EXPECT_TRUE(a->AdvanceAfterTime);
  EXPECT_FALSE(a->NextEnabled);
  auto b = ReadRecord<TNoInteractivity>("00 00 00 00  01 00 00 00", 16);
  EXPECT_FALSE(b->AdvanceAfterTime);
  EXPECT_TRUE(b->NextEnabled);
  EXPECT_EQ(WrittenHex(*b), Hex("00 00 00 00  01 00 00 00"));
}

TEST(ControlRecord, IsScreenNameThenCorrectOption) {
  const char* hex =
      "04 00 00 00 4d 65 6e 75"              // "Menu"
      "07 00 00 00 41 62 72 69 72 2e 2e";    // "Abrir.."
  auto c = ReadRecord<TControlInteractivity>(hex, kNewestVersion);
  EXPECT_EQ(c->ScreenName, "Menu");
  EXPECT_EQ(c->CorrectOption, "Abrir..");
  EXPECT_EQ(WrittenHex(*c), Hex(hex));
}

// Box 10, 20, 30, 40.
constexpr const char* kBoxHex = "0a 00 00 00 14 00 00 00 1e 00 00 00 28 00 00 00";

// Version 28 on: flags, cursor -11, style 16, lines 00FF00, fill FF00FF at
// 75 %, width 3.
constexpr const char* kClicLookHex =
    "01 00 00 00  01 00 00 00"  // DoubleClick, RightButton
    "f5 ff ff ff"               // CursorId -11
    "10"                        // MarkerStyle 16
    "00 ff 00 00"               // LineColor
    "ff 00 ff 00"               // FillColor
    "4b 00 00 00"               // FillOpacity 75
    "03";                       // LineWidth

constexpr const char* kClicCursorHex =
    "08 00 00 00 6d 61 6e 6f 2e 63 75 72"  // "mano.cur"
    "06 00 00 00 00 00 02 00 01 00";        // six bytes of cursor file

void SetClicLook(TClicInteractivity& e) {
  e.DoubleClick = true;
  e.RightButton = true;
  e.CursorId = -11;
  e.MarkerStyle = 16;
  e.LineColor = 0x00FF00;
  e.FillColor = 0xFF00FF;
  e.FillOpacity = 75;
  e.LineWidth = 3;
}

TEST(ClickRecord, FollowsEveryVersionGate) {
  struct Case {
    std::uint8_t version;
    std::string hex;
    std::function<void(TClicInteractivity&)> expect;  // changes from a new object
  };
  const Case cases[] = {
      // Up to 12: the box alone; everything else keeps its default.
      {12, kBoxHex, [](TClicInteractivity&) {}},
      // 13: the two flags and a 32-bit marker flag (false: no marker).
      {13, std::string(kBoxHex) + "01 00 00 00  01 00 00 00  00 00 00 00",
       [](TClicInteractivity& e) {
         e.DoubleClick = true;
         e.RightButton = true;
         e.MarkerStyle = 0;
       }},
      // 26: still no cursor number.
      {26, std::string(kBoxHex) + "00 00 00 00  01 00 00 00  01 00 00 00",
       [](TClicInteractivity& e) { e.RightButton = true; }},
      // 27: the cursor number follows the marker flag; only its low 16 bits
      // count.
      {27, std::string(kBoxHex) + "01 00 00 00  00 00 00 00  00 00 00 00  f5 ff 00 00",
       [](TClicInteractivity& e) {
         e.DoubleClick = true;
         e.MarkerStyle = 0;
         e.CursorId = -11;
       }},
      // 28: the marker flag is gone; byte style and look after the cursor.
      {28, std::string(kBoxHex) + kClicLookHex, SetClicLook},
      // 29: the custom cursor closes the record.
      {29, std::string(kBoxHex) + kClicLookHex + kClicCursorHex,
       [](TClicInteractivity& e) {
         SetClicLook(e);
         e.CursorFileName = "mano.cur";
         e.CursorFile = {0, 0, 2, 0, 1, 0};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version));
    TClicInteractivity expected;
    expected.Box = {10, 20, 30, 40};
    c.expect(expected);
    auto read = ReadRecord<TClicInteractivity>(c.hex, c.version);
    EXPECT_EQ(*read, expected);
  }
}

TEST(ClickRecord, BelowVersion13KeepsTheStatedDefaults) {
  auto c = ReadRecord<TClicInteractivity>(kBoxHex, 12);
  EXPECT_EQ(c->Box, (TRect{10, 20, 30, 40}));
  EXPECT_FALSE(c->DoubleClick);
  EXPECT_FALSE(c->RightButton);
  EXPECT_EQ(c->MarkerStyle, 1);  // the crosshair
  EXPECT_EQ(c->CursorId, -2);    // the arrow
  EXPECT_EQ(c->LineColor, 0x0000FFu);
  EXPECT_EQ(c->LineWidth, 1);
  EXPECT_EQ(c->FillColor, 0x1FFFFFFFu);
  EXPECT_EQ(c->FillOpacity, 50);
  EXPECT_TRUE(c->CursorFileName.empty());
  EXPECT_TRUE(c->CursorFile.empty());
}

TEST(ClickRecord, AnOlderRecordResetsWhatItDoesNotCarry) {
  // An object that held a newer record and then reads an old one must not
  // keep the newer record's fields.
  TClicInteractivity c;
  {
    MemoryStream s(test::HexBytes(std::string(kBoxHex) + kClicLookHex + kClicCursorHex));
    c.ReadFromStream(s, 29);
  }
  ASSERT_FALSE(c.CursorFile.empty());
  {
    MemoryStream s(test::HexBytes("01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00"));
    c.ReadFromStream(s, 12);
  }
  TClicInteractivity expected;
  expected.Box = {1, 2, 3, 4};
  EXPECT_EQ(c, expected);
}

TEST(ClickRecord, IsWrittenInTheNewestLayout) {
  TClicInteractivity c;
  c.Box = {10, 20, 30, 40};
  SetClicLook(c);
  c.CursorFileName = "mano.cur";
  c.CursorFile = {0, 0, 2, 0, 1, 0};
  EXPECT_EQ(WrittenHex(c), Hex(std::string(kBoxHex) + kClicLookHex + kClicCursorHex));

  // No custom cursor is still written, as an empty name and a size of 0.
  TClicInteractivity plain;
  EXPECT_EQ(WrittenHex(plain), Hex("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                                   "00 00 00 00  00 00 00 00  fe ff ff ff  01"
                                   "ff 00 00 00  ff ff ff 1f  32 00 00 00  01"
                                   "00 00 00 00  00 00 00 00"));
}

// Boxes 1, 2, 3, 4 and 5, 6, 7, 8; in order.
constexpr const char* kTwoBoxesHex =
    "01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00"
    "05 00 00 00 06 00 00 00 07 00 00 00 08 00 00 00"
    "01 00 00 00";

TEST(TwoClickRecord, FollowsEveryVersionGate) {
  constexpr const char* look = "05  00 00 ff 00  00 ff ff 00  1e 00 00 00  02";
  struct Case {
    std::uint8_t version;
    std::string hex;
    std::function<void(TTwoClicInteractivity&)> expect;
  };
  const Case cases[] = {
      {26, kTwoBoxesHex, [](TTwoClicInteractivity&) {}},
      {27, std::string(kTwoBoxesHex) + "f5 ff ff ff", [](TTwoClicInteractivity& e) { e.CursorId = -11; }},
      {28, std::string(kTwoBoxesHex) + "f5 ff ff ff" + look,
       [](TTwoClicInteractivity& e) {
         e.CursorId = -11;
         e.MarkerStyle = 5;
         e.LineColor = 0xFF0000;
         e.FillColor = 0xFFFF00;
         e.FillOpacity = 30;
         e.LineWidth = 2;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version));
    TTwoClicInteractivity expected;
    expected.FirstBox = {1, 2, 3, 4};
    expected.SecondBox = {5, 6, 7, 8};
    expected.InOrder = true;
    c.expect(expected);
    auto read = ReadRecord<TTwoClicInteractivity>(c.hex, c.version);
    EXPECT_EQ(*read, expected);
    if (c.version >= 28) {
      EXPECT_EQ(WrittenHex(*read), Hex(c.hex));
    }
  }
}

TEST(TwoClickRecord, BelowVersion27KeepsTheStatedDefaults) {
  auto t = ReadRecord<TTwoClicInteractivity>(kTwoBoxesHex, 26);
  EXPECT_EQ(t->CursorId, -2);
  EXPECT_EQ(t->MarkerStyle, 1);
  EXPECT_EQ(t->LineColor, 0x0000FFu);
  EXPECT_EQ(t->FillColor, 0x1FFFFFFFu);
  EXPECT_EQ(t->FillOpacity, 50);
  EXPECT_EQ(t->LineWidth, 1);
}

// Items "Uno", "Dos"; correct index 1; bounds 100, 50, 300, 150.
constexpr const char* kListHead =
    "02 00 00 00  03 00 00 00 55 6e 6f  03 00 00 00 44 6f 73"
    "01 00 00 00"
    "64 00 00 00 32 00 00 00 2c 01 00 00 96 00 00 00";

// "Menu", "Aceptar", "Enter", "Ninguna".
constexpr const char* kConfirmationHex =
    "04 00 00 00 4d 65 6e 75  07 00 00 00 41 63 65 70 74 61 72"
    "05 00 00 00 45 6e 74 65 72  07 00 00 00 4e 69 6e 67 75 6e 61";

TEST(ListRecord, EndsWithTheFontUpToVersion12) {
  auto l = ReadRecord<TListInteractivity>(std::string(kListHead) + kFontHex, 12);
  EXPECT_EQ(l->Items, (std::vector<std::string>{"Uno", "Dos"}));
  EXPECT_EQ(l->CorrectIndex, 1);
  EXPECT_EQ(l->ListBounds, (TRect{100, 50, 300, 150}));
  EXPECT_EQ(l->ItemsFont, ArialFont());
  EXPECT_EQ(l->ConfirmScreen, "");
  EXPECT_EQ(l->ConfirmOption, "");
  EXPECT_EQ(l->ConfirmKey1, "");
  EXPECT_EQ(l->ConfirmKey2, "");
}

TEST(ListRecord, CarriesTheConfirmationFromVersion13) {
  const std::string hex = std::string(kListHead) + kFontHex + kConfirmationHex;
  auto l = ReadRecord<TListInteractivity>(hex, 13);
  EXPECT_EQ(l->Items, (std::vector<std::string>{"Uno", "Dos"}));
  EXPECT_EQ(l->ItemsFont, ArialFont());
  EXPECT_EQ(l->ConfirmScreen, "Menu");
  EXPECT_EQ(l->ConfirmOption, "Aceptar");
  EXPECT_EQ(l->ConfirmKey1, "Enter");
  EXPECT_EQ(l->ConfirmKey2, "Ninguna");
  EXPECT_EQ(WrittenHex(*l), Hex(hex));
}

TEST(ListRecord, ANegativeItemCountReadsNoItems) {
  auto l = ReadRecord<TListInteractivity>(
      std::string("ff ff ff ff  00 00 00 00  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00") + kFontHex, 12);
  EXPECT_TRUE(l->Items.empty());
  EXPECT_EQ(l->ItemsFont, ArialFont());
}

TEST(KeyPressRecord, IsAKeyCodeAndAModifierByte) {
  auto k = ReadRecord<TKeyPressInteractivity>("0d 00 00 00  01", kNewestVersion);
  EXPECT_EQ(k->KeyCode, 13);
  EXPECT_EQ(k->ShiftState, 1);
  EXPECT_EQ(WrittenHex(*k), Hex("0d 00 00 00  01"));

  // The low 16 bits of the stored code count, the high ones do not.
  auto high = ReadRecord<TKeyPressInteractivity>("09 01 ff ff  04", kNewestVersion);
  EXPECT_EQ(high->KeyCode, 0x0109);
  EXPECT_EQ(high->ShiftState, 4);
  EXPECT_EQ(WrittenHex(*high), Hex("09 01 00 00  04"));
}

}  // namespace
}  // namespace lectorio::interactivity
