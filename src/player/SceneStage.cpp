#include "player/SceneStage.h"

#include <cmath>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "base/Errors.h"
#include "base/FileNames.h"
#include "platform/AfterPaint.h"
#include "platform/ErrorLog.h"
#include "platform/PictureImages.h"
#include "platform/StoredText.h"
#include "platform/TempFiles.h"
#include "player/GlossaryWindows.h"
#include "player/PictureControl.h"
#include "player/SceneBuilder.h"
#include "richtext/QtRenderHost.h"
#include "richtext/QzHtmlLabel2.h"

namespace lectorio::player {

using namespace lectorio::document;

std::uint8_t ResourceKindOf(const TRecursoEscena& placement) {
  return placement.Resource ? placement.Resource->ResourceType() : 0;
}

QString ExpandPlaceholders(const QString& text, const TLeccion& lesson, int sceneIndex) {
  if (!text.contains(QLatin1String("[%"))) return text;
  QString out = text;
  out.replace(QStringLiteral("[%ESCENA%]"), QString::number(sceneIndex + 1));
  out.replace(QStringLiteral("[%ESCENAS%]"), QString::number(lesson.SceneCount()));
  out.replace(QStringLiteral("[%FECHA%]"), QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
  out.replace(QStringLiteral("[%NOMBRE_LECCION%]"), platform::FromStored(lesson.Title));
  return out;
}

namespace {

// The stored name of a resource whose content the scene writes to a media
// file of its own (video, Flash, sound); null for any other.
const std::string* MediaFileName(const TRecursoEscena& placement) {
  switch (ResourceKindOf(placement)) {
    case ResourceTypes::Video: return &static_cast<const TRecursoVideo*>(placement.Resource)->FileName;
    case ResourceTypes::Flash: return &static_cast<const TRecursoFlash*>(placement.Resource)->FileName;
    case ResourceTypes::Sonido: return &static_cast<const TRecursoSonido*>(placement.Resource)->FileName;
    default: return nullptr;
  }
}

bool IsText(std::uint8_t kind) { return kind == ResourceTypes::TextoLibre || kind == ResourceTypes::TextoSonido; }

// A new file of the scene written by `write`; empty, with the reason in the
// log, when it cannot be made or written. Nothing of the content goes to the
// log, only the file's name.
template <typename Write>
QString WrittenMediaFile(SceneStage& stage, const QString& extension, Write write) {
  QString file;
  try {
    file = stage.NewTempFile(extension);
    write(file);
    return file;
  } catch (const std::exception& e) {
    platform::LogCaught("a medium of the scene is left out", e);
  }
  return {};
}

}  // namespace

SceneStage::SceneStage(TLeccion& lesson, QWidget* parent) : QWidget(parent), lesson_(lesson) {}

SceneStage::~SceneStage() { RemoveLeftFiles(); }

// The scene area paints its colour itself rather than through an opaque
// background fill: when a new scene's controls are shown, the area and its
// controls are then drawn once together from the window, where an opaque
// area would be drawn with its controls and each control drawn again.
void SceneStage::paintEvent(QPaintEvent* e) { QPainter(this).fillRect(e->rect(), palette().window()); }

void SceneStage::BeginBuild(const TEscena& scene, int sceneIndex) {
  scene_ = &scene;
  sceneIndex_ = sceneIndex;
  QPalette pal = palette();
  pal.setColor(QPalette::Window, platform::ToQColor(scene.BackgroundColor));
  setPalette(pal);
  placed_.assign(static_cast<std::size_t>(scene.PlacementCount()), Placed{});
}

void SceneStage::BuildPlacement(int index) {
  const SceneBuilder::Built built = SceneBuilder(*this).Build(*scene_->PlacementAt(index));
  placed_[static_cast<std::size_t>(index)] = {built.control, built.soundPlayer};
}

void SceneStage::EndBuild() { DropWaiting(); }

void SceneStage::Start(bool voiceOn, bool textOn) {
  setUpdatesEnabled(false);
  for (int i = 0; scene_ && i < scene_->PlacementCount(); ++i) {
    QWidget* c = PlacementControl(i);
    if (!c) continue;
    const std::uint8_t kind = ResourceKindOf(*scene_->PlacementAt(i));
    if (kind == ResourceTypes::TextoLibre) c->show();
    else if (kind == ResourceTypes::TextoSonido) c->setVisible(textOn);
  }
  for (auto& m : media_) {
    if (m->MediaKind() == SceneMedia::Sound && !voiceOn) continue;
    m->Play();
  }
  setUpdatesEnabled(true);
}

void SceneStage::SetVoice(bool on) {
  for (int i = 0; scene_ && i < scene_->PlacementCount(); ++i) {
    if (ResourceKindOf(*scene_->PlacementAt(i)) != ResourceTypes::Sonido) continue;
    const Placed& placed = placed_[static_cast<std::size_t>(i)];
    if (!placed.control) continue;
    const int player = placed.soundPlayer;
    if (player < 0 || player >= static_cast<int>(media_.size())) continue;
    if (on) media_[static_cast<std::size_t>(player)]->Play();
    else media_[static_cast<std::size_t>(player)]->Stop();
  }
}

void SceneStage::ShowSpokenTexts(bool shown) {
  for (int i = 0; scene_ && i < scene_->PlacementCount(); ++i)
    if (ResourceKindOf(*scene_->PlacementAt(i)) == ResourceTypes::TextoSonido)
      if (QWidget* c = PlacementControl(i)) c->setVisible(shown);
}

void SceneStage::Clear(const TEscena* next) {
  for (auto& m : media_) m->Stop();
  media_.clear();
  // the next scene's pictures that this one shows already, as it shows them
  std::vector<const TRecursoEscena*> again;
  if (next)
    for (int i = 0; i < next->PlacementCount(); ++i) {
      const TRecursoEscena* p = next->PlacementAt(i);
      if (ResourceKindOf(*p) == ResourceTypes::Imagen) again.push_back(p);
    }
  for (std::size_t i = 0; i < placed_.size(); ++i) {
    QWidget* control = placed_[i].control.data();
    if (!control) continue;
    const TRecursoEscena* mine = scene_->PlacementAt(static_cast<int>(i));
    const QRect bounds = SceneBuilder::BoundsOf(*mine);
    const auto same = std::find_if(again.begin(), again.end(), [&](const TRecursoEscena* p) {
      return p->Resource == mine->Resource && SceneBuilder::BoundsOf(*p) == bounds && p->Visible == mine->Visible &&
             control->isVisibleTo(this) == mine->Visible && control->geometry() == bounds;
    });
    if (same != again.end()) {
      again.erase(same);
      waiting_.push_back({mine->Resource, bounds, PictureKey(mine->Visible), control});
      continue;
    }
    if (IsText(ResourceKindOf(*mine))) {
      control->hide();
      leftTexts_.push_back(control);
      continue;
    }
    if (auto* picture = dynamic_cast<PictureControl*>(control)) {
      KeepSparePicture(picture);
      continue;
    }
    delete control;
  }
  placed_.clear();
  // the scene's media files go once the next scene is on the screen (their
  // players were let go above); those still waiting go with the stage
  if (tempFiles_.empty()) return;
  leftFiles_.insert(leftFiles_.end(), tempFiles_.begin(), tempFiles_.end());
  tempFiles_.clear();
  platform::AfterNextPaint(window(), this, [this] { RemoveLeftFiles(); });
}

void SceneStage::RemoveLeftFiles() {
  for (const QString& file : leftFiles_) QFile::remove(file);
  leftFiles_.clear();
}

void SceneStage::DropLeftTexts() {
  for (QPointer<QWidget>& panel : leftTexts_) delete panel.data();
  leftTexts_.clear();
}

void SceneStage::PrepareAhead(const TEscena& next, int nextIndex) {
  const qreal ratio = devicePixelRatioF();
  std::int64_t textBytes = 0;
  for (int i = 0; i < next.PlacementCount(); ++i) {
    const TRecursoEscena& p = *next.PlacementAt(i);
    if (const std::string* media = MediaFileName(p)) {
      // written without letting events run, so nothing may change the scene
      // meanwhile; a large file would hold the window up: its build writes it
      if (p.Resource->ContentBytes().size() > kMediaAheadBytes) continue;
      const QString extension = QString::fromLatin1(TempFileExtension(*media, std::string()));
      const QString file = platform::MakeTempFileName(extension);
      try {
        p.Resource->SaveContentToFile(QFile::encodeName(file).toStdString());
        readyFiles_.push_back({p.Resource, extension, file});
      } catch (const std::exception& e) {
        // the build writes it again, and says why it cannot
        platform::LogCaught("writing a medium of the next scene ahead", e);
        QFile::remove(file);
      }
      continue;
    }
    const std::uint8_t kind = ResourceKindOf(p);
    if (kind == ResourceTypes::Imagen) {
      // decoded now, so that the build finds it in the cache
      try {
        pictures_.PixmapOf(static_cast<const TRecursoImagen*>(p.Resource)->Picture);
      } catch (const std::exception& e) {
        // the build meets the same fault and deals with it
        platform::LogCaught("decoding a picture of the next scene ahead", e);
      }
      continue;
    }
    if (!IsText(kind)) continue;
    const QRect bounds = SceneBuilder::BoundsOf(p);
    const std::int64_t pageBytes = 2 * 4 * static_cast<std::int64_t>(std::ceil(bounds.width() * ratio)) *
                                   static_cast<std::int64_t>(std::ceil(bounds.height() * ratio));
    if (textBytes + pageBytes > kTextsAheadBytes) continue;
    textBytes += pageBytes;
    const auto& text = *static_cast<const TRecursoVisualTexto*>(p.Resource);
    const QString markup = player::ExpandPlaceholders(platform::FromStored(text.Text), lesson_, nextIndex);
    auto* panel = SceneBuilder::MakeTextPanel(*this, p, text, markup);
    if (auto* label = panel->findChild<TQzHtmlLabel2*>()) label->LayOutAhead();
    waiting_.push_back({p.Resource, SceneBuilder::BoundsOf(p), markup, panel});
  }
}

void SceneStage::DropWaiting() {
  for (WaitingControl& waiting : waiting_) {
    if (auto* picture = dynamic_cast<PictureControl*>(waiting.control.data())) KeepSparePicture(picture);
    else delete waiting.control.data();
  }
  waiting_.clear();
  for (ReadyFile& ready : readyFiles_) QFile::remove(ready.file);
  readyFiles_.clear();
}

void SceneStage::KeepSparePicture(PictureControl* control) {
  if (spares_.size() >= kMostSparePictures) {
    delete control;
    return;
  }
  control->hide();
  // the picture goes: the picture cache alone decides which stay in memory
  control->SetPixmap(QPixmap());
  spares_.emplace_back(control);
}

PictureControl* SceneStage::TakeSparePicture() {
  while (!spares_.empty()) {
    QPointer<PictureControl> spare = spares_.back();
    spares_.pop_back();
    if (spare) return spare.data();
  }
  return nullptr;
}

QWidget* SceneStage::PlacementControl(int index) const {
  if (index < 0 || index >= static_cast<int>(placed_.size())) return nullptr;
  return placed_[static_cast<std::size_t>(index)].control.data();
}

QWidget* SceneStage::ScreenControl(const std::string& screenName) const {
  for (int i = 0; scene_ && i < scene_->PlacementCount(); ++i) {
    const TRecursoEscena& p = *scene_->PlacementAt(i);
    if (ResourceKindOf(p) != ResourceTypes::Pantalla) continue;
    if (static_cast<const TRecursoPantalla*>(p.Resource)->Name != screenName) continue;
    if (QWidget* control = PlacementControl(i)) return control;
  }
  return nullptr;
}

bool SceneStage::MediaShown() const {
  return std::all_of(media_.begin(), media_.end(), [](const auto& media) { return media->Shown(); });
}

int SceneStage::AddMedia(std::unique_ptr<SceneMedia> media) {
  media_.push_back(std::move(media));
  return static_cast<int>(media_.size() - 1);
}

QWidget* SceneStage::TakeWaiting(const TRecursoEscena& p, const QString& key) {
  for (auto waiting = waiting_.begin(); waiting != waiting_.end(); ++waiting) {
    if (waiting->resource != p.Resource || waiting->bounds != SceneBuilder::BoundsOf(p) || waiting->key != key) continue;
    QWidget* control = waiting->control.data();
    waiting_.erase(waiting);
    if (control) return control;
  }
  return nullptr;
}

QString SceneStage::ExpandPlaceholders(const QString& text) const {
  return player::ExpandPlaceholders(text, lesson_, sceneIndex_);
}

QString SceneStage::NewTempFile(const QString& extension) {
  const QString name = platform::MakeTempFileName(extension);
  tempFiles_.push_back(name);
  return name;
}

QString SceneStage::MediaFileOf(const TRecurso& resource, const std::string& storedFileName) {
  const QString extension = QString::fromLatin1(TempFileExtension(storedFileName, std::string()));
  for (auto ready = readyFiles_.begin(); ready != readyFiles_.end(); ++ready) {
    if (ready->resource != &resource || ready->extension != extension) continue;
    const QString file = ready->file;  // written while the last scene ran
    readyFiles_.erase(ready);
    tempFiles_.push_back(file);
    return file;
  }
  return WrittenMediaFile(*this, extension, [&resource](const QString& file) {
    resource.SaveContentToFile(QFile::encodeName(file).toStdString(), [] { QCoreApplication::processEvents(); });
  });
}

QString SceneStage::MediaFileOf(const Bytes& content, const QString& extension) {
  return WrittenMediaFile(*this, extension, [&content](const QString& file) {
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(reinterpret_cast<const char*>(content.data()), static_cast<qint64>(content.size())) !=
            static_cast<qint64>(content.size()) ||
        !out.flush())
      throw LectorioError("No se puede crear el archivo \"" + file.toStdString() + "\".",
                          out.errorString().toStdString());
  });
}

void SceneStage::ConnectLessonLabel(TQzHtmlLabel2& label) {
  label.SetOnLinkClicked([this](TMouseSender*, const std::string& href, bool& handled) {
    // A link names a glossary entry; it is never handed to the desktop,
    // found or not (a number is nothing to open). It is followed once the
    // label's own mouse handling has ended: the term window is modal, and
    // the scene (with the label) may change while it is open.
    handled = true;
    const QString target = platform::FromStored(href);
    QTimer::singleShot(0, this, [this, target] {
      if (OnLink) OnLink(target);
    });
  });
  ConnectLessonPictures(label, lesson_);
}

}  // namespace lectorio::player
