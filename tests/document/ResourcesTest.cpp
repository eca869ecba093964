// Resource records of every class, their gates, Describe and the writers.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/StreamPrimitives.h"
#include "document/Lesson.h"
#include "document/Resources.h"
#include "support/ByteBuilder.h"
#include "support/TestSupport.h"

namespace lectorio::document {
namespace {

using test::B;

// The fixture holds no state of its own. It gives the tests one suite name, and each test builds
// the streams and resources it needs.
class Resources : public ::testing::Test {};

// The base part: identifier, name, two reserved 4-byte values, content.
B Base(const Bytes& content, const std::string& id = "ID1") {
  B b;
  // The content's length goes in front of it as a 4-byte value, so Base({}) ends with a zero
  // length and no content. "abcd" and "efgh" differ, so a test that reads ReservedA can tell which
  // of the two it got.
  b.Str(id).Str("Nombre").Text("abcd").Text("efgh").I32(static_cast<std::int64_t>(content.size())).Raw(content);
  return b;
}
// The six values all differ, so fields read in the wrong order show up: 640 and 480 come back as
// the original size, and the last byte, 2, as ReservedFlag2.
B Visual() { return B().I32(11).I32(12).I32(640).I32(480).U8(1).U8(2); }

TEST_F(Resources, ImageRecordStartsWithItsFormatAndName) {
  const Bytes jpeg = EncodeJpeg(RgbaImage::Filled(6, 5, 200, 100, 50), 90);
  // Here the format byte and file name come before the base part. In the sound and media records
  // below, the flag and the file name come after it.
  MemoryStream s(B().U8(1).Str("foto.jpg").Raw(Base(jpeg)).Raw(Visual()));
  TRecursoImagen image;
  image.ReadFromStream(s, 33);
  // Reaching the end exactly shows that each field was read at its stored width; a reader that
  // took too little would leave bytes behind.
  EXPECT_TRUE(s.AtEnd());
  EXPECT_EQ(image.PictureFormat, 1);
  EXPECT_EQ(image.FileName, "foto.jpg");
  EXPECT_EQ(image.Identifier, "ID1");
  EXPECT_EQ(image.Name, "Nombre");
  EXPECT_EQ(std::string(image.ReservedA.begin(), image.ReservedA.end()), "abcd");
  EXPECT_EQ(image.ContentBytes(), jpeg);
  EXPECT_EQ(image.Content.Size(), 0u) << "the picture keeps the only copy of the bytes";
  EXPECT_EQ(image.Picture.Format(), PictureFormat::Jpeg);
  // This width comes from the decoded JPEG, which is 6 pixels wide. OriginalWidth is the separate
  // number 640 stored in the visual part, and the two need not agree.
  EXPECT_EQ(image.Picture.Width(), 6);
  EXPECT_EQ(image.OriginalWidth, 640);
  EXPECT_EQ(image.ReservedFlag2, 2);
}

TEST_F(Resources, ImageOfAnUnknownFormatIsReadWholeWithNoPicture) {
  // The extra 0xEE after the record is a sentinel. One byte remaining proves that the visual part
  // was consumed even without a picture, and that nothing beyond it was touched.
  MemoryStream s(B().U8(7).Str("x").Raw(Base(Bytes{1, 2, 3})).Raw(Visual()).U8(0xEE));
  TRecursoImagen image;
  image.ReadFromStream(s, 33);
  EXPECT_TRUE(image.Picture.Empty());
  EXPECT_EQ(image.Content.Size(), 3u);
  EXPECT_EQ(s.Remaining(), 1u);
}

TEST_F(Resources, ImageWhoseBytesDoNotMatchItsFormatFails) {
  const Bytes jpeg = EncodeJpeg(RgbaImage::Filled(4, 4, 0, 0, 0), 90);
  // The bytes are a valid JPEG, but the format byte says 2 instead of 1. The declared format
  // decides how they are read, so the mismatch throws.
  MemoryStream asBitmap(B().U8(2).Str("x").Raw(Base(jpeg)).Raw(Visual()));
  TRecursoImagen image;
  EXPECT_THROW(image.ReadFromStream(asBitmap, 33), PictureError);
  Bytes broken = jpeg;
  // Half the file keeps the JPEG's opening bytes, so a look at the header alone would not notice
  // the damage; decoding does.
  broken.resize(broken.size() / 2);
  MemoryStream truncated(B().U8(1).Str("x").Raw(Base(broken)).Raw(Visual()));
  TRecursoImagen fresh;  // content is appended to what a resource holds, so start empty
  EXPECT_THROW(fresh.ReadFromStream(truncated, 33), PictureError) << "every picture is decoded when read";
}

TEST_F(Resources, SoundHasNoVisualPart) {
  MemoryStream s(B().Raw(Base(Bytes{9, 9})).U8(3).Str("voz.mp3").F64(0.25));
  TRecursoSonido sound;
  sound.ReadFromStream(s, 33);
  EXPECT_TRUE(s.AtEnd());
  EXPECT_EQ(sound.MediaFlag, 3);
  EXPECT_EQ(sound.FileName, "voz.mp3");
  // 0.25 is a power of two and exact in binary, so comparing doubles for equality is sound here.
  EXPECT_EQ(sound.MediaTime, 0.25);
}

TEST_F(Resources, VideoAndFlashCarryTheMediaFieldsAfterTheVisualPart) {
  for (std::uint8_t type : {ResourceTypes::Video, ResourceTypes::Flash}) {
    MemoryStream s(B().Raw(Base(Bytes{1})).Raw(Visual()).U8(1).Str("clip.avi").F64(2.0));
    // The type byte picks the class and is not part of the record, so the stream starts directly
    // with the base part.
    auto r = NewResourceOfType(type);
    r->ReadFromStream(s, 33);
    EXPECT_TRUE(s.AtEnd());
    // A cast to a reference throws on the wrong class, so the test fails here instead of going on
    // with a null pointer.
    auto& media = dynamic_cast<TRecursoVisualMedia&>(*r);
    EXPECT_EQ(media.FileName, "clip.avi");
    EXPECT_EQ(media.OriginalHeight, 480);
    // siblings: a scene that looks for a video never takes an animation for one
    EXPECT_EQ(dynamic_cast<TRecursoVideo*>(r.get()) != nullptr, type == ResourceTypes::Video);
  }
}

TEST_F(Resources, TextBorderFromVersionTwentySixAndSoundFromThirtyThree) {
  struct Case {
    int v;
    std::uint8_t type;
  };
  // These versions sit on both sides of the two gates: 25 and 26 for the border, 32 and 33 for the
  // sound.
  for (int v : {25, 26, 32, 33}) {
    for (std::uint8_t type : {ResourceTypes::TextoLibre, ResourceTypes::TextoSonido}) {
      SCOPED_TRACE(std::to_string(v) + " type " + std::to_string(type));
      B b;
      b.Raw(Base({})).Raw(Visual()).I32(70).I32(0x00FF00).Str("<b>Hola</b>");
      if (v >= 26) b.I32(0x0000AA).U8(3);
      // Only the spoken type at version 33 gets these bytes. At 32 its record is laid out like
      // that of the free text.
      if (type == ResourceTypes::TextoSonido && v > 32) b.Str("voz.mp3").I32(3).Raw(Bytes{7, 8, 9});
      MemoryStream s(b);
      auto r = NewResourceOfType(type);
      r->ReadFromStream(s, v);
      EXPECT_TRUE(s.AtEnd());
      auto& text = dynamic_cast<TRecursoVisualTexto&>(*r);
      EXPECT_EQ(text.Opacity, 70);
      EXPECT_EQ(text.BackColor, 0x00FF00u);
      EXPECT_EQ(text.Text, "<b>Hola</b>");
      // At version 25 the record holds no border, so the defaults stay: colour 255 and width 0.
      EXPECT_EQ(text.BorderColor, v >= 26 ? 0xAAu : 255u);
      EXPECT_EQ(text.BorderWidth, v >= 26 ? 3 : 0);
      if (auto* spoken = dynamic_cast<TRecursoTextoSonido*>(r.get())) {
        EXPECT_EQ(spoken->SoundFileName, v > 32 ? "voz.mp3" : "");
        EXPECT_EQ(spoken->Sound.Size(), v > 32 ? 3u : 0u);
      }
    }
  }
}

TEST_F(Resources, HintAndFlowBoxes) {
  // The last letter is the single byte 0xED, and it must come back unchanged, with no conversion
  // of the text.
  MemoryStream hint(B().Raw(Base({})).Raw(Visual()).Str("Pulse aqu\xED").I32(0x0000FF));
  TRecursoCuadroHint h;
  h.ReadFromStream(hint, 33);
  EXPECT_EQ(h.HintText, "Pulse aqu\xED");
  EXPECT_EQ(h.LineColor, 0xFFu);
  MemoryStream flow(B().Raw(Base({})).Raw(Visual()).I32(4).I32(-3));
  TRecursoCuadroFlujo f;
  f.ReadFromStream(flow, 33);
  EXPECT_EQ(f.TargetSceneIndex, 4);
  EXPECT_EQ(f.FlowValue, -3);
  EXPECT_TRUE(hint.AtEnd());
  EXPECT_TRUE(flow.AtEnd());
}

TEST_F(Resources, ContentSizeZeroReadsNothingMore) {
  MemoryStream s(B().Raw(Base({})).U8(0).Str("").F64(0));
  TRecursoSonido sound;
  sound.ReadFromStream(s, 33);
  EXPECT_EQ(sound.Content.Size(), 0u);
  EXPECT_TRUE(s.AtEnd());
}

TEST_F(Resources, NewResourcesGetFreshIdentifiersAndTheirDefaults) {
  TRecursoTextoLibre a, b;
  EXPECT_EQ(a.Identifier.size(), 22u);
  EXPECT_NE(a.Identifier, b.Identifier);
  EXPECT_EQ(a.Opacity, 50);
  EXPECT_EQ(a.BackColor, clWhite);
  EXPECT_EQ(a.BorderColor, 255u);
  // Types 1 to 9 each give an object; 0 and 10, just outside the range, give null.
  for (int t = 0; t <= 10; ++t) EXPECT_EQ(NewResourceOfType(static_cast<std::uint8_t>(t)) != nullptr, t >= 1 && t <= 9) << t;
}

TEST_F(Resources, Describe) {
  TRecursoImagen image;
  image.Content.Write(Bytes(2048, 0));
  image.OriginalWidth = 640;
  image.OriginalHeight = 480;
  EXPECT_EQ(image.Describe().substr(0, std::string("Tamaño: ").size()), "Tamaño: ");
  EXPECT_EQ(FormatKilobytes(2048, ',', '.'), "2,00kb");
  TRecursoSonido sound;
  sound.Content.Write(Bytes(1536, 0));
  // The expected figure comes from the same one-argument call, so the check holds whatever
  // separators that form uses.
  EXPECT_EQ(sound.Describe(), "Tamaño: " + FormatKilobytes(1536));
  EXPECT_EQ(image.Describe(), "Tamaño: " + FormatKilobytes(2048) + " - Medidas originales: 640 x 480");
  TRecursoTextoLibre text;
  text.Text = std::string(1016, 'a');  // (1016 + 8) / 1024 = 1
  EXPECT_EQ(text.Describe(), "Tamaño: " + FormatKilobytes(1024));
  struct Case {
    double bytes;
    const char* text;
  };
  // The last case is 1023 + 1000/1024 = 1023.977, rounded to 1.023,98; five bytes are 0.005 kb and
  // round down to 0,00.
  for (const Case& c : {Case{0, "0,00kb"}, Case{1024 * 1234.5, "1.234,50kb"}, Case{1024.0 * 1000000, "1.000.000,00kb"},
                        Case{5, "0,00kb"}, Case{1023 * 1024 + 1000, "1.023,98kb"}}) {
    EXPECT_EQ(FormatKilobytes(c.bytes, ',', '.'), c.text) << c.bytes;
  }
}

TEST_F(Resources, SaveContentToFileWritesEveryByte) {
  test::ScratchDir dir;
  TRecursoVideo video;
  Bytes data(100000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31);
  video.Content.Write(data);
  int pumped = 0;
  std::string path = (dir / "zodl_1.avi").string();
  video.SaveContentToFile(path, [&] { ++pumped; });
  EXPECT_EQ(test::ReadFileBytes(path), data);
  // The file is first cut to three bytes, so the full size afterwards can only come from the
  // second save.
  test::WriteFileBytes(path, Bytes{1, 2, 3});
  video.SaveContentToFile(path);  // replaces what was there
  EXPECT_EQ(test::ReadFileBytes(path).size(), data.size());
}

}  // namespace
}  // namespace lectorio::document
