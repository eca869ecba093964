// The "EES" stream of the image text edit: pinned bytes, the version-14 gate
// of CaseSensitive, the writer, round trips and how a load fails.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ScreenFixtures.h"
#include "base/Errors.h"
#include "screens/ImageTextEdit.h"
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

// "Hola" on a 100 x 30 edit: a 3 x 2 background, no text picture, a caret
// 20 high blinking every 250 ms, four letters (the first with a picture),
// then `trailing` (the CaseSensitive field, where the version has it).
Bytes EesStream(const std::string& version, const char* trailing) {
  // Integers are 32 bits with the low byte first, so "fa 00 00 00" is 250. The 4 before "Hola" is
  // the length of the text, and the two must change together. A letter is left, top and width
  // followed by its picture record; for the last three letters that record is the closing "00 00
  // 00 00". Each left is the previous left plus its width plus 1: 10 + 8 + 1 = 19, 19 + 7 + 1 =
  // 27, 27 + 4 + 1 = 32.
  return Cat({Ascii("EES" + version),
              HexBytes("64 00 00 00"      // width 100
                       "1e 00 00 00"      // height 30
                       "04 00 00 00"),
              Ascii("Hola"),
              Bmp3x2Record(),             // background
              NoPicture(),                // text picture
              HexBytes("14 00 00 00"      // PromptHeight 20
                       "fa 00 00 00"      // PromptSpeed 250
                       "04 00 00 00"      // four letters
                       "0a 00 00 00  05 00 00 00  08 00 00 00"),  // 10, 5, 8 wide
              Bmp1x1Record(),
              HexBytes("13 00 00 00  05 00 00 00  07 00 00 00  00 00 00 00"   // 19, 5, 7 wide
                       "1b 00 00 00  05 00 00 00  04 00 00 00  00 00 00 00"   // 27, 5, 4 wide
                       "20 00 00 00  05 00 00 00  08 00 00 00  00 00 00 00"), // 32, 5, 8 wide
              HexBytes(trailing)});
}

TEST(ImageTextEditStream, Version14ReadsEveryField) {
  const ImageTextEditDocument edit = ImageTextEditDocument::FromBytes(EesStream("14", "01 00 00 00"));
  EXPECT_EQ(edit.Width, 100);
  EXPECT_EQ(edit.Height, 30);
  EXPECT_EQ(edit.Text, "Hola");
  EXPECT_EQ(edit.Background.FileBytes(), Bmp3x2());
  EXPECT_TRUE(edit.TextImage.Empty());
  EXPECT_EQ(edit.PromptHeight, 20);
  EXPECT_EQ(edit.PromptSpeed, 250);
  // ASSERT ends the test here on a wrong count, so the indexing below can't run past the vector.
  ASSERT_EQ(edit.Letters.size(), 4u);
  EXPECT_EQ(edit.Letters[0].Left, 10);
  EXPECT_EQ(edit.Letters[0].Top, 5);
  EXPECT_EQ(edit.Letters[0].Width, 8);
  EXPECT_EQ(edit.Letters[0].LetterPicture.FileBytes(), Bmp1x1());
  EXPECT_EQ(edit.Letters[1].Left, 19);
  EXPECT_EQ(edit.Letters[1].Width, 7);
  EXPECT_TRUE(edit.Letters[1].LetterPicture.Empty());
  EXPECT_EQ(edit.Letters[2].Left, 27);
  EXPECT_EQ(edit.Letters[3].Left, 32);
  EXPECT_EQ(edit.Letters[3].Width, 8);
  EXPECT_TRUE(edit.CaseSensitive);
}

// These values matter after a load too: a stream without the CaseSensitive field leaves a new edit
// at false.
TEST(ImageTextEditStream, NewEditHasTheStartingValues) {
  const ImageTextEditDocument edit;
  EXPECT_EQ(edit.PromptHeight, 15);
  EXPECT_EQ(edit.PromptSpeed, 500);
  EXPECT_FALSE(edit.CaseSensitive);
  EXPECT_TRUE(edit.Text.empty());
  EXPECT_TRUE(edit.Letters.empty());
  EXPECT_TRUE(edit.Background.Empty());
}

