// How the screen reader fails: the header, truncated and damaged streams,
// counts that the bytes cannot hold, popups nested too deep, what the screen
// keeps of a load that failed half way, and zones naming no cursor (they
// load, with the standard arrow).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ScreenFixtures.h"
#include "base/Errors.h"
#include "screens/InteractiveScreen.h"
#include "screens/ScreenErrors.h"
#include "support/TestSupport.h"

namespace lectorio::screens {
namespace {

using lectorio::test::HexBytes;
using test::Ascii;
using test::Bmp1x1;
using test::Bmp1x1Record;
using test::Bmp3x2;
using test::Bmp3x2Record;
using test::Cat;
using test::NoPicture;

constexpr const char* kFormatMessage = "El formato del archivo no es reconocido";

// The error a load ends with; fails the test when it does not fail.
UnrecognisedFormatError LoadError(ScreenDocument& screen, const Bytes& bytes) {
  MemoryStream stream(bytes);
  try {
    screen.LoadFromStream(stream);
  } catch (const UnrecognisedFormatError& e) {
    return e;
  }
  // ADD_FAILURE records the failure without leaving the function, so a value still has to be
  // returned.
  ADD_FAILURE() << "the load did not fail";
  return UnrecognisedFormatError("");
}

// A plain zone record (kind included) with the given cursor index.
Bytes PlainZone(const char* cursorIndex, const char* option = "00 00 00 00") {
  // Field order: kind 0, four position and size numbers, the cursor index, the option with its
  // length in front, two more numbers, then the two pictures, both absent. An option other than
  // the default has to bring its own length, as 02 00 00 00 61 62 does for "ab".
  return Cat({HexBytes("00 00 00 00  01 00 00 00  02 00 00 00  03 00 00 00  04 00 00 00"), HexBytes(cursorIndex),
              HexBytes(option), HexBytes("00 00 00 00  01 00 00 00"), NoPicture(), NoPicture()});
}

// A version 33 screen of 640 x 480 with the given zones (count and records),
// a 3 x 2 bitmap background and the custom cursor part.
Bytes Screen33(const char* zoneCount, const Bytes& zones, const Bytes& customCursors) {
  // Numbers are little-endian: 80 02 is 0x0280 = 640 and e0 01 is 0x01e0 = 480. The count comes
  // apart from the records, so a caller can announce more zones than it supplies.
  return Cat({Ascii("SCR33"), HexBytes("80 02 00 00  e0 01 00 00"), HexBytes(zoneCount), zones, Bmp3x2Record(),
              customCursors});
}

const Bytes kNoCustomCursors = HexBytes("00 00 00 00");

// A screen already holding something, to see what a failed load keeps.
class LoadedScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    // 20 03 is 800 and 58 02 is 600, unlike the 640 x 480 of Screen33, so a test can tell from
    // Width whether the new size was taken. The red bitmap and the cursor o.cur likewise differ
    // from what the damaged streams bring.
    const Bytes before = Cat({Ascii("SCR33"), HexBytes("20 03 00 00  58 02 00 00  01 00 00 00"),
                              PlainZone("00 00 00 00", "02 00 00 00 61 62"), Bmp1x1Record(),
                              HexBytes("01 00 00 00  05 00 00 00"), Ascii("o.cur"), HexBytes("01 00 00 00  ff")});
    screen = ScreenDocument::FromBytes(before);
    ASSERT_EQ(screen.ZoneCount(), 1u);
    ASSERT_EQ(screen.AditionalCursors.size(), 1u);
    ASSERT_TRUE(screen.BMPformat);
  }
  ScreenDocument screen;
};

// --- the header ---

struct HeaderCase {
  const char* name;
  Bytes bytes;
};

