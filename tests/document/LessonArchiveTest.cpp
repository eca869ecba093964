// Whole lesson archives: every resource class and task kind written and read
// back, shared resources, flow boxes, Assign, the compact writer, and the
// failures of damaged archives.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/StreamPrimitives.h"
#include "base/ZipArchive.h"
#include "document/Lesson.h"
#include "interactivity/FilledRecords.h"
#include "interactivity/InteractivityKinds.h"
#include "interactivity/PointerKinds.h"
#include "screens/InteractiveScreen.h"
#include "screens/ScreenContentCodecImpl.h"
#include "support/TestSupport.h"

namespace lectorio::document {
namespace {

// Used for every archive written here; only the wrong password case opens one with something else.
const std::string kPassword = "clave";

// Gives a resource's stored form in memory, exact or compact, so that two resources can be
// compared byte for byte instead of field by field.
Bytes ResourceBytes(const TRecurso& r, bool compact = false) {
  MemoryStream s;
  if (compact) r.WriteCompact(s);
  else r.WriteExact(s);
  return s.TakeData();
}

// The index record alone, without the resources' contents, which lie in members of their own.
Bytes IndexBytes(const TLeccion& lesson) {
  MemoryStream s;
  lesson.WriteIndex(s);
  return s.TakeData();
}

// Builds a small screen with one zone whose picture starts as a bitmap. With asJpeg the pictures
// are stored as JPEG; without it they stay as given, which lets the tests see who converts them
// and when.
Bytes ScreenWithBackground(const Picture& background, bool asJpeg = false) {
  screens::ScreenDocument screen;
  screen.Width = 64;
  screen.Height = 48;
  screen.BackGround = background;
  auto zone = std::make_unique<screens::TEPZona>();
  zone->Left = 4;
  zone->Top = 4;
  zone->Width = 20;
  zone->Height = 10;
  zone->Option = "Archivo";
  zone->NormalPicture = Picture::FromImageAsBmp(RgbaImage::Filled(20, 10, 0, 0, 255));
  screen.Zones.push_back(std::move(zone));
  return screen.ToBytes(asJpeg);
}

class LessonArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    interactivity::InstallInteractivityKinds();
    screens::InstallScreenContentCodec();
  }

