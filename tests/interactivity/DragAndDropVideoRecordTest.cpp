// The stored record of the drag-and-drop video kind in its layout before
// version 28 and from version 28 on.
#include <gtest/gtest.h>

#include <string>

#include "interactivity/DragAndDropVideo.h"
#include "interactivity/RecordTestSupport.h"

namespace lectorio::interactivity {
namespace {

// Movie "FWS"; video area 0, 0, 320, 240; start box 0, 0, 20, 20; end box
// 200, 0, 220, 20; reserved flag false; right button.
constexpr const char* kHead =
    "03 00 00 00 46 57 53"
    "00 00 00 00 00 00 00 00 40 01 00 00 f0 00 00 00"
    "00 00 00 00 00 00 00 00 14 00 00 00 14 00 00 00"
    "c8 00 00 00 00 00 00 00 dc 00 00 00 14 00 00 00"
    "00 00 00 00"
    "01 00 00 00";

// Movie file name "drag.swf"; reserved B 7, reserved A 9; tolerance 40.
constexpr const char* kMiddle =
    "08 00 00 00 64 72 61 67 2e 73 77 66"
    "07 00 00 00"
    "09 00 00 00"
    "28 00 00 00";

// Style 13, width 2; start 75 %, lines 008000, fill 808080; end 25 %, lines
// 800080, fill black.
constexpr const char* kLook =
    "0d  02"
    "4b  00 80 00 00  80 80 80 00"
    "19  80 00 80 00  00 00 00 00";

TDragAndDropVideoInteractivity CommonFields() {
  TDragAndDropVideoInteractivity e;
  e.MovieBytes = {'F', 'W', 'S'};
  e.VideoArea = {0, 0, 320, 240};
  e.StartBox = {0, 0, 20, 20};
  e.EndBox = {200, 0, 220, 20};
  e.ReservedFlag = false;
  e.RightButton = true;
  e.MovieFileName = "drag.swf";
  e.ReservedValueB = 7;
  e.ReservedValueA = 9;
  e.PathTolerance = 40;
  return e;
}

TEST(DragAndDropVideoRecord, BeforeVersion28HasAMarkerFlagAndNoLook) {
  // The 32-bit marker flag (false here) sits between RightButton and the
  // movie file name.
  auto d = ReadRecord<TDragAndDropVideoInteractivity>(std::string(kHead) + "00 00 00 00" + kMiddle, 27);
  TDragAndDropVideoInteractivity expected = CommonFields();
  expected.MarkerStyle = 0;
  EXPECT_EQ(*d, expected);
  // The look keeps the stated defaults.
  EXPECT_EQ(d->LineWidth, 1);
  EXPECT_EQ(d->StartOpacity, 50);
  EXPECT_EQ(d->StartLineColor, 0xFF0000u);
  EXPECT_EQ(d->StartFillColor, 0x00FFFFu);
  EXPECT_EQ(d->EndOpacity, 50);
  EXPECT_EQ(d->EndLineColor, 0x0000FFu);
  EXPECT_EQ(d->EndFillColor, 0xFFFFFFu);

  auto flagged = ReadRecord<TDragAndDropVideoInteractivity>(std::string(kHead) + "01 00 00 00" + kMiddle, 27);
  EXPECT_EQ(flagged->MarkerStyle, 1);
}

TEST(DragAndDropVideoRecord, FromVersion28HasAByteStyleAndTheLookAtTheEnd) {
  const std::string hex = std::string(kHead) + kMiddle + kLook;
  auto d = ReadRecord<TDragAndDropVideoInteractivity>(hex, 28);
  TDragAndDropVideoInteractivity expected = CommonFields();
  expected.MarkerStyle = 13;
  expected.LineWidth = 2;
  expected.StartOpacity = 75;
  expected.StartLineColor = 0x008000;
  expected.StartFillColor = 0x808080;
  expected.EndOpacity = 25;
  expected.EndLineColor = 0x800080;
  expected.EndFillColor = 0x000000;
  EXPECT_EQ(*d, expected);
  EXPECT_EQ(WrittenHex(*d), Hex(hex));
}

TEST(DragAndDropVideoRecord, AnOlderRecordResetsTheLook) {
  TDragAndDropVideoInteractivity d;
  {
    MemoryStream s(test::HexBytes(std::string(kHead) + kMiddle + kLook));
    d.ReadFromStream(s, 28);
  }
  {
    MemoryStream s(test::HexBytes(std::string(kHead) + "01 00 00 00" + kMiddle));
    d.ReadFromStream(s, 27);
  }
  TDragAndDropVideoInteractivity expected = CommonFields();
  EXPECT_EQ(d, expected);
}

}  // namespace
}  // namespace lectorio::interactivity