// WithParamInterface adds the parameter to a fixture that already derives from Test, so SetUp
// fills the screen before every header case.
class BadHeader : public LoadedScreen, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(BadHeader, FailsWithTheFormatMessageAndChangesNothing) {
  const ScreenDocument before = screen;
  UnrecognisedFormatError error = LoadError(screen, GetParam().bytes);
  EXPECT_EQ(error.Message(), kFormatMessage);
  EXPECT_FALSE(error.Detail().empty());
  EXPECT_TRUE(screen == before);
  EXPECT_TRUE(screen.BMPformat);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, BadHeader,
    ::testing::Values(HeaderCase{"OtherLetters", Cat({Ascii("SCX33"), HexBytes("01 00 00 00  01 00 00 00")})},
                      HeaderCase{"LowerCase", Cat({Ascii("scr33"), HexBytes("01 00 00 00  01 00 00 00")})},
                      HeaderCase{"ImageTextEditTag", Cat({Ascii("EES14"), HexBytes("01 00 00 00")})},
                      HeaderCase{"TagCutShort", Ascii("SC")},
                      HeaderCase{"Empty", Bytes{}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadedScreen, VersionThatIsNotTwoDigitsFailsBeforeTheSizeIsRead) {
  // The three letters match and two characters follow, so this gets further than the BadHeader
  // cases. The 1 x 1 size after the tag must not reach Width, which stays at the 800 from SetUp.
  UnrecognisedFormatError error = LoadError(screen, Cat({Ascii("SCR3x"), HexBytes("01 00 00 00  01 00 00 00")}));
  EXPECT_EQ(error.Message(), kFormatMessage);
  EXPECT_FALSE(screen.BMPformat);  // cleared before the version is read
  EXPECT_EQ(screen.Width, 800);
  EXPECT_EQ(screen.ZoneCount(), 1u);
}

// One digit short, the stream ends inside the header and the screen stays as it was, whereas SCR3x
// above has both characters and loses BMPformat.
TEST_F(LoadedScreen, HeaderWithoutItsDigitsFails) {
  const ScreenDocument before = screen;
  EXPECT_EQ(LoadError(screen, Ascii("SCR3")).Message(), kFormatMessage);
  EXPECT_TRUE(screen == before);
}

// --- truncation: every prefix of a complete stream fails ---

TEST(ScreenTruncation, EveryPrefixOfACompleteStreamFailsWithTheFormatMessage) {
  const Bytes menuEntry = Cat({HexBytes("00 00 00 00"), Bmp1x1Record(),
                               HexBytes("09 00 00 00  14 00 00 00  00 00 00 00  03 00 00 00"), Ascii("Ver"),
                               HexBytes("00 00 00 00")});
  // Kind 1 carries the plain zone's fields first, then the popup (seven numbers, its picture, the
  // entry count and the entries) and one closing number.
  const Bytes menuZone =
      Cat({HexBytes("01 00 00 00  00 00 00 00  00 00 00 00  05 00 00 00  05 00 00 00  00 00 00 00"
                    "02 00 00 00"),
           Ascii("ab"), HexBytes("00 00 00 00  01 00 00 00"), Bmp1x1Record(), NoPicture(),
           HexBytes("00 00 00 00  00 00 00 00  28 00 00 00  28 00 00 00  14 00 00 00  05 00 00 00  00 00 00 00"),
           Bmp3x2Record(), HexBytes("01 00 00 00"), menuEntry, HexBytes("00 00 00 00")});
  // Both zone kinds, texts, present and absent pictures, a popup entry and a custom cursor are in
  // the stream, so there are cuts inside each of these. Cursor index 15 is 21, the slot of that
  // custom cursor.
  const Bytes full = Screen33("02 00 00 00", Cat({PlainZone("15 00 00 00"), menuZone}),
                              Cat({HexBytes("01 00 00 00  01 00 00 00  63  02 00 00 00  01 02")}));
  // Without this check a stream that was wrong from the start would pass, since its prefixes would
  // fail too.
  ASSERT_NO_THROW(ScreenDocument::FromBytes(full));
  for (std::size_t n = 0; n < full.size(); ++n) {
    ScreenDocument screen;
    MemoryStream stream(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)));
    try {
      screen.LoadFromStream(stream);
      ADD_FAILURE() << "a stream cut to " << n << " of " << full.size() << " bytes loaded";
    } catch (const UnrecognisedFormatError& e) {
      EXPECT_EQ(e.Message(), kFormatMessage) << n;
    }
  }
}