  // One resource of every class with values away from the defaults, a scene
  // per task kind, a resource placed on two scenes, a flow box to scene 3,
  // the glossary and image tables and a logo.
  static void Fill(TLeccion& lesson) {
    lesson.Title = "Lecci\xF3n completa";
    lesson.ScreenMode = 1;
    lesson.Logo = Picture::FromImageAsJpeg(RgbaImage::Filled(32, 16, 10, 20, 30), 80);
    // Numbers run from 100 in the order of the calls below: 100 is the JPEG image, 101 the bitmap,
    // 105 the free text, 108 the flow box and 109 the screen. Tests address resources by these
    // numbers, so a new one belongs at the end.
    std::int32_t number = 100;
    auto add = [&](std::unique_ptr<TRecurso> r) -> TRecurso& {
      r->Number = number++;
      r->Name = std::string("Recurso ") + r->ClassName();
      r->ReservedA = {1, 2, 3, 4};
      r->ReservedB = {5, 6, 7, 8};
      // Only visual resources have these fields; a sound, for instance, may skip them.
      if (auto* v = dynamic_cast<TRecursoVisual*>(r.get())) {
        v->OriginalWidth = 320;
        v->OriginalHeight = 240;
        v->ReservedC = -7;
        v->ReservedFlag2 = 9;
      }
      // Taken before the move, after which r is empty; the object itself stays where it is when
      // the lesson takes ownership.
      TRecurso& ref = *r;
      lesson.AddResource(std::move(r));
      return ref;
    };
    auto image = std::make_unique<TRecursoImagen>();
    image->Picture = Picture::FromImageAsJpeg(RgbaImage::Filled(20, 10, 200, 0, 0), 85);
    image->PictureFormat = 1;
    image->FileName = "foto.jpg";
    add(std::move(image));
    // The only image held as a bitmap, and so the one resource the compact writer is expected to
    // change. Its 9 by 7 size is checked after the conversion.
    auto bitmap = std::make_unique<TRecursoImagen>();
    bitmap->Picture = Picture::FromImageAsBmp(RgbaImage::Filled(9, 7, 0, 200, 0));
    bitmap->PictureFormat = 2;
    add(std::move(bitmap));
    auto video = std::make_unique<TRecursoVideo>();
    video->Content.Write(Bytes(3000, 0x11));
    video->FileName = "clip.mpg";
    video->MediaFlag = 1;
    video->MediaTime = 0.001;
    add(std::move(video));
    auto flash = std::make_unique<TRecursoFlash>();
    flash->Content.Write(Bytes{'F', 'W', 'S', 1});
    flash->FileName = "anim.swf";
    add(std::move(flash));
    auto sound = std::make_unique<TRecursoSonido>();
    sound->Content.Write(Bytes(500, 0x22));
    sound->FileName = "voz.mp3";
    add(std::move(sound));
    auto text = std::make_unique<TRecursoTextoLibre>();
    text->Text = "<p>Texto <b>libre</b></p>";
    text->Opacity = 80;
    text->BackColor = 0x00EEDD;
    text->BorderColor = 0x112233;
    text->BorderWidth = 2;
    add(std::move(text));
    auto spoken = std::make_unique<TRecursoTextoSonido>();
    spoken->Text = "Hablado";
    spoken->SoundFileName = "dicho.mp3";
    spoken->Sound.Write(Bytes(77, 0x33));
    add(std::move(spoken));
    auto hint = std::make_unique<TRecursoCuadroHint>();
    hint->HintText = "Pista";
    hint->LineColor = 0xFF00;
    add(std::move(hint));
    auto flow = std::make_unique<TRecursoCuadroFlujo>();
    // Stored as a scene index; opening the archive turns it into a pointer to that scene.
    flow->TargetSceneIndex = 3;
    flow->FlowValue = 12;
    add(std::move(flow));
    auto screen = std::make_unique<TRecursoPantalla>();
    // stored with JPEG pictures, as a screen read from a lesson always is
    screen->Content.Write(ScreenWithBackground(Picture::FromImageAsJpeg(RgbaImage::Filled(64, 48, 9, 9, 9), 90), true));
    add(std::move(screen));

    const auto& kinds = interactivity::AllKinds();
    // One scene per kind, with the scene index equal to the kind's index. The tests count on this:
    // 12 scenes in all, the click task at 2 and the list task at 4.
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      TEscena& scene = lesson.AddScene();
      scene.Name = std::string("Escena ") + kinds[k].name;
      scene.BackStop = k % 2 == 0;
      scene.MaxAttempts = static_cast<std::int32_t>(k);
      // Gives each scene its own colour: 0x010203 for the first, 0x020406 for the second, up to
      // 0x0C1824 for the twelfth, with no carry from one byte to the next.
      scene.BackgroundColor = 0x010203 * static_cast<TColor>(k + 1);
      // Scene 0 gets -1, meaning no scene before it; scene 2 gets 1.
      scene.PreviousIndex = static_cast<std::int32_t>(k) - 1;
      scene.Reserved2[7] = 0xAB;
      scene.Interactivity = kinds[k].filled();
      // two resources per scene, so every resource is placed at least twice
      for (int j = 0; j < 2; ++j) {
        // With ten resources, scene 0 places those at 0 and 5, scene 4 those at 4 and 9, and scene
        // 5 those at 5 and 0. The 24 placements cover every resource, and the screen, last in the
        // list, first appears on scene 4.
        const TRecurso& r = *lesson.Resources()[(k + j * 5) % lesson.Resources().size()];
        TRecursoEscena& p = scene.AddPlacement();
        p.Left = static_cast<std::int32_t>(k);
        p.Width = 100;
        p.Height = 50;
        // A placement stores type, identifier and number rather than a pointer; loading finds the
        // resource from these, so they must agree with the resource itself.
        p.ResourceType = r.ResourceType();
        p.ResourceId = r.Identifier;
        p.ResourceNumber = r.Number;
      }
    }
    lesson.Glossary.AddEntry(5, "T\xE9rmino", "<b>definici\xF3n</b>");
    // A duplicate number is kept, and a lookup by number must still return the first entry.
    lesson.Glossary.AddEntry(5, "Otro", "segundo con el mismo n\xFAmero");
    // The table is filled by position and numbered afterwards, 7 before 3, so number and position
    // cannot be mistaken for each other.
    auto* seven = lesson.Images.ItemAt(0);
    seven->Number = 7;
    seven->Picture = Picture::FromImageAsBmp(RgbaImage::Filled(3, 3, 1, 1, 1));
    auto* three = lesson.Images.ItemAt(1);
    three->Number = 3;
    three->Picture = Picture::FromImageAsJpeg(RgbaImage::Filled(5, 5, 1, 1, 1), 70);
  }

  test::ScratchDir dir_;
};