// `stored` is the hex text of the bytes after the last letter, empty where the version carries no
// field, and `caseSensitive` is what a new edit must hold after the load.
struct CaseSensitiveCase {
  const char* name;
  const char* version;
  const char* stored;
  bool caseSensitive;
};

class CaseSensitiveGate : public ::testing::TestWithParam<CaseSensitiveCase> {};

// The load has to use up exactly the bytes given. Reading a field that versions 13 and 15 lack
// would run past the end, while skipping the one in version 14 would leave four bytes and fail the
// AtEnd check.
TEST_P(CaseSensitiveGate, IsReadOnlyAtVersion14) {
  const CaseSensitiveCase& c = GetParam();
  MemoryStream stream(EesStream(c.version, c.stored));
  ImageTextEditDocument edit;
  edit.LoadFromStream(stream);
  EXPECT_EQ(edit.CaseSensitive, c.caseSensitive);
  EXPECT_TRUE(stream.AtEnd());
  EXPECT_EQ(edit.Letters.size(), 4u);
}

// Only a stored 1 counts as true; 2 gives false, so the field is not a plain nonzero test. The
// gate is an exact match as well, since 15 has no field although it is above 14. The case names
// become test name suffixes, which googletest wants unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Versions, CaseSensitiveGate,
    ::testing::Values(CaseSensitiveCase{"V13HasNoField", "13", "", false},
                      CaseSensitiveCase{"V14StoredOne", "14", "01 00 00 00", true},
                      CaseSensitiveCase{"V14StoredZero", "14", "00 00 00 00", false},
                      CaseSensitiveCase{"V14StoredTwoIsFalse", "14", "02 00 00 00", false},
                      CaseSensitiveCase{"V15HasNoField", "15", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Starts from true because the gate cases above begin with a new edit, where a load that reset the
// field to false would look the same as one that left it alone.
TEST(ImageTextEditStream, OtherVersionsLeaveCaseSensitiveAsItWas) {
  ImageTextEditDocument edit;
  edit.CaseSensitive = true;
  MemoryStream stream(EesStream("15", ""));
  edit.LoadFromStream(stream);
  EXPECT_TRUE(edit.CaseSensitive);
}

// The first argument of ToBytes is the JPEG flag and the second the version. Without arguments it
// writes version 14 and keeps the pictures in their own format, so the bytes come back identical.
// For 13 and 15 the last four bytes are dropped even though CaseSensitive is true in the model.
TEST(ImageTextEditStream, WriterPutsTheFieldsInStoredOrder) {
  const ImageTextEditDocument edit = ImageTextEditDocument::FromBytes(EesStream("14", "01 00 00 00"));
  EXPECT_EQ(ToHex(edit.ToBytes()), ToHex(EesStream("14", "01 00 00 00")));
  EXPECT_EQ(ToHex(edit.ToBytes(false, 13)), ToHex(EesStream("13", "")));
  EXPECT_EQ(ToHex(edit.ToBytes(false, 15)), ToHex(EesStream("15", "")));
}

// The header has room for exactly two digits, so 100 and -1 are refused, while 7 is padded to "07"
// to keep it at five bytes.
TEST(ImageTextEditStream, WriterRefusesAVersionOfMoreThanTwoDigits) {
  const ImageTextEditDocument edit;
  EXPECT_THROW(edit.ToBytes(false, 100), std::invalid_argument);
  EXPECT_THROW(edit.ToBytes(false, -1), std::invalid_argument);
  const Bytes version7 = edit.ToBytes(false, 7);
  EXPECT_EQ(Bytes(version7.begin(), version7.begin() + 5), Ascii("EES07"));
}

TEST(ImageTextEditStream, RoundTripKeepsTheModel) {
  ImageTextEditDocument edit;
  edit.Width = 320;
  edit.Height = 40;
  // The hex escape ends at the "o" only because that is no hex digit; a letter from a to f there
  // would be taken into the escape.
  edit.Text = "Se\xf1or";  // Windows-1252 bytes pass unchanged
  edit.Background = Picture::FromImageAsBmp(RgbaImage::Filled(32, 4, 10, 20, 30));
  edit.TextImage = Picture::FromImageAsBmp(RgbaImage::Filled(2, 2, 1, 2, 3));
  edit.PromptHeight = 12;
  edit.PromptSpeed = 300;
  edit.CaseSensitive = true;
  for (int i = 0; i < 5; ++i) {
    // Lefts run 10, 19, 28, 37, 46: each letter is 8 wide with a gap of 1.
    edit.Letters.push_back({10 + 9 * i, 3, 8, Picture::FromImageAsBmp(RgbaImage::Filled(8, 10, 0, 0, 0))});
  }
  const ImageTextEditDocument loaded = ImageTextEditDocument::FromBytes(edit.ToBytes());
  // Equality of the models covers every field it compares, and the byte comparison after it shows
  // that a second save adds no drift.
  EXPECT_TRUE(loaded == edit);
  EXPECT_EQ(loaded.ToBytes(), edit.ToBytes());
}

// JPEG is lossy, so the test compares format and width instead of pixels or bytes. Empty pictures
// have nothing to convert and must stay empty, and the fields around the pictures must still be
// read from the right place.
TEST(ImageTextEditStream, JpegFlagStoresEveryPictureAsJpeg) {
  const ImageTextEditDocument edit = ImageTextEditDocument::FromBytes(EesStream("14", "01 00 00 00"));
  const ImageTextEditDocument jpeg = ImageTextEditDocument::FromBytes(edit.ToBytes(true));
  EXPECT_EQ(jpeg.Background.Format(), PictureFormat::Jpeg);
  EXPECT_EQ(jpeg.Background.Width(), 3);
  EXPECT_EQ(jpeg.Letters[0].LetterPicture.Format(), PictureFormat::Jpeg);
  EXPECT_TRUE(jpeg.Letters[1].LetterPicture.Empty());
  EXPECT_TRUE(jpeg.TextImage.Empty());
  EXPECT_EQ(jpeg.Text, "Hola");
  EXPECT_TRUE(jpeg.CaseSensitive);
}

// --- failures ---

class LoadedEdit : public ::testing::Test {
 protected:
  // Failure tests start from a filled edit, so a field that a failed load left alone ("Hola", four
  // letters) can be told from one it reset or overwrote.
  void SetUp() override { edit = ImageTextEditDocument::FromBytes(EesStream("14", "01 00 00 00")); }
  ImageTextEditDocument edit;
};

struct BadHeaderCase {
  const char* name;
  Bytes bytes;
};

class EesBadHeader : public LoadedEdit, public ::testing::WithParamInterface<BadHeaderCase> {};

// The header has to be checked before any field is assigned, which the comparison with the copy
// proves. An exception of another type is not caught here and fails the test as well.
TEST_P(EesBadHeader, FailsWithTheFormatMessageAndChangesNothing) {
  const ImageTextEditDocument before = edit;
  MemoryStream stream(GetParam().bytes);
  try {
    edit.LoadFromStream(stream);
    ADD_FAILURE() << "loaded";
  } catch (const UnrecognisedFormatError& e) {
    EXPECT_EQ(e.Message(), "El formato del archivo no es reconocido");
  }
  EXPECT_TRUE(edit == before);
}

// Covers another tag, the right tag in the wrong case, a non-digit in the version, four of the
// five header bytes, and no bytes at all.
INSTANTIATE_TEST_SUITE_P(
    Headers, EesBadHeader,
    ::testing::Values(BadHeaderCase{"ScreenTag", Cat({Ascii("SCR33"), HexBytes("01 00 00 00  01 00 00 00")})},
                      BadHeaderCase{"LowerCase", Cat({Ascii("ees14"), HexBytes("01 00 00 00  01 00 00 00")})},
                      BadHeaderCase{"VersionNotDigits", Cat({Ascii("EES1-"), HexBytes("01 00 00 00")})},
                      BadHeaderCase{"CutShort", Ascii("EES1")},
                      BadHeaderCase{"Empty", Bytes{}}),
    [](const auto& info) { return std::string(info.param.name); });

// Stops one byte short of the full stream, which would load. With n = 4 the header itself is
// incomplete; with n = 5 it is accepted and the width is what is missing. The last four prefixes
// lack all or part of CaseSensitive, so in version 14 that field is required, not optional.
TEST(ImageTextEditTruncation, EveryPrefixFails) {
  const Bytes full = EesStream("14", "01 00 00 00");
  for (std::size_t n = 0; n < full.size(); ++n) {
    ImageTextEditDocument edit;
    MemoryStream stream(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)));
    try {
      edit.LoadFromStream(stream);
      ADD_FAILURE() << "a stream cut to " << n << " of " << full.size() << " bytes loaded";
    } catch (const UnrecognisedFormatError& e) {
      EXPECT_LT(n, 5u) << "only a cut header is an unrecognised format";
    } catch (const ReadPastEndError& e) {
      EXPECT_GE(n, 5u);
      EXPECT_EQ(e.Message(), ReadPastEndError::kMessage);
    }
  }
}