// --- damage further on: the screen keeps what was read before ---

TEST_F(LoadedScreen, DamagedZoneKeepsTheNewSizeAndNoZonesNorBackground) {
  // The zone's option has a length of 16385.
  const Bytes damaged = Screen33("01 00 00 00", PlainZone("00 00 00 00", "01 40 00 00"), kNoCustomCursors);
  UnrecognisedFormatError error = LoadError(screen, damaged);
  EXPECT_EQ(error.Message(), kFormatMessage);
  EXPECT_NE(error.Detail().find("zone 0"), std::string::npos) << error.Detail();
  EXPECT_NE(error.Detail().find(InvalidTextSizeError::kMessage), std::string::npos) << error.Detail();
  // The size is stored as soon as it is read, while the zone and the background of the earlier
  // load are already gone when a zone fails.
  EXPECT_EQ(screen.Width, 640);
  EXPECT_EQ(screen.Height, 480);
  EXPECT_EQ(screen.ZoneCount(), 0u);
  EXPECT_TRUE(screen.BackGround.Empty());
  EXPECT_FALSE(screen.BMPformat);
  // The custom cursors are replaced only after the background.
  ASSERT_EQ(screen.AditionalCursors.size(), 1u);
  EXPECT_EQ(screen.AditionalCursors[0].CursorName, "o.cur");
}

TEST_F(LoadedScreen, DamagedCustomCursorKeepsTheBackgroundAndTheCursorsBeforeIt) {
  const Bytes customCursors = Cat({HexBytes("02 00 00 00  05 00 00 00"), Ascii("a.cur"),
                                   HexBytes("01 00 00 00  aa  05 00 00 00"), Ascii("b.cur"),
                                   HexBytes("10 00 00 00  01 02 03")});  // 16 bytes announced, 3 there
  const Bytes damaged = Screen33("01 00 00 00", PlainZone("00 00 00 00"), customCursors);
  EXPECT_EQ(LoadError(screen, damaged).Message(), kFormatMessage);
  // The background comes before the cursors in the stream, so it is already replaced, and its
  // record without the JPEG flag has set BMPformat again.
  EXPECT_EQ(screen.BackGround.FileBytes(), Bmp3x2());
  EXPECT_TRUE(screen.BMPformat);
  // o.cur is gone, a.cur joined once it was complete, and b.cur, cut in its data, was not added.
  ASSERT_EQ(screen.AditionalCursors.size(), 1u);
  EXPECT_EQ(screen.AditionalCursors[0].CursorName, "a.cur");
  EXPECT_EQ(screen.ZoneCount(), 0u);  // zones join only at the end
}

// --- the cursor a zone names: default cursors first, then custom ones ---

// What a zone's cursor index gives: a standard shape, a stored cursor
// number, the custom cursor, or the arrow when it names none.
enum class Gives { Shape, Stored, Custom };

// A case whose index names no cursor is written as Shape and leaves shape out, so the default
// Arrow is the fallback it is checked against.
struct CursorIndexCase {
  const char* name;
  Bytes stream;
  Gives gives;
  StandardCursor shape = StandardCursor::Arrow;  // when Gives::Shape
  std::int32_t stored = 0;                       // when Gives::Stored
};

Bytes OneZoneScreen(const char* cursorIndex, const Bytes& customCursors) {
  return Screen33("01 00 00 00", PlainZone(cursorIndex), customCursors);
}

// One record: the name c with its length 1, then a data size of 0. A cursor without data still
// takes a slot.
Bytes OneCustomCursor() { return Cat({HexBytes("01 00 00 00  01 00 00 00"), Ascii("c"), HexBytes("00 00 00 00")}); }