TEST_F(LessonArchive, EveryClassAndKindReadsBackEqual) {
  TLeccion original;
  Fill(original);
  const std::string path = (dir_ / "completa.LEC").string();
  original.WriteArchive(path, kPassword);

  TLeccion read;
  int scenesSeen = 0;
  // Progress is reported once per scene, in order from 0, always with the full count; the counter
  // afterwards proves that no scene was left out.
  read.OpenArchive(path, kPassword, [&](int scene, int count) {
    EXPECT_EQ(scene, scenesSeen++);
    EXPECT_EQ(count, 12);
  });
  EXPECT_EQ(scenesSeen, 12);
  EXPECT_EQ(read.Version, 33);
  EXPECT_EQ(read.Identifier, original.Identifier);
  EXPECT_EQ(test::ToHex(IndexBytes(read)), test::ToHex(IndexBytes(original)));
  ASSERT_EQ(read.Resources().size(), original.Resources().size());
  for (const auto& r : original.Resources()) {
    SCOPED_TRACE(r->ClassName());
    // Found by number, so the check does not depend on the two lists being in the same order.
    TRecurso* back = read.FindResourceByNumber(r->Number);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->ClassName(), r->ClassName());
    // The bytes cover every stored field, including the reserved ones that Fill sets away from
    // their defaults.
    EXPECT_EQ(ResourceBytes(*back), ResourceBytes(*r));
    EXPECT_EQ(back->Describe(), r->Describe());
  }
  const auto& kinds = interactivity::AllKinds();
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    SCOPED_TRACE(kinds[k].name);
    ASSERT_NE(read.SceneAt(static_cast<int>(k))->Interactivity, nullptr);
    // Each kind brings its own comparison, since the scene holds its task only through the base
    // class.
    EXPECT_TRUE(kinds[k].same(*read.SceneAt(static_cast<int>(k))->Interactivity,
                              *original.SceneAt(static_cast<int>(k))->Interactivity));
  }
  auto* image = dynamic_cast<TRecursoImagen*>(read.FindResourceByNumber(100));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Picture.Format(), PictureFormat::Jpeg);
  EXPECT_EQ(read.Images.FindByNumber(3)->Picture.Format(), PictureFormat::Jpeg);
  EXPECT_EQ(read.Glossary.FindByNumber(5)->Term, "T\xE9rmino") << "the first entry with the number";
  // Number 5 exists in the glossary only; the two tables are numbered separately.
  EXPECT_EQ(read.Images.FindByNumber(5), nullptr);
}

