// The lesson window when the machine fails it: a temporary folder that
// cannot be made and a disk that is full while a scene is built, and the
// lesson's archive gone or damaged while the window is open. The scene is
// built without what could not be written (a black video panel, an empty
// movie panel, silence) and the lesson goes on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>

#include "LessonWindowFixture.h"
#include "base/ZipArchive.h"
#include "platform/TempFiles.h"
#include "support/TestSupport.h"

namespace lectorio::player {
namespace {

namespace fs = std::filesystem;

// The system's temporary path names a folder that cannot exist (below a
// plain file), so the process's own folder cannot be made.
class NoTemporaryFolder {
 public:
  explicit NoTemporaryFolder(const fs::path& scratch) {
    test::WriteFileText(scratch / "archivo", "no es una carpeta");
    platform::RemoveTempFolder();
    env_.Set("TMPDIR", (scratch / "archivo" / "tmp").string());
  }
  ~NoTemporaryFolder() {
    platform::RemoveTempFolder();  // the next file makes a folder where it can
  }

 private:
  test::EnvironmentScope env_;
};

// Every write past a few bytes fails as on a full disk (EFBIG, with the
// signal that would end the process ignored).
class FullDisk {
 public:
  FullDisk() {
    previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit tiny = previous_;
    tiny.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &tiny);
  }
  ~FullDisk() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousSignal_);
  }

 private:
  rlimit previous_{};
  void (*previousSignal_)(int) = nullptr;
};

struct Fault {
  const char* name;
  std::function<std::shared_ptr<void>(const fs::path& scratch)> begin;
};

class SceneWithoutTemporaryFiles : public LessonWindow, public ::testing::WithParamInterface<Fault> {
 protected:
  // Scene 0: a free text, a video, a sound, a spoken text and a movie, with
  // a click task; scene 1: a free text.
  void BuildLesson() {
    auto& text = AddResource<TRecursoTextoLibre>();
    text.Text = "Texto de la escena";
    auto& video = AddResource<TRecursoVideo>();
    video.FileName = "C:\\Cursos\\clip.mp4";
    video.Content.Write(Bytes(4000, 1));
    auto& sound = AddResource<TRecursoSonido>();
    sound.FileName = "voz.mp3";
    sound.Content.Write(Bytes(4000, 2));
    auto& spoken = AddResource<TRecursoTextoSonido>();
    spoken.Text = "dicho";
    spoken.Sound.Write(Bytes(4000, 3));
    auto& flash = AddResource<TRecursoFlash>();
    flash.FileName = "pelicula.swf";
    flash.Content.Write(Bytes(4000, 4));
    TEscena& s0 = AddScene(true);
    Place(s0, text, QRect(10, 10, 200, 40));
    Place(s0, video, QRect(10, 60, 160, 120));
    Place(s0, sound, QRect(0, 0, 0, 0));
    Place(s0, spoken, QRect(200, 10, 200, 40));
    Place(s0, flash, QRect(200, 60, 160, 120));
    s0.InteractivityLayer = 5;
    TEscena& s1 = AddScene();
    Place(s1, text);
  }

  test::ScratchDir scratch_;
};