// Cursor records with the platform numbers 2 and 1.
Bytes Version21WithTwoCursorRecords(const char* cursorIndex) {
  // In this version the cursor records stand between the size and the zones: a count of 2, then a
  // picture and a number for each. The stream ends with the background and has no custom cursor
  // part.
  return Cat({Ascii("SCR21"), HexBytes("01 00 00 00  01 00 00 00  02 00 00 00"), NoPicture(),
              HexBytes("02 00 00 00"), NoPicture(), HexBytes("01 00 00 00  01 00 00 00"), PlainZone(cursorIndex),
              NoPicture()});
}

class CursorIndexRange : public ::testing::TestWithParam<CursorIndexCase> {};

TEST_P(CursorIndexRange, EveryIndexLoadsAndNamesItsCursorOrTheArrow) {
  const CursorIndexCase& c = GetParam();
  ScreenDocument screen;
  MemoryStream stream(c.stream);
  ASSERT_NO_THROW(screen.LoadFromStream(stream));
  ASSERT_EQ(screen.ZoneCount(), 1u);
  // CursorFor answers in two parts: Custom points to a custom cursor, or is null and the answer is
  // in Default.
  const ScreenDocument::CursorChoice choice = screen.CursorFor(screen.ZoneAt(0).CursorIndex);
  switch (c.gives) {
    case Gives::Custom:
      ASSERT_NE(choice.Custom, nullptr);
      EXPECT_EQ(choice.Custom->CursorName, "c");
      break;
    case Gives::Stored:
      EXPECT_EQ(choice.Custom, nullptr);
      EXPECT_EQ(choice.Default, DefaultCursor::Stored(c.stored));
      break;
    case Gives::Shape:
      EXPECT_EQ(choice.Custom, nullptr);
      EXPECT_EQ(choice.Default, DefaultCursor::Standard(c.shape));
      break;
  }
}

// Indices 0 to 20 (hex 14) are the standard shapes. Slot 21 (hex 15) gives the arrow unless a
// custom cursor or a cursor record takes it. With two records, 21 gives the stored number 2, 22
// gives 1, and 23 is past the end. ff ff ff ff is -1 and also ends at the arrow.
INSTANTIATE_TEST_SUITE_P(
    Indices, CursorIndexRange,
    ::testing::Values(
        CursorIndexCase{"FirstDefault", OneZoneScreen("00 00 00 00", kNoCustomCursors), Gives::Shape,
                        StandardCursor::Arrow},
        CursorIndexCase{"LastDefault", OneZoneScreen("14 00 00 00", kNoCustomCursors), Gives::Shape,
                        StandardCursor::SizeAll},
        CursorIndexCase{"PastDefaults", OneZoneScreen("15 00 00 00", kNoCustomCursors), Gives::Shape},
        CursorIndexCase{"FarPast", OneZoneScreen("19 00 00 00", kNoCustomCursors), Gives::Shape},
        CursorIndexCase{"Negative", OneZoneScreen("ff ff ff ff", kNoCustomCursors), Gives::Shape},
        CursorIndexCase{"TheCustomCursor", OneZoneScreen("15 00 00 00", OneCustomCursor()), Gives::Custom},
        CursorIndexCase{"PastTheCustomCursor", OneZoneScreen("16 00 00 00", OneCustomCursor()), Gives::Shape},
        CursorIndexCase{"FirstCursorRecord", Version21WithTwoCursorRecords("15 00 00 00"), Gives::Stored,
                        StandardCursor::Arrow, 2},
        CursorIndexCase{"SecondCursorRecord", Version21WithTwoCursorRecords("16 00 00 00"), Gives::Stored,
                        StandardCursor::Arrow, 1},
        CursorIndexCase{"PastTheCursorRecords", Version21WithTwoCursorRecords("17 00 00 00"), Gives::Shape}),
    [](const auto& info) { return std::string(info.param.name); });