TEST_F(LessonArchive, PlacementsShareOneResourceAndFlowBoxesFindTheirScene) {
  TLeccion original;
  Fill(original);
  const std::string path = (dir_ / "l.LEC").string();
  original.WriteArchive(path, kPassword);
  TLeccion read;
  read.OpenArchive(path, kPassword);
  std::map<std::int32_t, TRecurso*> seen;
  int placements = 0;
  for (const auto& scene : read.Scenes())
    for (const auto& p : scene->Placements()) {
      ++placements;
      ASSERT_NE(p->Resource, nullptr);
      EXPECT_EQ(p->Resource->Number, p->ResourceNumber);
      // emplace leaves an existing entry alone, so the iterator leads to the object first seen for
      // this number, and a second object with the same number would fail the next check.
      auto [it, fresh] = seen.emplace(p->ResourceNumber, p->Resource);
      EXPECT_EQ(it->second, p->Resource) << "one object per number";
    }
  // More placements than resources means that some resource is really shared; otherwise the check
  // above could pass without testing anything.
  EXPECT_GT(placements, static_cast<int>(read.Resources().size()));
  // Scene 3 is the index Fill gave the flow box; it must now point to the scene object of the
  // lesson that was read.
  for (const auto& r : read.Resources())
    if (auto* flow = dynamic_cast<TRecursoCuadroFlujo*>(r.get())) EXPECT_EQ(flow->TargetScene, read.SceneAt(3));
}

TEST_F(LessonArchive, AssignMakesAWorkingCopyWithANewTaskOfTheSameClass) {
  TLeccion lesson;
  Fill(lesson);
  const TEscena& click = *lesson.SceneAt(2);  // the click task
  ASSERT_STREQ(click.Interactivity->ClassName(), "TClicInteractivity");
  TEscena working(&lesson);
  // The working scene first gets a task of another class, so the second Assign has to replace it
  // and not merely copy fields into it.
  working.Assign(*lesson.SceneAt(4));  // held a list task
  ASSERT_STREQ(working.Interactivity->ClassName(), "TListInteractivity");
  // The lesson was built in memory and never opened, so its placements have no resource pointers
  // yet. Without this step, both sides of the sharing check below would be null.
  for (auto& p : lesson.SceneAt(2)->Placements()) p->Resource = lesson.FindResourceByNumber(p->ResourceNumber);
  working.Assign(click);
  ASSERT_NE(working.Interactivity, nullptr);
  // The task is a separate object with equal content, so changes to the working copy do not reach
  // the lesson.
  EXPECT_NE(working.Interactivity.get(), click.Interactivity.get());
  EXPECT_TRUE(interactivity::SameRecord<interactivity::TClicInteractivity>(*working.Interactivity, *click.Interactivity));
  EXPECT_EQ(working.Name, click.Name);
  EXPECT_EQ(working.BackgroundColor, click.BackgroundColor);
  EXPECT_EQ(working.Reserved2, click.Reserved2);
  // Resolved through the lesson given to the constructor: the copied previous index of scene 2 is
  // 1.
  EXPECT_EQ(working.PreviousScene(), lesson.SceneAt(1));
  ASSERT_EQ(working.PlacementCount(), click.PlacementCount());
  for (int i = 0; i < click.PlacementCount(); ++i) {
    EXPECT_EQ(working.PlacementAt(i)->Resource, click.PlacementAt(i)->Resource) << "resources are shared";
    EXPECT_NE(working.PlacementAt(i)->Resource, nullptr);
    EXPECT_EQ(working.PlacementAt(i)->Left, click.PlacementAt(i)->Left);
    // The copy works through the shared pointer alone, so these fields keep their zero.
    EXPECT_EQ(working.PlacementAt(i)->ResourceNumber, 0) << "type, identifier and number are not copied";
  }
  // A scene with neither task nor placements must clear what the target held before, not leave it
  // in place.
  TEscena empty(&lesson);
  working.Assign(empty);
  EXPECT_EQ(working.Interactivity, nullptr);
  EXPECT_EQ(working.PlacementCount(), 0);
}

