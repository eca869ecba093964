// The codec the lesson document uses for the screen streams of its screen
// resources.
#include <gtest/gtest.h>

#include "ScreenFixtures.h"
#include "base/Errors.h"
#include "base/StreamPrimitives.h"
#include "document/ScreenContent.h"
#include "screens/InteractiveScreen.h"
#include "screens/ScreenContentCodecImpl.h"
#include "support/TestSupport.h"

namespace lectorio::screens {
namespace {

using lectorio::test::HexBytes;
using test::Ascii;
using test::Bmp3x2;
using test::Bmp3x2Record;
using test::Cat;
using test::NoPicture;

// Builds small screen streams in memory, runs them through the codec's Inspect and
// ResaveWithJpegPictures, and checks the results directly or by parsing them again with
// ScreenDocument::FromBytes. ScreenWithBackground makes the stream around a chosen background
// record; Stripes and BitmapRecord supply backgrounds whose encoding can be compared byte for
// byte. Damaged streams must make both operations throw LectorioError with one message. The last
// test goes through the installed codec instead of a local one.
RgbaImage Stripes(int w, int h) {
  RgbaImage img = RgbaImage::Filled(w, h, 0, 0, 0);
  // One channel per pixel is set, picked by x % 3, and the cast wraps above 255: in a 12 by 9
  // image the last pixel computes 375 and stores 119.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.PixelAt(x, y)[x % 3] = static_cast<std::uint8_t>(40 * y + 5 * x);
  return img;
}

// A screen with one plain zone whose normal look is a bitmap, and the given
// background record.
Bytes ScreenWithBackground(const Bytes& background) {
  // The background goes in unchanged after the zone's two pictures, so a test can pass a bitmap, a
  // JPEG or an empty record and keep the rest of the stream the same.
  return Cat({Ascii("SCR33"), HexBytes("20 00 00 00  10 00 00 00  01 00 00 00  00 00 00 00"
                                       "00 00 00 00  00 00 00 00  03 00 00 00  02 00 00 00"
                                       "00 00 00 00  02 00 00 00"),
              Ascii("Ir"), HexBytes("00 00 00 00  01 00 00 00"), Bmp3x2Record(), NoPicture(), background,
              HexBytes("00 00 00 00")});
}

Bytes BitmapRecord(const RgbaImage& image) {
  MemoryStream stream;
  // With false the picture stays a bitmap; the same call with true gives the JPEG record used by
  // the Inspect test.
  WriteGraphic(stream, Picture::FromImageAsBmp(image), false);
  return stream.TakeData();
}

class Codec : public ::testing::Test {
 protected:
  ScreenContentCodecImpl codec;
};

TEST_F(Codec, InspectTellsABitmapBackground) {
  const document::ScreenContentInfo info = codec.Inspect(ScreenWithBackground(Bmp3x2Record()));
  EXPECT_TRUE(info.storedAsBitmap);
  // The picture comes back as the plain bitmap file, without the record around it.
  EXPECT_EQ(info.background.FileBytes(), Bmp3x2());
}

TEST_F(Codec, InspectTellsAJpegOrMissingBackground) {
  MemoryStream jpeg;
  WriteGraphic(jpeg, Picture::FromImageAsBmp(Stripes(8, 8)), true);
  const document::ScreenContentInfo fromJpeg = codec.Inspect(ScreenWithBackground(jpeg.Data()));
  EXPECT_FALSE(fromJpeg.storedAsBitmap);
  EXPECT_EQ(fromJpeg.background.Format(), PictureFormat::Jpeg);

  const document::ScreenContentInfo none = codec.Inspect(ScreenWithBackground(NoPicture()));
  // A missing background also gives false here, so storedAsBitmap alone does not mean JPEG;
  // Empty() tells the two apart.
  EXPECT_FALSE(none.storedAsBitmap);
  EXPECT_TRUE(none.background.Empty());
}

TEST_F(Codec, ResaveAtQuality100StoresTheBackgroundAsJpeg) {
  const RgbaImage background = Stripes(12, 9);
  Bytes resaved;
  {
    // The inner block ends the scope before JpegQuality is checked, which shows that the earlier
    // value, 80, is put back.
    JpegQualityScope quality(100);
    resaved = codec.ResaveWithJpegPictures(ScreenWithBackground(BitmapRecord(background)));
  }
  EXPECT_EQ(JpegQuality, 80);
  // Must stop the test on a shorter result, since the next line reads five bytes from the start.
  ASSERT_GE(resaved.size(), 5u);
  EXPECT_EQ(Bytes(resaved.begin(), resaved.begin() + 5), Ascii("SCR33"));

  const ScreenDocument screen = ScreenDocument::FromBytes(resaved);
  EXPECT_FALSE(screen.BMPformat);
  EXPECT_EQ(screen.BackGround.Format(), PictureFormat::Jpeg);
  // Equal bytes mean that the background was encoded once, from the original pixels, at quality
  // 100.
  EXPECT_EQ(screen.BackGround.FileBytes(), EncodeJpeg(background, 100));
  EXPECT_EQ(screen.ZoneAt(0).NormalPicture.Format(), PictureFormat::Jpeg);
  EXPECT_EQ(screen.ZoneAt(0).Option, "Ir");

  const document::ScreenContentInfo again = codec.Inspect(resaved);
  EXPECT_FALSE(again.storedAsBitmap);
}

TEST_F(Codec, ResaveFollowsTheCurrentQuality) {
  const RgbaImage background = Stripes(12, 9);
  // No inner block here: the scope has to be alive while ResaveWithJpegPictures runs.
  JpegQualityScope quality(30);
  const ScreenDocument screen =
      ScreenDocument::FromBytes(codec.ResaveWithJpegPictures(ScreenWithBackground(BitmapRecord(background))));
  EXPECT_EQ(screen.BackGround.FileBytes(), EncodeJpeg(background, 30));
}

struct DamagedCase {
  const char* name;
  Bytes bytes;
};

class DamagedContent : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedContent, BothOperationsFailWithTheFormatMessage) {
  ScreenContentCodecImpl codec;
  const Bytes& bytes = GetParam().bytes;
  try {
    codec.Inspect(bytes);
    // Records the failure without leaving the test, so the second operation is still tried.
    ADD_FAILURE() << "Inspect succeeded";
  } catch (const LectorioError& e) {
    EXPECT_EQ(e.Message(), "El formato del archivo no es reconocido");
  }
  try {
    codec.ResaveWithJpegPictures(bytes);
    ADD_FAILURE() << "ResaveWithJpegPictures succeeded";
  } catch (const LectorioError& e) {
    EXPECT_EQ(e.Message(), "El formato del archivo no es reconocido");
  }
}

Bytes Truncated() {
  Bytes full = ScreenWithBackground(Bmp3x2Record());
  // The signature stays whole, so this case fails on missing data and not on the first bytes, as
  // NotAScreen does.
  full.resize(full.size() - 30);
  return full;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, DamagedContent,
    ::testing::Values(DamagedCase{"NotAScreen", Cat({Ascii("EES14"), HexBytes("00 00 00 00")})},
                      DamagedCase{"Truncated", Truncated()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodecInstall, LessonDocumentReachesTheScreenCodec) {
  InstallScreenContentCodec();
  const document::ScreenContentCodec& installed = document::GetScreenContentCodec();
  // A dynamic_cast on the pointer gives null for another type, so this proves which codec was
  // installed.
  EXPECT_NE(dynamic_cast<const ScreenContentCodecImpl*>(&installed), nullptr);
  EXPECT_TRUE(installed.Inspect(ScreenWithBackground(Bmp3x2Record())).storedAsBitmap);
}

}  // namespace
}  // namespace lectorio::screens