// --- stored counts ---

struct CountCase {
  const char* name;
  Bytes stream;
};

class HugeCount : public ::testing::TestWithParam<CountCase> {};

// Memory sized from such a count could raise bad_alloc or length_error, which the handler below
// does not take, so a reader that trusted the count could not pass.
TEST_P(HugeCount, FailsWithTheFormatMessageBeforeReadingOn) {
  ScreenDocument screen;
  MemoryStream stream(GetParam().stream);
  try {
    screen.LoadFromStream(stream);
    ADD_FAILURE() << "loaded";
  } catch (const UnrecognisedFormatError& e) {
    EXPECT_EQ(e.Message(), kFormatMessage);
    EXPECT_NE(e.Detail().find(ReadPastEndError::kMessage), std::string::npos) << e.Detail();
  }
}

Bytes MenuZoneWithEntryCount(const char* count) {
  return Cat({HexBytes("01 00 00 00  00 00 00 00  00 00 00 00  05 00 00 00  05 00 00 00  00 00 00 00"
                       "00 00 00 00  00 00 00 00  01 00 00 00"),
              NoPicture(), NoPicture(),
              HexBytes("00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  14 00 00 00  05 00 00 00  00 00 00 00"),
              NoPicture(), HexBytes(count), HexBytes("00 00 00 00")});
}