TEST_F(LessonArchive, CompactWriterReencodesBitmapsOnly) {
  TLeccion lesson;
  Fill(lesson);
  for (const auto& r : lesson.Resources()) {
    SCOPED_TRACE(r->ClassName());
    Bytes exact = ResourceBytes(*r), compact = ResourceBytes(*r, true);
    auto* image = dynamic_cast<TRecursoImagen*>(r.get());
    auto* screen = dynamic_cast<TRecursoPantalla*>(r.get());
    if (image && image->Picture.Format() == PictureFormat::Bmp) {
      EXPECT_NE(compact, exact);
      // Reading the compact record back shows that it is still a complete resource, now marked
      // with format 1 and holding a JPEG of the same width.
      MemoryStream s(compact);
      TRecursoImagen back;
      back.ReadFromStream(s, 33);
      EXPECT_EQ(back.PictureFormat, 1);
      EXPECT_EQ(back.Picture.Format(), PictureFormat::Jpeg);
      EXPECT_EQ(back.Picture.Width(), 9);
      EXPECT_EQ(image->Picture.Format(), PictureFormat::Bmp) << "the resource itself is left as it was";
    } else if (screen) {
      EXPECT_EQ(compact, exact) << "its pictures are JPEG already";
    } else {
      EXPECT_EQ(compact, exact);
    }
  }
}

TEST_F(LessonArchive, CompactScreenStoresItsBitmapsAsJpeg) {
  TRecursoPantalla screen;
  // Both the background and the zone's picture are stored as bitmaps here, unlike in Fill, so the
  // compact writer has something to convert.
  screen.Content.Write(ScreenWithBackground(Picture::FromImageAsBmp(RgbaImage::Filled(64, 48, 1, 2, 3))));
  // A copy of the bytes, to show that the conversion works on the way out and not in the resource.
  const Bytes before = screen.Content.Data();
  MemoryStream compact;
  screen.WriteCompact(compact);
  EXPECT_EQ(screen.Content.Data(), before) << "the resource's own content is left as it was";
  // Writing leaves the position at the end of the stream, and reading would find nothing there.
  compact.Rewind();
  TRecursoPantalla back;
  back.ReadFromStream(compact, 33);
  auto doc = screens::ScreenDocument::FromBytes(back.Content.Data());
  EXPECT_EQ(doc.BackGround.Format(), PictureFormat::Jpeg);
  EXPECT_EQ(doc.ZoneAt(0).NormalPicture.Format(), PictureFormat::Jpeg);
}

TEST_F(LessonArchive, ScreenWithABitmapBackgroundIsKeptAsJpegAtFullQuality) {
  const RgbaImage background = RgbaImage::Filled(64, 48, 30, 60, 90);
  TRecursoPantalla screen;
  screen.Content.Write(ScreenWithBackground(Picture::FromImageAsBmp(background)));
  MemoryStream record;
  screen.WriteExact(record);
  record.Rewind();
  // The quality is a global setting. It is checked before the read so that the check afterwards
  // proves it came back to 80 and was not simply different all along.
  ASSERT_EQ(JpegQuality, 80);
  TRecursoPantalla read;
  read.ReadFromStream(record, 33);
  EXPECT_EQ(JpegQuality, 80) << "restored after the re-encoding";
  auto doc = screens::ScreenDocument::FromBytes(read.Content.Data());
  EXPECT_EQ(doc.BackGround.Format(), PictureFormat::Jpeg);
  // Equal to an encoding at 100, so the read must not have used the global 80.
  EXPECT_EQ(doc.BackGround.FileBytes(), EncodeJpeg(background, 100));
  // Reading also draws the screen into a snapshot, as wide as the screen itself: 64.
  EXPECT_FALSE(read.Snapshot.Empty());
  EXPECT_EQ(read.Snapshot.Width(), 64);
}

