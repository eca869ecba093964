// The lesson index: its header, every version gate of the lesson and scene
// records, pinned by fixtures composed field by field from the record tables.
#include <gtest/gtest.h>

#include "base/StreamPrimitives.h"
#include "document/Lesson.h"
#include "interactivity/InteractivityKinds.h"
#include "support/ByteBuilder.h"
#include "support/TestSupport.h"

namespace lectorio::document {
namespace {

using test::B;

// Checks the binary layout of a lesson index by building streams by hand, reading them with
// ReadIndex and comparing what WriteIndex gives back. Scene composes one scene record and Index
// wraps it with the header, the tables and the trailing fields; both take a version number and add
// a field only where that version stores it. Later tests call ReadFromStream on a single scene to
// reach cases the whole index does not isolate, and feed ReadIndex wrong headers, cut data and
// excessive sizes. SetUp installs the interactivity kinds before each test body, ahead of any
// scene being read.
class LessonIndex : public ::testing::Test {
 protected:
  void SetUp() override { interactivity::InstallInteractivityKinds(); }
};

// One scene in the layout of version v: no placements, interactivity code 255
// (none), colour 0x123456, error corner 2, layer 5, previous 7, next 8.
B Scene(int v, const std::string& name = "Escena") {
  // The order of the calls is the order in the stream, so a gated field must stay at its place
  // between its neighbours. Str puts a 32-bit length before the characters, while Text adds the
  // bare characters, as the fixed eight-byte reserved blocks need.
  B b;
  b.Str(name).U8(0).U8(1).Text("ABCDEFGH").Text("12345678").I32(4).F64(0.5);
  if (v >= 30) b.I32(0x123456);
  b.I32(0).U8(0xFF);
  // Some gates are written with > and others with >=: v > 17 first holds at 18, v >= 30 at 30.
  // Version 22, for example, has the error corner but neither the layer nor the links.
  if (v > 17) b.U8(2);
  if (v > 22) b.I32(5);
  if (v >= 32) b.I32(7).I32(8);
  return b;
}

// A whole index of version v with one scene, an empty glossary and image
// table, a logo when v > 20 and screen mode 1 when v > 23.
Bytes Index(int v, const Bytes& logo) {
  B b;
  b.Text("lss" + std::to_string(v));
  if (v > 24) b.Str("ID-de-leccion");
  // The 1 is the scene count and the two zeros after the scene are the entry counts of the
  // glossary and the image table. The title holds the raw byte F3, so it also shows that text
  // bytes come through unchanged.
  b.Str("Lecci\xF3n").I32(1).Raw(Scene(v)).I32(0).I32(0);
  // The leading 1 says that a logo follows; its size comes next, then its bytes.
  if (v > 20) b.U8(1).I32(static_cast<std::int64_t>(logo.size())).Raw(logo);
  if (v > 23) b.U8(1);
  return b;
}

TEST_F(LessonIndex, EveryVersionGate) {
  const Bytes logo = EncodeJpeg(RgbaImage::Filled(8, 8, 1, 2, 3), 80);
  // The versions sit on both sides of each gate used in Scene and Index: 17 and 18, 20 and 21, 22
  // and 23, 23 and 24, 24 and 25, 29 and 30, 31 and 32.
  for (int v : {15, 16, 17, 18, 20, 21, 22, 23, 24, 25, 29, 30, 31, 32, 33}) {
    SCOPED_TRACE(v);
    TLeccion lesson;
    // A new lesson has its own identifier. It is taken before reading, because up to version 24
    // the stream has none and the reader must leave this one in place.
    const std::string freshId = lesson.Identifier;
    MemoryStream s(Index(v, logo));
    ASSERT_EQ(lesson.ReadIndex(s), 1);
    EXPECT_TRUE(s.AtEnd()) << "every byte of the index is read, no more";
    EXPECT_EQ(lesson.Version, v);
    EXPECT_EQ(lesson.Title, "Lecci\xF3n");
    EXPECT_EQ(lesson.Identifier, v > 24 ? "ID-de-leccion" : freshId);
    EXPECT_EQ(lesson.Logo.Empty(), v <= 20);
    EXPECT_EQ(lesson.ScreenMode, v > 23 ? 1 : 0);
    const TEscena& scene = *lesson.SceneAt(0);
    EXPECT_EQ(scene.Name, "Escena");
    EXPECT_FALSE(scene.BackStop);
    EXPECT_TRUE(scene.WaitForNext);
    EXPECT_EQ(std::string(scene.Reserved1.begin(), scene.Reserved1.end()), "ABCDEFGH");
    EXPECT_EQ(scene.MaxAttempts, 4);
    EXPECT_EQ(scene.TimeLimit, 0.5);
    // A field the version lacks must end up with its default, here white, and -1 for the layer and
    // the two links below.
    EXPECT_EQ(scene.BackgroundColor, v >= 30 ? 0x123456u : clWhite);
    EXPECT_EQ(scene.ErrorCorner, v > 17 ? 2 : 0);
    EXPECT_EQ(scene.InteractivityLayer, v > 22 ? 5 : -1);
    EXPECT_EQ(scene.PreviousIndex, v >= 32 ? 7 : -1);
    EXPECT_EQ(scene.NextIndex, v >= 32 ? 8 : -1);
    EXPECT_EQ(scene.Interactivity, nullptr);

    // and our writer gives back the same bytes in that version's layout
    MemoryStream again;
    lesson.WriteIndex(again, v);
    EXPECT_EQ(test::ToHex(again.Data()), test::ToHex(Index(v, logo)));
  }
}

TEST_F(LessonIndex, TheTablesAfterTheScenesAndTheResourcesOutsideTheIndex) {
  const Bytes logo = EncodeJpeg(RgbaImage::Filled(8, 8, 1, 2, 3), 80);
  const Bytes bmp = Picture::FromImageAsBmp(RgbaImage::Filled(2, 2, 5, 5, 5)).FileBytes();
  B b;
  b.Text("lss33").Str("ID").Str("T").I32(2).Raw(Scene(33, "uno")).Raw(Scene(33, "dos"));
  b.I32(1).I32(4).Str("t\xE9rmino").Str("<b>def</b>");                                   // glossary
  b.I32(1).I32(6).U8(0).I32(static_cast<std::int64_t>(bmp.size())).Raw(bmp);              // image table
  b.U8(1).I32(static_cast<std::int64_t>(logo.size())).Raw(logo).U8(0);                    // logo, screen mode
  TLeccion lesson;
  lesson.AddScene().Name = "antes";  // reading replaces the scenes held
  auto image = NewResourceOfType(1);
  image->Number = 3;
  lesson.AddResource(std::move(image));
  MemoryStream s(b);
  // ReadIndex returns the number of scenes read. A result of 2 with "uno" first shows that "antes"
  // was dropped and not kept in front.
  ASSERT_EQ(lesson.ReadIndex(s), 2);
  EXPECT_TRUE(s.AtEnd());
  EXPECT_EQ(lesson.SceneAt(0)->Name, "uno");
  EXPECT_EQ(lesson.SceneAt(1)->Name, "dos");
  // Scenes made while reading must point back to the lesson that holds them.
  EXPECT_EQ(lesson.SceneAt(0)->Lesson(), &lesson);
  ASSERT_EQ(lesson.Glossary.EntryCount(), 1);
  EXPECT_EQ(lesson.Glossary.EntryAt(0).Term, "t\xE9rmino");
  ASSERT_EQ(lesson.Images.ImageCount(), 1);
  EXPECT_EQ(lesson.Images.ItemAt(0)->Picture.Format(), PictureFormat::Bmp);
  EXPECT_EQ(lesson.Logo.Width(), 8);
  EXPECT_EQ(lesson.Resources().size(), 1u) << "the resources are not part of the index";
  MemoryStream again;
  lesson.WriteIndex(again, 33);
  EXPECT_EQ(test::ToHex(again.Data()), test::ToHex(b)) << "nothing of the resources is written";
}

TEST_F(LessonIndex, HeaderErrors) {
  struct Case {
    std::string header;
    std::string message;
  };
  // The three letters are matched with their case, and the two characters after them must form a
  // number. Too high a version has two different messages, one for 34 and another for 99.
  const Case cases[] = {
      {"lsx33", kDownloadErrorMessage},
      {"LSS33", kDownloadErrorMessage},
      {"ls", kDownloadErrorMessage},
      {"", kDownloadErrorMessage},
      {"lss34", "No se puede visualizar el curso en este momento.\rContacte al administrador.\rCodigo de error: 0001"},
      {"lss99", kNewerVersionMessage},
      {"lssab", "'ab' no es un valor entero válido."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    TLeccion lesson;
    // A plausible body follows each header, so a failure comes from the header and not from an
    // empty stream. With "ls" or "" the reader runs on into the title's length bytes, which do not
    // match the expected letters.
    MemoryStream s(B().Text(c.header).Str("t").I32(0).I32(0).I32(0).U8(0).U8(0));
    // The message is compared as well as the type, which EXPECT_THROW alone would not do. FAIL
    // returns from the test, so the cases after an accepted header are not run.
    try {
      lesson.ReadIndex(s);
      FAIL() << "accepted";
    } catch (const LectorioError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  TLeccion lesson;
  MemoryStream ok(Index(33, EncodeJpeg(RgbaImage::Filled(2, 2, 0, 0, 0), 50)));
  EXPECT_NO_THROW(lesson.ReadIndex(ok)) << "33 is the newest version read";
}

TEST_F(LessonIndex, NoTaskRecordIsReadFromVersionSixteen) {
  for (int v : {15, 16}) {
    SCOPED_TRACE(v);
    B b;
    // Below version 30 there is no colour, so the zero after the time limit is the placement
    // count. Code 0 then creates an interactivity object, whereas 255 leaves the pointer null.
    b.Str("").U8(1).U8(1).Zeros(16).I32(3).F64(0).I32(0).U8(0);  // code 0
    if (v > 15) b.I32(1).I32(1);                                  // AdvanceAfterTime, NextEnabled
    TLeccion lesson;
    TEscena& scene = lesson.AddScene();
    MemoryStream s(b);
    scene.ReadFromStream(s, v);
    EXPECT_TRUE(s.AtEnd());
    ASSERT_NE(scene.Interactivity, nullptr);
    EXPECT_EQ(scene.Interactivity->TypeCode(), InteractivityCodes::None);
    MemoryStream record;
    scene.Interactivity->WriteToStream(record);
    // The record is written without a version and has both 32-bit flags in either case. A scene
    // read from version 15, which stored neither, therefore gives eight zero bytes.
    EXPECT_EQ(test::ToHex(record.Data()), v > 15 ? "01 00 00 00 01 00 00 00" : "00 00 00 00 00 00 00 00");
  }
}

TEST_F(LessonIndex, PlacementsAndTheirResourceReferences) {
  B b;
  b.Str("s").U8(1).U8(1).Zeros(16).I32(3).F64(0).I32(0xFFFFFF).I32(2);
  b.I32(10).I32(20).I32(300).I32(200).U8(1).I32(-5).U8(9).U8(1).Str("RID").I32(42);  // a picture
  // The -1 stands where the first placement has the length of its id. Neither an id nor a number
  // follows it, so both keep their empty values.
  b.I32(1).I32(2).I32(3).I32(4).U8(0).I32(0).U8(0).U8(8).I32(-1);                     // no resource
  // After the placements come no interactivity (255), error corner 0, then -1 for the layer, the
  // previous scene and the next one.
  b.U8(0xFF).U8(0).I32(-1).I32(-1).I32(-1);
  TLeccion lesson;
  TEscena& scene = lesson.AddScene();
  MemoryStream s(b);
  scene.ReadFromStream(s, 33);
  EXPECT_TRUE(s.AtEnd());
  ASSERT_EQ(scene.PlacementCount(), 2);
  const TRecursoEscena& a = *scene.PlacementAt(0);
  EXPECT_EQ(a.Left, 10);
  EXPECT_EQ(a.Height, 200);
  EXPECT_TRUE(a.Visible);
  EXPECT_EQ(a.ReservedValue, -5);
  EXPECT_EQ(a.ReservedFlag, 9);
  EXPECT_EQ(a.ResourceType, 1);
  EXPECT_EQ(a.ResourceId, "RID");
  EXPECT_EQ(a.ResourceNumber, 42);
  const TRecursoEscena& none = *scene.PlacementAt(1);
  EXPECT_FALSE(none.Visible);
  EXPECT_EQ(none.ResourceId, "");
  EXPECT_EQ(none.ResourceNumber, 0);
  // With two placements, 2 is the first index out of range; callers get null for it and for
  // negative ones.
  EXPECT_EQ(scene.PlacementAt(2), nullptr);
  EXPECT_EQ(scene.PlacementAt(-1), nullptr);
  MemoryStream again;
  // No version is passed, and the result must equal the version 33 bytes that were read.
  scene.WriteToStream(again);
  EXPECT_EQ(test::ToHex(again.Data()), test::ToHex(b));
}

TEST_F(LessonIndex, SceneAtTheEndOfTheStreamKeepsWhatItHad) {
  TLeccion lesson;
  TEscena& scene = lesson.AddScene();
  scene.Name = "antes";
  scene.MaxAttempts = 9;
  MemoryStream empty;
  scene.ReadFromStream(empty, 33);
  EXPECT_EQ(scene.Name, "antes");
  EXPECT_EQ(scene.MaxAttempts, 9);
}

TEST_F(LessonIndex, DamagedIndexesFailCleanly) {
  const Bytes whole = Index(33, EncodeJpeg(RgbaImage::Filled(4, 4, 9, 9, 9), 70));
  // Cutting starts at 5, just after "lss33", so the header is whole and the body is what fails.
  // The last cut removes only the screen mode byte, and even that must throw.
  for (std::size_t cut = 5; cut < whole.size(); ++cut) {
    TLeccion lesson;
    MemoryStream s(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_THROW(lesson.ReadIndex(s), LectorioError) << "cut at " << cut;
  }
  // a title longer than 16384 bytes
  TLeccion lesson;
  // All 16385 characters are present, so the error can come only from the limit and not from the
  // data running out.
  MemoryStream s(B().Text("lss33").Str("id").Str(std::string(16385, 'x')));
  try {
    lesson.ReadIndex(s);
    FAIL();
  } catch (const InvalidTextSizeError& e) {
    EXPECT_EQ(e.Message(), "Tamaño de texto inválido.");
  }
  // a scene count of two billion fails at the end of the data, without allocating for it
  TLeccion big;
  // A scene read at the end of a stream returns quietly, as the test above shows. The loop over
  // the count therefore cannot rely on the scene to stop it, and the index reader has to notice
  // the end itself.
  MemoryStream huge(B().Text("lss33").Str("id").Str("t").I32(0x7FFFFFFF).Raw(Scene(33)));
  EXPECT_THROW(big.ReadIndex(huge), LectorioError);
}

TEST_F(LessonIndex, SceneLinksResolveOnceAndNegativeMeansNone) {
  TLeccion lesson;
  for (int i = 0; i < 3; ++i) lesson.AddScene();
  TEscena& first = *lesson.SceneAt(0);
  first.NextIndex = 2;
  EXPECT_EQ(first.NextScene(), lesson.SceneAt(2));
  EXPECT_EQ(first.PreviousScene(), nullptr);
  first.NextIndex = 9;  // the link was looked up once and is kept
  EXPECT_EQ(first.NextScene(), lesson.SceneAt(2));
  // This scene has not been asked for its links yet, so index 9 is really looked up among the
  // three scenes.
  TEscena& second = *lesson.SceneAt(1);
  second.PreviousIndex = 9;
  EXPECT_EQ(second.PreviousScene(), nullptr) << "an index past the end gives none";
}

}  // namespace
}  // namespace lectorio::document
