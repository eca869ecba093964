// The screen stream pinned with bytes written by hand from its record tables:
// the header, the zone and menu zone records, popups and their entries, the
// old cursor records and the custom cursors, and every version gate at the
// version just below and at the gate.
#include <gtest/gtest.h>

#include <string>

#include "ScreenFixtures.h"
#include "base/Errors.h"
#include "base/StreamPrimitives.h"
#include "screens/InteractiveScreen.h"
#include "screens/ScreenErrors.h"
#include "support/TestSupport.h"

namespace lectorio::screens {
namespace {

using lectorio::test::HexBytes;
using lectorio::test::ToHex;
using test::Ascii;
using test::Bmp1x1;
using test::Bmp1x1Record;
using test::Bmp3x2;
using test::Bmp3x2Record;
using test::Cat;
using test::NoPicture;

const TEPZonaMenu& AsMenu(const TEPZona& zone) {
  EXPECT_TRUE(zone.IsMenu());
  return dynamic_cast<const TEPZonaMenu&>(zone);
}

// --- the empty screen ---

TEST(ScreenStream, EmptyScreenOfVersion33ReadsAndIsWrittenByteForByte) {
  const Bytes stream = HexBytes(
      "53 43 52 33 33"  // "SCR33"
      "20 03 00 00"     // width 800
      "58 02 00 00"     // height 600
      "00 00 00 00"     // no zones
      "00 00 00 00"     // no background
      "00 00 00 00");   // no custom cursors
  ScreenDocument screen = ScreenDocument::FromBytes(stream);
  EXPECT_EQ(screen.Width, 800);
  EXPECT_EQ(screen.Height, 600);
  EXPECT_EQ(screen.ZoneCount(), 0u);
  EXPECT_TRUE(screen.BackGround.Empty());
  EXPECT_FALSE(screen.BMPformat);
  EXPECT_TRUE(screen.AditionalCursors.empty());
  EXPECT_EQ(screen.DefaultCursors.size(), 21u);
  EXPECT_EQ(ToHex(screen.ToBytes(false)), ToHex(stream));
}

TEST(ScreenStream, NewScreenHasTheTwentyOneStandardCursors) {
  using enum StandardCursor;
  ScreenDocument screen;
  const StandardCursor expected[] = {Arrow,     Cross,  IBeam,  SizeAll,   SizeNESW,     SizeNS,     SizeNWSE,
                                     SizeWE,    UpArrow, HourGlass, Drag,    NoDrop,       HSplit,     VSplit,
                                     MultiDrag, DatabaseWait, NotAllowed, AppStart, Help, HandPoint, SizeAll};
  ASSERT_EQ(screen.DefaultCursors.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(screen.DefaultCursors[i], DefaultCursor::Standard(expected[i])) << "index " << i;
  }
  EXPECT_TRUE(screen.Cursors.empty());
  EXPECT_EQ(screen.ZoneCount(), 0u);
}

// --- a plain zone with every field, a bitmap background and a custom cursor ---

Bytes PlainZoneScreen() {
  return Cat({HexBytes("53 43 52 33 33  20 03 00 00  58 02 00 00"
                       "01 00 00 00"    // one zone
                       "00 00 00 00"    // kind 0: plain zone
                       "0a 00 00 00  14 00 00 00  1e 00 00 00  28 00 00 00"  // 10, 20, 30 wide, 40 high
                       "13 00 00 00"    // CursorIndex 19
                       "05 00 00 00"),
              Ascii("Abrir"),           // Option
              HexBytes("04 00 00 00"), Ascii("Abre"),  // hint
              HexBytes("01 00 00 00"),  // PressEffect
              Bmp1x1Record(),           // NormalPicture
              NoPicture(),              // PressedPicture
              Bmp3x2Record(),           // background
              HexBytes("01 00 00 00"    // one custom cursor
                       "05 00 00 00"),
              Ascii("a.cur"), HexBytes("03 00 00 00  00 02 00")});
}

TEST(ScreenStream, PlainZoneRecordReadsEveryField) {
  ScreenDocument screen = ScreenDocument::FromBytes(PlainZoneScreen());
  ASSERT_EQ(screen.ZoneCount(), 1u);
  const TEPZona& zone = screen.ZoneAt(0);
  EXPECT_FALSE(zone.IsMenu());
  EXPECT_EQ(zone.Left, 10);
  EXPECT_EQ(zone.Top, 20);
  EXPECT_EQ(zone.Width, 30);
  EXPECT_EQ(zone.Height, 40);
  EXPECT_EQ(zone.CursorIndex, 19);
  EXPECT_EQ(zone.Option, "Abrir");
  EXPECT_EQ(zone.Hint, "Abre");
  EXPECT_TRUE(zone.PressEffect);
  EXPECT_EQ(zone.NormalPicture.FileBytes(), Bmp1x1());
  EXPECT_TRUE(zone.PressedPicture.Empty());

  EXPECT_EQ(screen.BackGround.FileBytes(), Bmp3x2());
  EXPECT_TRUE(screen.BMPformat);
  ASSERT_EQ(screen.AditionalCursors.size(), 1u);
  EXPECT_EQ(screen.AditionalCursors[0].CursorName, "a.cur");
  EXPECT_EQ(screen.AditionalCursors[0].CursorData, HexBytes("00 02 00"));
}

TEST(ScreenStream, PlainZoneScreenIsWrittenBackByteForByte) {
  const Bytes stream = PlainZoneScreen();
  EXPECT_EQ(ToHex(ScreenDocument::FromBytes(stream).ToBytes(false)), ToHex(stream));
}

TEST(ScreenStream, LoadReadsFromTheStreamPositionAndStopsAfterTheScreen) {
  MemoryStream stream(Cat({HexBytes("ee ee"), PlainZoneScreen(), HexBytes("77")}));
  stream.Seek(2);
  ScreenDocument screen;
  screen.LoadFromStream(stream);
  EXPECT_EQ(screen.ZoneCount(), 1u);
  EXPECT_EQ(stream.Position(), stream.Size() - 1);
}

// --- a menu zone with a popup tree ---

// Item widths are parameters: the stored ones go in, and the copy rule gives
// each entry the width of its picture when the screen takes the zone.
Bytes MenuZoneScreen(const char* firstWidth, const char* subWidth, const char* separatorWidth) {
  return Cat({HexBytes("53 43 52 33 33  20 03 00 00  58 02 00 00"
                       "01 00 00 00"    // one zone
                       "01 00 00 00"    // kind 1: menu zone
                       "00 00 00 00  00 00 00 00  32 00 00 00  14 00 00 00"  // 0, 0, 50 wide, 20 high
                       "00 00 00 00"    // CursorIndex 0
                       "00 00 00 00"    // Option ""
                       "00 00 00 00"    // hint ""
                       "00 00 00 00"),  // PressEffect off
              NoPicture(), NoPicture(),
              // popup: Left 5, Top 25, Height 60, Width 120, ItemHeight 20,
              // SeparatorHeight 5, TopMargin 2, no drawn menu, two entries
              HexBytes("05 00 00 00  19 00 00 00  3c 00 00 00  78 00 00 00"
                       "14 00 00 00  05 00 00 00  02 00 00 00"),
              NoPicture(), HexBytes("02 00 00 00"),
              // entry 0: not a separator, its picture, Width, Height 20, Top 2,
              // "Nuevo", a sub-popup
              HexBytes("00 00 00 00"), Bmp3x2Record(), HexBytes(firstWidth),
              HexBytes("14 00 00 00  02 00 00 00  05 00 00 00"), Ascii("Nuevo"), HexBytes("01 00 00 00"),
              // sub-popup: Left 125, Top 27, Height 20, Width 80, ItemHeight 18,
              // SeparatorHeight 4, TopMargin 0, no drawn menu, one entry
              HexBytes("7d 00 00 00  1b 00 00 00  14 00 00 00  50 00 00 00"
                       "12 00 00 00  04 00 00 00  00 00 00 00"),
              NoPicture(), HexBytes("01 00 00 00"),
              // its entry: no separator, no picture, Width, Height 18, Top 0,
              // "Carta", no sub-popup
              HexBytes("00 00 00 00"), NoPicture(), HexBytes(subWidth),
              HexBytes("12 00 00 00  00 00 00 00  05 00 00 00"), Ascii("Carta"), HexBytes("00 00 00 00"),
              // entry 1: a separator (no picture), Width, Height 5, Top 22, "",
              // no sub-popup
              HexBytes("01 00 00 00"), HexBytes(separatorWidth),
              HexBytes("05 00 00 00  16 00 00 00  00 00 00 00  00 00 00 00"),
              HexBytes("01 00 00 00"),   // Contextual
              NoPicture(),               // background
              HexBytes("00 00 00 00")});  // no custom cursors
}

TEST(ScreenStream, MenuZoneReadsItsPopupTreeWithHeightBeforeWidth) {
  ScreenDocument screen = ScreenDocument::FromBytes(MenuZoneScreen("78 00 00 00", "50 00 00 00", "78 00 00 00"));
  ASSERT_EQ(screen.ZoneCount(), 1u);
  const TEPZonaMenu& menu = AsMenu(screen.ZoneAt(0));
  EXPECT_EQ(menu.Width, 50);
  EXPECT_EQ(menu.Height, 20);
  EXPECT_FALSE(menu.PressEffect);
  EXPECT_TRUE(menu.Contextual);

  const TZorDrawingPopup& popup = menu.Popup;
  EXPECT_EQ(popup.Left, 5);
  EXPECT_EQ(popup.Top, 25);
  EXPECT_EQ(popup.Height, 60);
  EXPECT_EQ(popup.Width, 120);
  EXPECT_EQ(popup.ItemHeight, 20);
  EXPECT_EQ(popup.SeparatorHeight, 5);
  EXPECT_EQ(popup.TopMargin, 2);
  EXPECT_TRUE(popup.MenuPicture.Empty());
  ASSERT_EQ(popup.Items.size(), 2u);

  const TZorDrawingPopupItem& first = popup.Items[0];
  EXPECT_FALSE(first.IsSeparator);
  EXPECT_EQ(first.ItemPicture.FileBytes(), Bmp3x2());
  EXPECT_EQ(first.Left, 0);
  EXPECT_EQ(first.Height, 20);
  EXPECT_EQ(first.Top, 2);
  EXPECT_EQ(first.Option, "Nuevo");
  ASSERT_TRUE(first.SubPopup);
  const TZorDrawingPopup& sub = *first.SubPopup;
  EXPECT_EQ(sub.Left, 125);
  EXPECT_EQ(sub.Top, 27);
  EXPECT_EQ(sub.Height, 20);
  EXPECT_EQ(sub.Width, 80);
  EXPECT_EQ(sub.ItemHeight, 18);
  EXPECT_EQ(sub.SeparatorHeight, 4);
  EXPECT_EQ(sub.TopMargin, 0);
  ASSERT_EQ(sub.Items.size(), 1u);
  EXPECT_EQ(sub.Items[0].Option, "Carta");
  EXPECT_EQ(sub.Items[0].Height, 18);
  EXPECT_FALSE(sub.Items[0].SubPopup);

  const TZorDrawingPopupItem& separator = popup.Items[1];
  EXPECT_TRUE(separator.IsSeparator);
  EXPECT_TRUE(separator.ItemPicture.Empty());
  EXPECT_EQ(separator.Height, 5);
  EXPECT_EQ(separator.Top, 22);
  EXPECT_EQ(separator.Option, "");
  EXPECT_FALSE(separator.SubPopup);

  EXPECT_TRUE(popup.ContainsOption("Carta"));
  EXPECT_EQ(popup.FindItem("Carta"), nullptr);
  EXPECT_EQ(popup.FindItem("Nuevo"), &popup.Items[0]);
}

TEST(ScreenStream, EntriesTakenByTheScreenAreAsWideAsTheirPictures) {
  ScreenDocument screen = ScreenDocument::FromBytes(MenuZoneScreen("78 00 00 00", "50 00 00 00", "78 00 00 00"));
  const TZorDrawingPopup& popup = AsMenu(screen.ZoneAt(0)).Popup;
  EXPECT_EQ(popup.Items[0].Width, 3);                 // its picture is 3 pixels wide, 120 was stored
  EXPECT_EQ(popup.Items[0].SubPopup->Items[0].Width, 0);  // no picture, 80 was stored
  EXPECT_EQ(popup.Items[1].Width, 0);                 // separators have no picture
  EXPECT_EQ(popup.Width, 120);                        // the popup keeps its own stored width
  EXPECT_EQ(popup.Items[0].SubPopup->Width, 80);
}

TEST(ScreenStream, MenuZoneIsWrittenBackWithThePictureWidthsOfItsEntries) {
  const Bytes stored = MenuZoneScreen("78 00 00 00", "50 00 00 00", "78 00 00 00");
  const Bytes written = MenuZoneScreen("03 00 00 00", "00 00 00 00", "00 00 00 00");
  EXPECT_EQ(ToHex(ScreenDocument::FromBytes(stored).ToBytes(false)), ToHex(written));
}

// --- the contextual flag of menu zones: absent up to version 18 ---

// A screen with one minimal menu zone; `contextual` is the stored field, or
// empty where the version has none. Up to version 21 the screen also stores
// an (empty) cursor list, after it an (empty) custom cursor list.
Bytes MinimalMenuScreen(int version, const char* contextual) {
  const std::string digits = std::to_string(version);
  const bool oldCursors = version <= 21;
  return Cat({Ascii("SCR" + digits), HexBytes("0a 00 00 00  0b 00 00 00"),
              oldCursors ? HexBytes("00 00 00 00") : Bytes{},
              HexBytes("01 00 00 00  01 00 00 00"                          // one menu zone
                       "01 00 00 00  02 00 00 00  03 00 00 00  04 00 00 00"  // rectangle
                       "00 00 00 00  00 00 00 00  00 00 00 00  01 00 00 00"),  // cursor, "", "", press
              NoPicture(), NoPicture(),
              HexBytes("00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00"  // popup at 0,0, 0 x 0
                       "14 00 00 00  05 00 00 00  00 00 00 00"),             // 20, 5, 0
              NoPicture(), HexBytes("00 00 00 00"),                          // no entries
              HexBytes(contextual), NoPicture(), oldCursors ? Bytes{} : HexBytes("00 00 00 00")});
}

struct ContextualCase {
  const char* name;
  int version;
  const char* stored;  // the stored field, empty when absent
  bool contextual;
};

class ContextualGate : public ::testing::TestWithParam<ContextualCase> {};

TEST_P(ContextualGate, ReadsTheFieldOnlyFromVersion19) {
  const ContextualCase& c = GetParam();
  ScreenDocument screen = ScreenDocument::FromBytes(MinimalMenuScreen(c.version, c.stored));
  ASSERT_EQ(screen.ZoneCount(), 1u);
  const TEPZonaMenu& menu = AsMenu(screen.ZoneAt(0));
  EXPECT_EQ(menu.Contextual, c.contextual);
  EXPECT_EQ(menu.Left, 1);
  EXPECT_EQ(menu.Height, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, ContextualGate,
    ::testing::Values(ContextualCase{"V18HasNoField", 18, "", false},
                      ContextualCase{"V19StoredOne", 19, "01 00 00 00", true},
                      ContextualCase{"V19StoredZero", 19, "00 00 00 00", false},
                      ContextualCase{"V19StoredTwoIsFalse", 19, "02 00 00 00", false},
                      ContextualCase{"V33StoredOne", 33, "01 00 00 00", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenStream, Version18MenuZoneWithAFieldAfterItsPopupIsNotReadAsContextual) {
  // At version 18 the four bytes after the popup are the background record:
  // reading them as the flag would lose the background.
  const Bytes stream = MinimalMenuScreen(18, "");
  Bytes withBackground(stream.begin(), stream.end() - 4);
  withBackground = Cat({withBackground, Bmp1x1Record()});
  ScreenDocument screen = ScreenDocument::FromBytes(withBackground);
  EXPECT_FALSE(AsMenu(screen.ZoneAt(0)).Contextual);
  EXPECT_EQ(screen.BackGround.FileBytes(), Bmp1x1());
  EXPECT_TRUE(screen.BMPformat);
}

TEST(ScreenStream, Version18MenuZoneIsWrittenInVersion33WithTheFlag) {
  ScreenDocument screen = ScreenDocument::FromBytes(MinimalMenuScreen(18, ""));
  EXPECT_EQ(ToHex(screen.ToBytes(false)), ToHex(MinimalMenuScreen(33, "00 00 00 00")));
}

// --- stored flags: only 1 is true, except the separator flag ---

struct FlagCase {
  const char* name;
  const char* pressEffect;
  const char* separator;
  const char* subPopup;
  bool expectPress;
  bool expectSeparator;
};

// One menu zone whose popup has one entry with the given flags. A separator
// stores no picture; any other entry a 1 x 1 picture. A sub-popup flag of 1
// is followed by an empty popup record.
Bytes FlagScreen(const FlagCase& c, const char* width = "09 00 00 00") {
  const bool separator = HexBytes(c.separator) != HexBytes("00 00 00 00");
  const bool subPopup = HexBytes(c.subPopup) == HexBytes("01 00 00 00");
  const Bytes emptyPopup = Cat({HexBytes("00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00"
                                         "14 00 00 00  05 00 00 00  00 00 00 00"),
                                NoPicture(), HexBytes("00 00 00 00")});
  return Cat({Ascii("SCR33"), HexBytes("0a 00 00 00  0b 00 00 00  01 00 00 00  01 00 00 00"
                                       "00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00"
                                       "00 00 00 00  00 00 00 00  00 00 00 00"),
              HexBytes(c.pressEffect), NoPicture(), NoPicture(),
              HexBytes("00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00"
                       "14 00 00 00  05 00 00 00  00 00 00 00"),
              NoPicture(), HexBytes("01 00 00 00"),  // one entry
              HexBytes(c.separator), separator ? Bytes{} : Bmp1x1Record(),
              HexBytes(width), HexBytes("14 00 00 00  00 00 00 00  00 00 00 00"), HexBytes(c.subPopup),
              subPopup ? emptyPopup : Bytes{},
              HexBytes("00 00 00 00"),  // Contextual
              NoPicture(), HexBytes("00 00 00 00")});
}

class StoredFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(StoredFlags, ReadAsTheirRecordsSay) {
  const FlagCase& c = GetParam();
  ScreenDocument screen = ScreenDocument::FromBytes(FlagScreen(c));
  const TEPZonaMenu& menu = AsMenu(screen.ZoneAt(0));
  EXPECT_EQ(menu.PressEffect, c.expectPress);
  ASSERT_EQ(menu.Popup.Items.size(), 1u);
  const TZorDrawingPopupItem& item = menu.Popup.Items[0];
  EXPECT_EQ(item.IsSeparator, c.expectSeparator);
  EXPECT_EQ(item.ItemPicture.Empty(), c.expectSeparator);
  EXPECT_EQ(static_cast<bool>(item.SubPopup), HexBytes(c.subPopup) == HexBytes("01 00 00 00"));
}

INSTANTIATE_TEST_SUITE_P(
    Flags, StoredFlags,
    ::testing::Values(FlagCase{"AllOne", "01 00 00 00", "01 00 00 00", "01 00 00 00", true, true},
                      FlagCase{"AllZero", "00 00 00 00", "00 00 00 00", "00 00 00 00", false, false},
                      FlagCase{"TwoIsFalseButASeparator", "02 00 00 00", "02 00 00 00", "02 00 00 00", false, true},
                      FlagCase{"MinusOne", "ff ff ff ff", "ff ff ff ff", "ff ff ff ff", false, true},
                      FlagCase{"HighByteOnly", "00 00 00 01", "00 00 00 01", "00 01 00 00", false, true},
                      FlagCase{"PictureEntryWithSubPopup", "01 00 00 00", "00 00 00 00", "01 00 00 00", true,
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenStream, WriterPutsOneOrZeroForTheFlags) {
  // A separator keeps no picture, so the width it is written with is 0.
  const Bytes stored = FlagScreen({"", "02 00 00 00", "02 00 00 00", "02 00 00 00", false, true});
  const Bytes written =
      FlagScreen({"", "00 00 00 00", "01 00 00 00", "00 00 00 00", false, true}, "00 00 00 00");
  EXPECT_EQ(ToHex(ScreenDocument::FromBytes(stored).ToBytes(false)), ToHex(written));
}

// --- the old cursor records: up to version 21; custom cursors from 22 ---

Bytes Version21CursorScreen() {
  return Cat({Ascii("SCR21"), HexBytes("0a 00 00 00  0b 00 00 00"
                                       "02 00 00 00"),   // two cursor records
              NoPicture(), HexBytes("07 00 00 00"),      // no picture, cursor number 7
              Bmp1x1Record(), HexBytes("fb ff ff ff"),   // a picture, cursor number -5
              HexBytes("01 00 00 00  00 00 00 00"        // one plain zone
                       "00 00 00 00  00 00 00 00  05 00 00 00  05 00 00 00"
                       "16 00 00 00"                     // CursorIndex 22: the second record
                       "00 00 00 00  00 00 00 00  01 00 00 00"),
              NoPicture(), NoPicture(),
              NoPicture()});                             // background; nothing follows
}

Bytes Version22CursorScreen() {
  return Cat({Ascii("SCR22"), HexBytes("0a 00 00 00  0b 00 00 00"
                                       "01 00 00 00  00 00 00 00"   // one plain zone, no cursor list
                                       "00 00 00 00  00 00 00 00  05 00 00 00  05 00 00 00"
                                       "15 00 00 00"                // CursorIndex 21: the custom cursor
                                       "00 00 00 00  00 00 00 00  01 00 00 00"),
              NoPicture(), NoPicture(), NoPicture(),
              HexBytes("01 00 00 00  05 00 00 00"), Ascii("x.cur"), HexBytes("02 00 00 00  aa bb")});
}

TEST(ScreenStream, Version21ReadsCursorRecordsAndTheirNumbersExtendTheDefaultCursors) {
  ScreenDocument screen = ScreenDocument::FromBytes(Version21CursorScreen());
  ASSERT_EQ(screen.DefaultCursors.size(), 23u);
  EXPECT_EQ(screen.DefaultCursors[20], DefaultCursor::Standard(StandardCursor::SizeAll));
  EXPECT_EQ(screen.DefaultCursors[21], DefaultCursor::Stored(7));
  EXPECT_EQ(screen.DefaultCursors[22], DefaultCursor::Stored(-5));
  ASSERT_EQ(screen.Cursors.size(), 2u);
  EXPECT_TRUE(screen.Cursors[0].CursorPicture.Empty());
  EXPECT_EQ(screen.Cursors[0].CursorNumber, 7);
  EXPECT_EQ(screen.Cursors[1].CursorPicture.FileBytes(), Bmp1x1());
  EXPECT_EQ(screen.Cursors[1].CursorNumber, -5);
  EXPECT_TRUE(screen.AditionalCursors.empty());
  ASSERT_EQ(screen.ZoneCount(), 1u);
  EXPECT_EQ(screen.ZoneAt(0).CursorIndex, 22);
}

TEST(ScreenStream, Version22ReadsCustomCursorsAndNoCursorRecords) {
  ScreenDocument screen = ScreenDocument::FromBytes(Version22CursorScreen());
  EXPECT_EQ(screen.DefaultCursors.size(), 21u);
  EXPECT_TRUE(screen.Cursors.empty());
  ASSERT_EQ(screen.AditionalCursors.size(), 1u);
  EXPECT_EQ(screen.AditionalCursors[0].CursorName, "x.cur");
  EXPECT_EQ(screen.AditionalCursors[0].CursorData, HexBytes("aa bb"));
  ASSERT_EQ(screen.ZoneCount(), 1u);
  EXPECT_EQ(screen.ZoneAt(0).CursorIndex, 21);
}

TEST(ScreenStream, CursorRecordsAreNeverWritten) {
  ScreenDocument screen = ScreenDocument::FromBytes(Version21CursorScreen());
  const Bytes expected = Cat({Ascii("SCR33"), HexBytes("0a 00 00 00  0b 00 00 00"
                                                       "01 00 00 00  00 00 00 00"
                                                       "00 00 00 00  00 00 00 00  05 00 00 00  05 00 00 00"
                                                       "16 00 00 00"
                                                       "00 00 00 00  00 00 00 00  01 00 00 00"),
                              NoPicture(), NoPicture(), NoPicture(), HexBytes("00 00 00 00")});
  EXPECT_EQ(ToHex(screen.ToBytes(false)), ToHex(expected));
}

void Load(ScreenDocument& screen, const Bytes& bytes) {
  MemoryStream stream(bytes);
  screen.LoadFromStream(stream);
}

TEST(ScreenStream, DefaultCursorsGrowWithEveryOldStreamAndKeepTheirEntries) {
  ScreenDocument screen;
  Load(screen, Version21CursorScreen());
  Load(screen, Version21CursorScreen());
  EXPECT_EQ(screen.DefaultCursors.size(), 25u);
  EXPECT_EQ(screen.DefaultCursors[23], DefaultCursor::Stored(7));
  EXPECT_EQ(screen.Cursors.size(), 2u);  // the records of the last old stream only
  Load(screen, Version22CursorScreen());
  EXPECT_EQ(screen.DefaultCursors.size(), 25u);
  EXPECT_EQ(screen.Cursors.size(), 2u);
  EXPECT_EQ(screen.AditionalCursors.size(), 1u);
}

TEST(ScreenStream, ScreenRewrittenFromAnOldStreamLoadsWithTheArrowWhereItsCursorWent) {
  // The rewritten stream drops the cursor records while its zone still
  // names the second of them: the screen that read the old stream still
  // knows the cursor; a new one loads the stream all the same, keeps the
  // index (so that writing it again gives the same stream) and shows the
  // standard arrow for it.
  ScreenDocument old = ScreenDocument::FromBytes(Version21CursorScreen());
  const Bytes rewritten = old.ToBytes(false);
  MemoryStream again(rewritten);
  EXPECT_NO_THROW(old.LoadFromStream(again));
  EXPECT_EQ(old.ZoneCount(), 1u);
  EXPECT_EQ(old.CursorFor(22).Default, DefaultCursor::Stored(-5));

  ScreenDocument fresh;
  MemoryStream stream(rewritten);
  ASSERT_NO_THROW(fresh.LoadFromStream(stream));
  ASSERT_EQ(fresh.ZoneCount(), 1u);
  EXPECT_EQ(fresh.ZoneAt(0).CursorIndex, 22);
  EXPECT_EQ(fresh.CursorFor(22).Default, DefaultCursor::Standard(StandardCursor::Arrow));
  EXPECT_EQ(fresh.CursorFor(22).Custom, nullptr);
  EXPECT_EQ(fresh.ToBytes(false), rewritten);
}

}  // namespace
}  // namespace lectorio::screens