TEST_F(LessonArchive, DamagedArchivesGiveClearErrors) {
  TLeccion original;
  Fill(original);
  const std::string good = (dir_ / "good.LEC").string();
  original.WriteArchive(good, kPassword);
  // Opened once and only read from; every variant is a new file built out of its members.
  ZipArchive source = ZipArchive::Open(good, kPassword);

  // rebuilds the archive with one member changed (or dropped when empty)
  auto variant = [&](const std::string& name, const std::string& member, std::function<Bytes(Bytes)> change) {
    std::string path = (dir_ / name).string();
    ZipWriter w(path, kPassword);
    for (const auto& m : source.Members()) {
      Bytes data = source.Extract(m.name);
      if (m.name == member) {
        data = change(std::move(data));
        if (data.empty()) continue;
      }
      w.Add(m.name, data);
    }
    // The archive has to be complete on disk before its path goes into the table.
    w.Commit();
    return path;
  };
  const std::string imageMember = ResourceMemberName(100);
  struct Case {
    std::string name;
    std::string path;
    std::string password;
    std::string message;  // empty: any message
  };
  // The table is built in full before any case runs. The truncated record is the free text, 105,
  // cut to half its length. The newer version writes the digits 34 into the index header, one
  // above the 33 written now, while the wrong header changes the byte before them; each has its
  // own message.
  const Case cases[] = {
      {"wrong password", good, "otra", ""},
      {"missing resource member", variant("m.LEC", imageMember, [](Bytes) { return Bytes(); }), kPassword, ""},
      {"missing index", variant("i.LEC", kLessonIndexMember, [](Bytes) { return Bytes(); }), kPassword, ""},
      {"truncated resource record", variant("t.LEC", ResourceMemberName(105), [](Bytes b) { b.resize(b.size() / 2); return b; }),
       kPassword, ReadPastEndError::kMessage},
      {"damaged picture", variant("p.LEC", imageMember, [](Bytes b) { for (std::size_t i = b.size() - 40; i < b.size() - 10; ++i) b[i] = 0; b.resize(b.size() - 80); return b; }),
       kPassword, ""},
      {"newer version", variant("v.LEC", kLessonIndexMember, [](Bytes b) { b[3] = '3'; b[4] = '4'; return b; }), kPassword,
       kNewerVersionMessage},
      {"wrong header", variant("h.LEC", kLessonIndexMember, [](Bytes b) { b[2] = 'x'; return b; }), kPassword,
       kDownloadErrorMessage},
      {"not an archive", [&] { std::string p = (dir_ / "n.LEC").string(); test::WriteFileBytes(p, Bytes(100, 7)); return p; }(),
       kPassword, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLeccion lesson;
    try {
      lesson.OpenArchive(c.path, c.password);
      // FAIL leaves the whole test, so the remaining cases do not run after an archive that
      // opened.
      FAIL() << "opened";
    } catch (const LectorioError& e) {
      EXPECT_FALSE(e.Message().empty());
      if (!c.message.empty()) EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST_F(LessonArchive, UnknownResourceTypeStopsTheLoading) {
  TLeccion original;
  Fill(original);
  original.SceneAt(1)->PlacementAt(0)->ResourceType = 10;
  // 999 belongs to no resource, so the loader cannot take one it has already read and has to
  // create one from the unknown type.
  original.SceneAt(1)->PlacementAt(0)->ResourceNumber = 999;
  const std::string path = (dir_ / "u.LEC").string();
  original.WriteArchive(path, kPassword);
  TLeccion lesson;
  try {
    lesson.OpenArchive(path, kPassword);
    FAIL() << "opened";
  } catch (const LectorioError& e) {
    // Error messages are UTF-8, unlike the Windows-1252 titles and terms of the lesson.
    EXPECT_EQ(e.Message(), "La lección contiene un recurso de tipo desconocido (10).");
  }
}

// Every other member is extracted ahead on a second handle; whichever
// extracts it, a missing member is reported as itself, and of two missing
// ones in a row (one for each handle) the first in load order.
TEST_F(LessonArchive, AMissingMemberIsReportedAsItselfWhoeverExtractsIt) {
  TLeccion original;
  Fill(original);
  const std::string path = (dir_ / "all.LEC").string();
  original.WriteArchive(path, kPassword);
  // Each number at its first placement, scene by scene: 100, 105, 101, 106 and so on, ending with
  // 104 and 109.
  std::vector<std::int32_t> loadOrder;
  for (int i = 0; i < original.SceneCount(); ++i)
    for (const auto& p : original.SceneAt(i)->Placements())
      if (p->ResourceNumber > 0 && std::find(loadOrder.begin(), loadOrder.end(), p->ResourceNumber) == loadOrder.end())
        loadOrder.push_back(p->ResourceNumber);
  ASSERT_GE(loadOrder.size(), 4u);
  ZipArchive source = ZipArchive::Open(path, kPassword);
  // Starting at every position makes both handles meet the missing member, whichever of them takes
  // the even places.
  for (std::size_t k = 0; k < loadOrder.size(); ++k) {
    for (std::size_t dropped : {std::size_t(1), std::size_t(2)}) {
      // The last position has no next one to drop. Ten resources therefore give ten archives with
      // one member missing and nine with two.
      if (k + dropped > loadOrder.size()) continue;
      const std::string first = ResourceMemberName(loadOrder[k]);
      SCOPED_TRACE(first + (dropped == 2 ? " and the next" : ""));
      const std::string broken = (dir_ / "missing.LEC").string();
      {
        // The inner block ends the writer's life before the file is opened, and the next round
        // writes the same name again.
        ZipWriter w(broken, kPassword);
        for (const auto& m : source.Members()) {
          bool drop = false;
          for (std::size_t j = k; j < k + dropped; ++j) drop = drop || m.name == ResourceMemberName(loadOrder[j]);
          if (!drop) w.Add(m.name, source.Extract(m.name));
        }
        w.Commit();
      }
      TLeccion lesson;
      try {
        lesson.OpenArchive(broken, kPassword);
        // Unlike FAIL, this records the failure and goes on with the other combinations.
        ADD_FAILURE() << "opened";
      } catch (const ArchiveError& e) {
        EXPECT_EQ(e.GetKind(), ArchiveError::Kind::MissingMember);
        // With two members gone, the message has to name the earlier one, even if the other handle
        // came upon its own first.
        EXPECT_NE(e.Message().find(first), std::string::npos) << e.Describe();
      }
    }
  }
  // and the whole archive reads as it was written
  TLeccion whole;
  // The control: the untouched archive opens, so the failures above come from the dropped members.
  whole.OpenArchive(path, kPassword);
  EXPECT_EQ(whole.Resources().size(), original.Resources().size());
}

TEST_F(LessonArchive, DamagedPictureIsReportedBeforeALaterMissingMember) {
  // pictures decode on other threads; the failure reported is still the first
  // one in load order
  TLeccion original;
  Fill(original);
  const std::string path = (dir_ / "d.LEC").string();
  original.WriteArchive(path, kPassword);
  ZipArchive source = ZipArchive::Open(path, kPassword);
  const std::string broken = (dir_ / "d2.LEC").string();
  {
    ZipWriter w(broken, kPassword);
    for (const auto& m : source.Members()) {
      Bytes data = source.Extract(m.name);
      // Resource 100 is the first placement of scene 0, so its failure is the first in load order.
      if (m.name == ResourceMemberName(100)) {
        // keep the header of the JPEG, damage its picture data
        for (std::size_t i = data.size() / 2; i < data.size() - 60; ++i) data[i] = 0xFF;
      }
      // The screen, 109, is first placed on scene 4. Its absence may be noticed sooner than the
      // slow decoding fails, which is just the case under test.
      if (m.name == ResourceMemberName(109)) continue;  // the screen, placed later
      w.Add(m.name, data);
    }
    w.Commit();
  }
  TLeccion lesson;
  try {
    lesson.OpenArchive(broken, kPassword);
    FAIL() << "opened";
  } catch (const PictureError&) {
    // The clauses are tried in order: the picture's failure ends here, and a missing member falls
    // through to the general one below.
    SUCCEED();
  } catch (const LectorioError& e) {
    FAIL() << "reported the later failure: " << e.Describe();
  }
}

}  // namespace
}  // namespace lectorio::document