// ff ff ff 7f is 2147483647, the largest signed 32-bit value, so it does not count as negative; 00
// 00 00 10 is 268435456 and 00 00 00 40 is 1073741824. Each case puts one such number in a
// different count or size field.
INSTANTIATE_TEST_SUITE_P(
    Counts, HugeCount,
    ::testing::Values(CountCase{"Zones", Screen33("ff ff ff 7f", {}, kNoCustomCursors)},
                      CountCase{"PopupEntries", Screen33("01 00 00 00", MenuZoneWithEntryCount("00 00 00 10"),
                                                         kNoCustomCursors)},
                      CountCase{"CustomCursors", Screen33("00 00 00 00", {}, HexBytes("ff ff ff 7f"))},
                      CountCase{"CursorData", Screen33("00 00 00 00", {}, HexBytes("01 00 00 00  00 00 00 00"
                                                                                    "ff ff ff 7f"))},
                      CountCase{"CursorRecords", Cat({Ascii("SCR20"), HexBytes("01 00 00 00  01 00 00 00"
                                                                               "00 00 00 40")})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenCounts, NegativeCountsReadNoRecords) {
  // A negative count runs no loop: the next field follows at once.
  const Bytes stream = Cat({Ascii("SCR33"), HexBytes("01 00 00 00  01 00 00 00  ff ff ff ff"), Bmp1x1Record(),
                            HexBytes("fe ff ff ff")});
  // ff ff ff ff is -1 zones and fe ff ff ff is -2 cursors. The stream stops right after the second
  // count, so a reader that took either as unsigned would run out of bytes.
  ScreenDocument screen = ScreenDocument::FromBytes(stream);
  EXPECT_EQ(screen.ZoneCount(), 0u);
  EXPECT_EQ(screen.BackGround.FileBytes(), Bmp1x1());
  EXPECT_TRUE(screen.AditionalCursors.empty());
}

// A size is not a loop count: with -1 here the load fails, where a negative number of records
// above just means none.
TEST(ScreenCounts, NegativeCursorDataSizeFails) {
  ScreenDocument screen;
  EXPECT_EQ(LoadError(screen, Screen33("00 00 00 00", {}, HexBytes("01 00 00 00  00 00 00 00  ff ff ff ff")))
                .Message(),
            kFormatMessage);
}

// --- popups nested deeply ---

// A menu zone whose popup nests `levels` popups in all (each popup's one
// entry opens the next), in a version 33 screen.
Bytes NestedPopupScreen(int levels) {
  const Bytes popupHead =
      HexBytes("00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  14 00 00 00  05 00 00 00  00 00 00 00"
               "00 00 00 00"   // no drawn menu
               "01 00 00 00"); // one entry
  const Bytes entryHead = HexBytes("00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00");
  Bytes popups;
  for (int i = 0; i < levels; ++i) {
    // A sub-popup follows its entry's flag directly, and each popup has one entry, so nesting is
    // plain concatenation. For levels = 2 this gives head, entry, 01, head, entry, 00.
    popups = Cat({popups, popupHead, entryHead, HexBytes(i + 1 < levels ? "01 00 00 00" : "00 00 00 00")});
  }
  const Bytes zone = Cat({HexBytes("01 00 00 00  00 00 00 00  00 00 00 00  05 00 00 00  05 00 00 00"
                                   "00 00 00 00  00 00 00 00  00 00 00 00  01 00 00 00"),
                          NoPicture(), NoPicture(), popups, HexBytes("00 00 00 00")});
  return Screen33("01 00 00 00", zone, kNoCustomCursors);
}

int Depth(const TZorDrawingPopup& popup) {
  // The popup itself counts as one level, so a popup without sub-popups has depth 1.
  int depth = 1;
  for (const TZorDrawingPopupItem& item : popup.Items) {
    if (item.SubPopup) depth = std::max(depth, 1 + Depth(*item.SubPopup));
  }
  return depth;
}

TEST(ScreenPopupDepth, SixtyFourLevelsLoad) {
  // Built from the reader's own constant, so this pair of tests stays on both sides of the limit
  // if the constant changes.
  ScreenDocument screen = ScreenDocument::FromBytes(NestedPopupScreen(kMaxPopupDepth));
  ASSERT_EQ(screen.ZoneCount(), 1u);
  EXPECT_EQ(Depth(dynamic_cast<const TEPZonaMenu&>(screen.ZoneAt(0)).Popup), kMaxPopupDepth);
}

TEST(ScreenPopupDepth, SixtyFiveLevelsFailWithTheFormatMessage) {
  ScreenDocument screen;
  UnrecognisedFormatError error = LoadError(screen, NestedPopupScreen(kMaxPopupDepth + 1));
  EXPECT_EQ(error.Message(), kFormatMessage);
  EXPECT_NE(error.Detail().find("nested deeper"), std::string::npos) << error.Detail();
  EXPECT_EQ(screen.ZoneCount(), 0u);
}

// --- pictures that cannot be decoded ---

TEST(ScreenPictures, PictureBytesOfNoKnownFormatFailWithTheFormatMessage) {
  // The record itself is well formed: present, not JPEG, 4 bytes announced and 4 there. The
  // failure has to come from decoding, and the detail says which picture it was.
  const Bytes stream = Cat({Ascii("SCR33"), HexBytes("01 00 00 00  01 00 00 00  00 00 00 00"
                                                     "01 00 00 00  00 00 00 00  04 00 00 00  de ad be ef"),
                            kNoCustomCursors});
  ScreenDocument screen;
  UnrecognisedFormatError error = LoadError(screen, stream);
  EXPECT_EQ(error.Message(), kFormatMessage);
  EXPECT_NE(error.Detail().find("background"), std::string::npos) << error.Detail();
}

// The flag decides how the bytes are decoded, and a valid bitmap under it is not accepted as one.
// 3a is 58, the true size, so the flag is the one thing wrong.
TEST(ScreenPictures, JpegFlagOverBitmapBytesFails) {
  const Bytes stream = Cat({Ascii("SCR33"), HexBytes("01 00 00 00  01 00 00 00  00 00 00 00"
                                                     "01 00 00 00  01 00 00 00  3a 00 00 00"),
                            Bmp1x1(), kNoCustomCursors});
  ScreenDocument screen;
  EXPECT_EQ(LoadError(screen, stream).Message(), kFormatMessage);
}

}  // namespace
}  // namespace lectorio::screens
