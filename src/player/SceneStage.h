#pragma once
// The scene area of the lesson window and what a scene's build makes on it:
// the controls of the placements, the scene's players and their temporary
// media files, the decoded pictures kept across scenes, and what is made
// ahead for the scene expected next. The window drives it (build, start,
// tear down, make ahead, voice and texts); what the learner does on its
// controls leaves it through the callbacks below.
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/MemoryStream.h"
#include "document/Lesson.h"
#include "player/PictureCache.h"
#include "player/SceneMedia.h"

namespace lectorio {
class TQzHtmlLabel2;
}

namespace lectorio::player {

class PictureControl;

// The kind of resource a placement shows (document::ResourceTypes), 0 for a
// placement without one.
std::uint8_t ResourceKindOf(const document::TRecursoEscena& placement);

// Text with "[%ESCENA%]", "[%ESCENAS%]", "[%FECHA%]" and "[%NOMBRE_LECCION%]"
// filled in for the scene at sceneIndex.
QString ExpandPlaceholders(const QString& text, const document::TLeccion& lesson, int sceneIndex);

class SceneStage : public QWidget {
 public:
  SceneStage(document::TLeccion& lesson, QWidget* parent);
  ~SceneStage() override;

  // A flow box was clicked: the scene it leads to.
  std::function<void(int targetSceneIndex)> OnFlowBox;
  // The learner chose an option on an interactive screen of the scene.
  std::function<void(const std::string& screenName, const std::string& option)> OnScreenOption;
  // A link of a lesson text was clicked (after the label's own mouse
  // handling has ended): its target, the number of a glossary entry.
  std::function<void(const QString& href)> OnLink;

  // How long a scene runs before the texts, pictures and media files of the
  // scene expected next are made ahead, in milliseconds.
  static constexpr int kAheadDelay = 50;
  // Media files larger than this are written by the build, letting events
  // run, rather than ahead.
  static constexpr std::size_t kMediaAheadBytes = std::size_t(4) << 20;
  // The texts laid out ahead hold their pages (each with a masked copy) at
  // the screen's pixel ratio, its square times the memory of a page at
  // ratio 1: beyond this many bytes of pages the build lays the rest out.
  static constexpr std::int64_t kTextsAheadBytes = std::int64_t(48) << 20;

  // The build of a scene: its background colour and one slot per
  // placement, then the placements one by one (the window puts the task's
  // controls between them), then the end, which drops what waited for the
  // build and was not taken.
  void BeginBuild(const document::TEscena& scene, int sceneIndex);
  void BuildPlacement(int index);
  void EndBuild();
  // The scene starts: its free texts show, its spoken texts as `textOn`
  // says, its players play (sounds only with `voiceOn`).
  void Start(bool voiceOn, bool textOn);
  // Sound resources follow the voice at once; a spoken text's audio waits
  // for the next scene.
  void SetVoice(bool on);
  void ShowSpokenTexts(bool shown);
  // Tears the built scene down: players stopped, controls and media files
  // gone. Given the scene that comes next, a picture that it places again,
  // the same resource at the same bounds and visibility, keeps its control
  // for that scene's build. Text panels are hidden and go later
  // (DropLeftTexts): the scene after them is drawn first.
  void Clear(const document::TEscena* next);
  void DropLeftTexts();
  // Makes ahead what the build of `next` (at `nextIndex`) takes: its media
  // files, its pictures decoded, its text panels laid out and drawn.
  void PrepareAhead(const document::TEscena& next, int nextIndex);
  // Deletes the waiting controls and removes the files written ahead.
  void DropWaiting();

  // What the build made.
  QWidget* PlacementControl(int index) const;
  // The control of the scene's interactive screen of that name, or null.
  QWidget* ScreenControl(const std::string& screenName) const;
  const std::vector<std::unique_ptr<SceneMedia>>& Media() const { return media_; }
  // Whether the scene's movies are on the screen, or never will be.
  bool MediaShown() const;
  // How many pictures have been decoded so far.
  int PictureDecodes() const { return pictures_.Decodes(); }
  void SetMediaFactory(MediaFactory factory) { mediaFactory_ = std::move(factory); }

