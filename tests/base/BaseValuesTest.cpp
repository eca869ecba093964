// Windows-1252 text, identifiers, date-times, colours and rectangles.
#include <gtest/gtest.h>

#include <set>

#include "base/Colour.h"
#include "base/DateTime.h"
#include "base/Identifier.h"
#include "base/Rect.h"
#include "base/Settings.h"
#include "base/Text1252.h"

namespace lectorio {
namespace {

// Pins the base value helpers to fixed inputs and expected results: code page text, identifiers,
// day-count dates, colours, rectangles and settings. Text and dates are checked in both
// directions, so an encoder and its decoder cannot drift apart unnoticed. The tests do not depend
// on each other, but the settings one changes the process environment and has to put it back. A
// changed expectation here means a changed stored or displayed value elsewhere.
TEST(Text1252, ConvertsEveryByteBothWays) {
  struct Case {
    const char* cp1252;
    const char* utf8;
  };
  const Case cases[] = {
      {"Lecci\xF3n", "Lección"},
      {"Cap\xEDtulo", "Capítulo"},
      {"\x80 \x85 \x99", "€ … ™"},
      {"\xA1\xBF\xD1\xF1", "¡¿Ññ"},
      {"\x8A\x9A\x9F\xFF", "ŠšŸÿ"},
      {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Win1252ToUtf8(c.cp1252), c.utf8);
    EXPECT_EQ(Utf8ToWin1252(c.utf8), c.cp1252);
  }
  std::string all;
  // Starts at byte 0, so the string holds an embedded NUL; the conversions must go by length, not
  // stop at a terminator.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToWin1252(Win1252ToUtf8(all)), all) << "no byte is lost on the round trip";
}

TEST(Text1252, UnrepresentableAndMalformedUtf8BecomeQuestionMarks) {
  // One mark stands for each character, not each byte: these two characters take six bytes in
  // UTF-8. The malformed sequences below likewise collapse into a single mark each.
  EXPECT_EQ(Utf8ToWin1252("日本"), "??");
  EXPECT_EQ(Utf8ToWin1252("a\xC3"), "a?");            // cut sequence
  EXPECT_EQ(Utf8ToWin1252("\xC0\xAF"), "?");          // overlong form of "/"
  EXPECT_EQ(Utf8ToWin1252("\xED\xA0\x80x"), "?x");    // surrogate
  EXPECT_TRUE(IsRepresentableIn1252("Señal €"));
  EXPECT_FALSE(IsRepresentableIn1252("Ω"));
}

TEST(Text1252, CaseFollowsTheCodePage) {
  // The last two pairs do not follow the usual distance of 0x20 between cases: \xFF minus 0x20
  // would be \xDF, the sharp s, instead of \x9F.
  EXPECT_EQ(UpperCase1252("doc.pdf \xE1\xF1\x9A\xFF"), "DOC.PDF \xC1\xD1\x8A\x9F");
  // \xD7 is the multiplication sign in the middle of the capitals; adding 0x20 would turn it into
  // the division sign \xF7.
  EXPECT_EQ(LowerCase1252("ABC \xC1\xD1\x8A\x9F \xD7"), "abc \xE1\xF1\x9A\xFF \xD7");
  EXPECT_EQ(UpperCase1252("\xF7\xDF"), "\xF7\xDF") << "division sign and sharp s have no upper case here";
}

TEST(Identifier, MapsSixBitsPerCharacterMostSignificantFirst) {
  std::array<std::uint8_t, 16> zeros{};
  // 16 bytes are 128 bits, which make 21 groups of six and two bits over, hence 22 characters.
  EXPECT_EQ(IdentifierFromBytes(zeros), std::string(22, '!'));
  std::array<std::uint8_t, 16> ones;
  ones.fill(0xFF);
  // 21 full groups of 63 ('z'), then the last two bits padded: 11 0000 = 48 ('k')
  EXPECT_EQ(IdentifierFromBytes(ones), std::string(21, 'z') + "k");
  std::array<std::uint8_t, 16> first{};
  first[0] = 0x04;  // 000001 00...: second alphabet character first
  EXPECT_EQ(IdentifierFromBytes(first).substr(0, 2), "*!");
  first[0] = 0x00;
  first[15] = 0x03;  // last two bits set -> 11 0000
  EXPECT_EQ(IdentifierFromBytes(first).back(), 'k');
}

TEST(Identifier, FreshOnesAreDistinctAndUseTheAlphabet) {
  std::set<std::string> seen;
  const std::string alphabet = kIdentifierAlphabet;
  ASSERT_EQ(alphabet.size(), 64u);
  for (int i = 0; i < 200; ++i) {
    std::string id = NewIdentifier();
    ASSERT_EQ(id.size(), 22u);
    for (char c : id) ASSERT_NE(alphabet.find(c), std::string::npos) << id;
    seen.insert(id);
  }
  // The set drops duplicates, so it reaches 200 only if no identifier came twice.
  EXPECT_EQ(seen.size(), 200u);
}

TEST(DateTime, DayCountsFromTheEndOf1899) {
  struct Case {
    CivilDateTime civil;
    double days;
  };
  // Before day zero the whole part counts backwards while the fraction still counts forward from
  // midnight: 29 December at 06:00 is -1 and a quarter, written -1.25, not -0.75.
  const Case cases[] = {
      {{1899, 12, 30, 0, 0, 0, 0}, 0.0},
      {{1899, 12, 31, 0, 0, 0, 0}, 1.0},
      {{1900, 3, 1, 0, 0, 0, 0}, 61.0},
      {{1998, 2, 14, 0, 0, 0, 0}, 35840.0},
      {{2000, 1, 1, 12, 0, 0, 0}, 36526.5},
      {{1899, 12, 30, 0, 1, 0, 0}, 1.0 / 1440},
      {{1899, 12, 29, 6, 0, 0, 0}, -1.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days);
    EXPECT_NEAR(EncodeDateTime(c.civil), c.days, 1e-9);
    // Compared exactly, so a fraction such as 1.0 / 1440, which a double cannot hold precisely,
    // must still decode to a clean minute.
    EXPECT_EQ(DecodeDateTime(c.days), c.civil);
  }
  EXPECT_EQ(FormatDateTime(36526.5), "2000-01-01 12:00:00");
}

TEST(DateTime, TimeLimitsCountOnlyTheTimeOfDay) {
  const struct {
    TDateTime value;
    std::int64_t ms;
  } cases[] = {
      {0.0, 0},
      {1.0 / 24, 3600000},                       // one hour
      {25.0 / 24, 3600000},                      // 25 hours: the day part is dropped
      {5.0 / 86400, 5000},                       // five seconds
      {(2 * 60 + 3.25) / 86400, 123250},         // minutes, seconds and milliseconds
      {36526.0 + 90.0 / 86400, 90000},           // a full date before the time
  };
  for (const auto& c : cases) EXPECT_EQ(DateTimeToMilliseconds(c.value), c.ms) << c.value;
}

TEST(Colour, ChannelsAndSpecialValues) {
  // Red sits in the lowest byte and blue in the third, the reverse of the order in the HTML form.
  EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412u);
  EXPECT_EQ(RedOf(0x563412), 0x12);
  EXPECT_EQ(BlueOf(0x563412), 0x56);
  EXPECT_TRUE(IsSystemColour(0xFF00000F));
  EXPECT_EQ(ColourToRGB(0xFF00000F), RGB(212, 208, 200));  // button face
  EXPECT_EQ(ColourToRGB(0xFF0000FE), clBlack) << "unknown system colour";
  EXPECT_EQ(ColourToRGB(clNone), clBlack);
  EXPECT_EQ(ColourToHtml(RGB(0xF1, 0xFE, 0xEF)), "#F1FEEF");
}

TEST(Rect, WidthHeightAndContains) {
  // The last two arguments are width and height: 10 + 30 gives the right edge 40, and 20 + 40 the
  // bottom 60.
  TRect r = TRect::FromBounds(10, 20, 30, 40);
  EXPECT_EQ(r, (TRect{10, 20, 40, 60}));
  EXPECT_EQ(r.Width(), 30);
  EXPECT_TRUE(r.Contains({10, 20}));
  EXPECT_FALSE(r.Contains({40, 20})) << "the right edge lies outside";
  EXPECT_EQ((TRect{5, 6, 1, 2}).Normalized(), (TRect{1, 2, 5, 6}));
}

TEST(Settings, EnvironmentOverridesTheBuild) {
  // Cleared first, so that the value kept in the next line is the built-in one even if the
  // caller's environment sets the variable.
  unsetenv("LECTORIO_ARCHIVE_PASSWORD");
  std::string built = ArchivePassword();
  EXPECT_FALSE(built.empty());
  setenv("LECTORIO_ARCHIVE_PASSWORD", "otra-clave", 1);
  EXPECT_EQ(ArchivePassword(), "otra-clave");
  setenv("LECTORIO_ARCHIVE_PASSWORD", "", 1);
  EXPECT_EQ(ArchivePassword(), built) << "an empty variable does not blank the password";
  // The environment belongs to the whole process; left set, the variable would reach tests that
  // run later.
  unsetenv("LECTORIO_ARCHIVE_PASSWORD");

  setenv("LECTORIO_FORM_LOGIN_URL", "http://127.0.0.1:9/Login", 1);
  EXPECT_EQ(FormLoginUrl(), "http://127.0.0.1:9/Login");
  unsetenv("LECTORIO_FORM_LOGIN_URL");
}

}  // namespace
}  // namespace lectorio