TEST_P(SceneWithoutTemporaryFiles, TheSceneIsBuiltWithoutItsMediaAndTheLessonGoesOn) {
  BuildLesson();
  {
    const auto fault = GetParam().begin(scratch_.Path());
    Open();
    EXPECT_TRUE(media_.empty()) << "a player was given a file that could not be written";
    // everything else of the scene is there, and the scene has started
    EXPECT_EQ(viewer_->StartedScenes(), 1);
    EXPECT_TRUE(viewer_->SceneRunning());
    EXPECT_TRUE(viewer_->PlacementControl(0)->isVisible()) << "the text is shown";
    EXPECT_TRUE(viewer_->PlacementControl(3)->isVisible()) << "the spoken text is shown, silent";
    QWidget* video = viewer_->PlacementControl(1);
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(video->isVisible());
    EXPECT_EQ(video->grab().toImage().pixelColor(80, 60), QColor(Qt::black)) << "the video's panel stays black";
    ASSERT_NE(viewer_->PlacementControl(4), nullptr) << "the movie's panel stays, empty";
    EXPECT_NE(viewer_->InteractivityControl(0), nullptr) << "the task is built";
    EXPECT_FALSE(viewer_->btSiguiente->isEnabled()) << "Siguiente waits for the task";
    EXPECT_TRUE(viewer_->btSalir->isEnabled());
    // the voice switch finds no player for the sound, and harms nothing
    viewer_->btAudio->click();
    viewer_->btAudio->click();
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('|').toStdString();
    viewer_->btSiguienteClick();
    Pump();
    EXPECT_EQ(viewer_->fSceneIndex, 1);
    EXPECT_EQ(viewer_->StartedScenes(), 2);
  }
  // once the machine is well again the same scene has all its players
  viewer_->btInicioClick();
  Pump();
  ASSERT_EQ(media_.size(), 4u);
  for (WatchedMedia* m : media_) EXPECT_EQ(QFileInfo(m->File()).size(), 4000) << m->File().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    LessonWindow, SceneWithoutTemporaryFiles,
    ::testing::Values(Fault{"NoTemporaryFolder",
                            [](const fs::path& scratch) { return std::make_shared<NoTemporaryFolder>(scratch); }},
                      Fault{"FullDisk", [](const fs::path&) { return std::make_shared<FullDisk>(); }}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

// The lesson is read whole when it opens: what happens to its archive
// afterwards changes nothing while the window is open.
struct ArchiveFate {
  const char* name;
  std::function<void(const fs::path& archive)> befall;
};

class ArchiveGoneWhileOpen : public LessonWindow, public ::testing::WithParamInterface<ArchiveFate> {
 protected:
  test::ScratchDir scratch_;
};

TEST_P(ArchiveGoneWhileOpen, EveryScenePlaysFromWhatWasRead) {
  const Bytes videoBytes(3000, 9);
  {
    TLeccion stored;
    auto picture = std::make_unique<TRecursoImagen>();
    picture->Number = 1;
    picture->Picture = Picture::FromImageAsBmp(RgbaImage::Filled(8, 8, 255, 0, 0));
    picture->PictureFormat = TRecursoImagen::FormatByteOf(picture->Picture);
    auto video = std::make_unique<TRecursoVideo>();
    video->Number = 2;
    video->FileName = "clip.mp4";
    video->Content.Write(videoBytes);
    auto text = std::make_unique<TRecursoTextoLibre>();
    text->Number = 3;
    text->Text = "Fin";
    TEscena& s0 = stored.AddScene();
    Place(s0, *picture);
    TEscena& s1 = stored.AddScene();
    Place(s1, *picture);
    Place(s1, *video, QRect(10, 100, 160, 120));
    TEscena& s2 = stored.AddScene();
    Place(s2, *text);
    stored.AddResource(std::move(picture));
    stored.AddResource(std::move(video));
    stored.AddResource(std::move(text));
    stored.WriteArchive((scratch_ / "Leccion.LEC").string(), "clave");
  }
  lesson_.OpenArchive((scratch_ / "Leccion.LEC").string(), "clave");
  Open();
  ASSERT_EQ(viewer_->fSceneIndex, 0);
  GetParam().befall(scratch_ / "Leccion.LEC");

  viewer_->btSiguienteClick();
  Pump();
  EXPECT_EQ(viewer_->fSceneIndex, 1);
  EXPECT_EQ(viewer_->StartedScenes(), 2);
  ASSERT_NE(viewer_->PlacementControl(0), nullptr);
  EXPECT_EQ(viewer_->PlacementControl(0)->grab().toImage().pixelColor(50, 25), QColor(255, 0, 0));
  ASSERT_EQ(media_.size(), 1u);
  EXPECT_TRUE(test::ReadFileBytes(media_[0]->File().toStdString()) == videoBytes);
  viewer_->btSiguienteClick();
  Pump();
  EXPECT_EQ(viewer_->fSceneIndex, 2);
  EXPECT_TRUE(viewer_->PlacementControl(0)->isVisible());
  viewer_->btInicioClick();
  Pump();
  EXPECT_EQ(viewer_->fSceneIndex, 0);
  EXPECT_EQ(viewer_->StartedScenes(), 4);
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    LessonWindow, ArchiveGoneWhileOpen,
    ::testing::Values(ArchiveFate{"Deleted", [](const fs::path& a) { fs::remove(a); }},
                      ArchiveFate{"Truncated", [](const fs::path& a) { fs::resize_file(a, 100); }},
                      ArchiveFate{"Overwritten", [](const fs::path& a) { test::WriteFileText(a, "no es un zip"); }}),
    [](const ::testing::TestParamInfo<ArchiveFate>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lectorio::player