// Once the header is accepted, a load is not all or nothing: fields are assigned as they are read.
// Width 12 and height 13 are already in place when the length 0x4001 (16385) is refused, while
// text and letters keep their earlier values. No characters follow the length, so getting
// InvalidTextSizeError and not ReadPastEndError shows that the length is judged first.
TEST_F(LoadedEdit, BadTextLengthReachesTheCallerAndKeepsTheFieldsReadBefore) {
  MemoryStream stream(Cat({Ascii("EES14"), HexBytes("0c 00 00 00  0d 00 00 00  01 40 00 00")}));
  EXPECT_THROW(edit.LoadFromStream(stream), InvalidTextSizeError);
  EXPECT_EQ(edit.Width, 12);
  EXPECT_EQ(edit.Height, 13);
  EXPECT_EQ(edit.Text, "Hola");
  EXPECT_EQ(edit.Letters.size(), 4u);
}

// The text length of 0 is read before the background, so "Hola" has already been replaced by an
// empty text when the picture fails.
TEST_F(LoadedEdit, UndecodableBackgroundReachesTheCallerAsAPictureError) {
  MemoryStream stream(Cat({Ascii("EES14"), HexBytes("0c 00 00 00  0d 00 00 00  00 00 00 00"
                                                    "01 00 00 00  00 00 00 00  02 00 00 00  00 00")}));
  EXPECT_THROW(edit.LoadFromStream(stream), PictureError);
  EXPECT_EQ(edit.Text, "");
}