  // A name for a media file of this scene; the file is removed when the
  // scene is torn down.
  QString NewTempFile(const QString& extension);

  // What the builder builds with.
  PictureCache& Pictures() { return pictures_; }
  const MediaFactory& ReplacedMedia() const { return mediaFactory_; }
  // A player of the scene; its index among the scene's players.
  int AddMedia(std::unique_ptr<SceneMedia> media);
  // A picture control the last scenes no longer show, to be shown again with
  // another picture, or null. Making a control and letting it go cost more
  // than the picture's drawing.
  PictureControl* TakeSparePicture();
  // A waiting control for the placement, or null.
  QWidget* TakeWaiting(const document::TRecursoEscena& placement, const QString& key);
  static QString PictureKey(bool visible) { return visible ? QStringLiteral("shown") : QStringLiteral("hidden"); }
  // The text with its placeholders filled in for the scene being built.
  QString ExpandPlaceholders(const QString& text) const;
  // A media resource's content written to a new temporary file with the
  // extension of its stored file name; the file's name. Empty when no file
  // could be made or written (no temporary folder, a full disk): the failure
  // is logged and the scene goes on without that medium.
  QString MediaFileOf(const document::TRecurso& resource, const std::string& storedFileName);
  // As MediaFileOf for bytes of the scene's own (a spoken text's sound).
  QString MediaFileOf(const Bytes& content, const QString& extension);
  // Gives a text label of the lesson its link and picture handlers.
  void ConnectLessonLabel(TQzHtmlLabel2& label);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void RemoveLeftFiles();
  void KeepSparePicture(PictureControl* control);
  document::TLeccion& lesson_;
  const document::TEscena* scene_ = nullptr;  // the scene built
  int sceneIndex_ = 0;
  // A placement's control, and for a sound resource the index of its player
  // (-1 for none).
  struct Placed {
    QPointer<QWidget> control;
    int soundPlayer = -1;
  };
  std::vector<Placed> placed_;
  std::vector<std::unique_ptr<SceneMedia>> media_;
  std::vector<QString> tempFiles_;
  std::vector<QString> leftFiles_;  // the last scenes' files, removed once the next one is painted
  // Picture controls the last scenes let go, hidden, for the next pictures.
  static constexpr std::size_t kMostSparePictures = 32;
  std::vector<QPointer<PictureControl>> spares_;
  MediaFactory mediaFactory_;
  // The picture resources' pixmaps: 64 MB hold some twenty full screens of
  // 1024 x 768.
  PictureCache pictures_{std::int64_t(64) << 20};
  // Controls made before the build that places them: the last scene's
  // pictures that the next scene places again as they are (Clear), and the
  // text panels of the scene expected next, laid out and drawn on their
  // pages but not shown (PrepareAhead). A build takes those of its
  // placements' resource, bounds and key (a picture's visibility, a text's
  // filled-in markup); the rest are deleted when it ends.
  struct WaitingControl {
    const document::TRecurso* resource;
    QRect bounds;
    QString key;
    QPointer<QWidget> control;
  };
  std::vector<WaitingControl> waiting_;
  // Media files of the scene expected next, written meanwhile as its build
  // would write them; a file its build takes becomes one of that scene's
  // temporary files, the others are removed when the build ends.
  struct ReadyFile {
    const document::TRecurso* resource;
    QString extension;
    QString file;
  };
  std::vector<ReadyFile> readyFiles_;
  // The last scene's text panels, hidden, deleted while the scene after it
  // runs (or when the scene changes again first).
  std::vector<QPointer<QWidget>> leftTexts_;
};

}  // namespace lectorio::player