// The count is 0x7fffffff, 2147483647, and the stream ends right after it. Reserving memory for
// that many letters up front could fail with an allocation error instead of the ReadPastEndError
// expected here.
TEST(ImageTextEditCounts, HugeLetterCountFailsBeforeReadingLetters) {
  const Bytes stream = Cat({Ascii("EES14"), HexBytes("01 00 00 00  01 00 00 00  00 00 00 00"), NoPicture(),
                            NoPicture(), HexBytes("0f 00 00 00  f4 01 00 00  ff ff ff 7f")});
  EXPECT_THROW(ImageTextEditDocument::FromBytes(stream), ReadPastEndError);
}

// The count ff ff ff ff is -1 as a signed integer, so no letter is read; taken as unsigned it
// would ask for 4294967295. The four bytes after it must then be read as CaseSensitive, and the
// value true shows that the position is right.
TEST(ImageTextEditCounts, NegativeLetterCountReadsNoLetters) {
  const Bytes stream = Cat({Ascii("EES14"), HexBytes("01 00 00 00  01 00 00 00  00 00 00 00"), NoPicture(),
                            NoPicture(), HexBytes("0f 00 00 00  f4 01 00 00  ff ff ff ff  01 00 00 00")});
  const ImageTextEditDocument edit = ImageTextEditDocument::FromBytes(stream);
  EXPECT_TRUE(edit.Letters.empty());
  EXPECT_TRUE(edit.CaseSensitive);
}

}  // namespace
}  // namespace lectorio::screens
