#include "player/SceneBuilder.h"

#include <QFile>
#include <QPainter>
#include <QPointer>

#include "base/Errors.h"
#include "base/Text1252.h"
#include "platform/AfterPaint.h"
#include "platform/AnimationPlayer.h"
#include "platform/MediaPlayer.h"
#include "platform/PictureImages.h"
#include "platform/StoredText.h"
#include "player/Clickable.h"
#include "player/PictureControl.h"
#include "player/SceneStage.h"
#include "richtext/QtRenderHost.h"
#include "richtext/QzHtmlLabel2.h"
#include "screens/InteractiveForm.h"
#include "screens/TexturePanel.h"

namespace lectorio::player {

using namespace lectorio::document;
using platform::FromStored;

namespace {

// A transparent area with a tooltip, underlined by a dotted line.
class HintBox : public QWidget {
 public:
  HintBox(QColor line, QWidget* parent) : QWidget(parent), line_(line) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QPen pen(line_, 1, Qt::DotLine);
    p.setPen(pen);
    p.drawLine(0, height() - 1, width(), height() - 1);
    p.drawLine(0, height() - 2, width(), height() - 2);
  }

 private:
  QColor line_;
};

// The scene's players on the platform's media and animation players.
template <typename Player>
class PlayerMedia : public SceneMedia {
 public:
  PlayerMedia(Kind kind, std::unique_ptr<Player> player) : kind_(kind), player_(std::move(player)) {}
  Kind MediaKind() const override { return kind_; }
  void Play() override {
    player_->Play();
    playing_ = true;
  }
  void Stop() override {
    player_->Stop();
    playing_ = false;
  }
  bool Playing() const override { return playing_; }
  bool Shown() const override {
    return player_->Shown();
  }

 private:
  Kind kind_;
  std::unique_ptr<Player> player_;
  bool playing_ = false;
};

// A video panel's or a sound's player, set as a scene's media are.
std::unique_ptr<SceneMedia> PlatformMedia(SceneMedia::Kind kind, const QString& file, QWidget* panel) {
  auto player = platform::CreateMediaPlayer(panel);
  player->SetStretchToFit(true);
  player->SetUiMode(QStringLiteral("none"));
  player->SetEnableContextMenu(false);
  player->SetAutoStart(false);
  player->SetURL(file);
  return std::make_unique<PlayerMedia<platform::MediaPlayer>>(kind, std::move(player));
}

// A Flash panel's player: set, stopped, scaled, then played.
std::unique_ptr<SceneMedia> PlatformAnimation(const QString& file, QWidget* panel, bool noScale) {
  auto player = platform::CreateAnimationPlayer(panel);
  player->SetMenu(false);
  player->SetMovie(file);
  player->Stop();
  if (noScale) {
    player->SetScale(QStringLiteral("noScale"));
    player->SetQuality(1);
  }
  auto media = std::make_unique<PlayerMedia<platform::AnimationPlayer>>(SceneMedia::Animation, std::move(player));
  media->Play();
  return media;
}

// A video's or a sound's player made once the window has painted the new
// scene: opening a file and setting up its decoders takes the media threads
// a few milliseconds, which on two cores the scene's painting would wait
// behind. Until then the video's panel is black, as the player's own picture
// is before its first frame, and what the scene asks of the player (play,
// stop) is kept for it. A window that does not paint (hidden, or nothing
// changed) does not hold the player up for longer than a moment.
class LateMedia : public SceneMedia {
 public:
  LateMedia(Kind kind, QString file, QWidget* panel, QWidget* stage)
      : kind_(kind), file_(std::move(file)), panel_(panel), guard_(std::make_unique<QObject>()) {
    platform::AfterNextPaint(stage->window(), guard_.get(), [this] { Make(); });
  }
  Kind MediaKind() const override { return kind_; }
  void Play() override {
    playing_ = true;
    if (made_) made_->Play();
  }
  void Stop() override {
    playing_ = false;
    if (made_) made_->Stop();
  }
  bool Playing() const override { return playing_; }
  bool Shown() const override { return made_ ? made_->Shown() : kind_ == Sound; }

 private:
  void Make() {
    if (kind_ != Sound && !panel_) return;
    made_ = PlatformMedia(kind_, file_, panel_.data());
    if (playing_) made_->Play();
  }

  Kind kind_;
  QString file_;
  QPointer<QWidget> panel_;
  bool playing_ = false;
  std::unique_ptr<SceneMedia> made_;
  std::unique_ptr<QObject> guard_;  // what waits for the paint goes with it
};

}  // namespace

const std::map<std::uint8_t, SceneBuilder::Make>& SceneBuilder::Table() {
  static const std::map<std::uint8_t, Make> table = {
      {ResourceTypes::Imagen, &SceneBuilder::Image},      {ResourceTypes::Pantalla, &SceneBuilder::Screen},
      {ResourceTypes::Flash, &SceneBuilder::Flash},       {ResourceTypes::Video, &SceneBuilder::Video},
      {ResourceTypes::TextoLibre, &SceneBuilder::Text},   {ResourceTypes::TextoSonido, &SceneBuilder::Text},
      {ResourceTypes::Sonido, &SceneBuilder::Sound},      {ResourceTypes::CuadroHint, &SceneBuilder::Hint},
      {ResourceTypes::CuadroFlujo, &SceneBuilder::Flow},
  };
  return table;
}

SceneBuilder::Built SceneBuilder::Build(const TRecursoEscena& p) {
  if (!p.Resource) return {};
  const auto it = Table().find(p.Resource->ResourceType());
  if (it == Table().end()) return {};
  soundPlayer_ = -1;
  QWidget* control = (this->*(it->second))(p, *p.Resource);
  if (control) control->raise();
  return {control, soundPlayer_};
}

int SceneBuilder::AddPlayer(SceneMedia::Kind kind, const QString& file, QWidget* panel, bool noScale) {
  const MediaFactory& replaced = stage_.ReplacedMedia();
  if (replaced) return stage_.AddMedia(replaced(kind, file, panel));
  if (kind == SceneMedia::Animation) return stage_.AddMedia(PlatformAnimation(file, panel, noScale));
  return stage_.AddMedia(std::make_unique<LateMedia>(kind, file, panel, &stage_));
}

QRect SceneBuilder::BoundsOf(const TRecursoEscena& p) { return QRect(p.Left, p.Top, p.Width, p.Height); }

// Images and screens follow the placement's visibility.
QWidget* SceneBuilder::Image(const TRecursoEscena& p, TRecurso& r) {
  if (QWidget* kept = stage_.TakeWaiting(p, SceneStage::PictureKey(p.Visible))) return kept;  // the last scene's, as it is
  QPixmap pixmap = stage_.Pictures().PixmapOf(static_cast<TRecursoImagen&>(r).Picture);
  PictureControl* control = stage_.TakeSparePicture();
  if (control) control->SetPixmap(std::move(pixmap));
  else control = new PictureControl(std::move(pixmap), &stage_);
  control->setGeometry(BoundsOf(p));
  control->setVisible(p.Visible);
  return control;
}

QWidget* SceneBuilder::Screen(const TRecursoEscena& p, TRecurso& r) {
  // The screen takes its size from its stream; its popups lie on the scene
  // area, so its place is set before it loads.
  auto& resource = static_cast<TRecursoPantalla&>(r);
  auto* screen = new screens::TInteractiveForm(&stage_);
  screen->ScreenName = resource.Name;
  screen->setObjectName(FromStored(resource.Name));
  screen->move(p.Left, p.Top);
  screen->setVisible(p.Visible);
  SceneStage* stage = &stage_;
  screen->OnItemClick = [stage](screens::TInteractiveForm& s, const std::string& option) {
    if (stage->OnScreenOption) stage->OnScreenOption(s.ScreenName, option);
  };
  screen->LoadScreen(resource.ContentBytes());
  screen->SetActive(true);
  return screen;
}

QWidget* SceneBuilder::Flash(const TRecursoEscena& p, TRecurso& r) {
  auto& flash = static_cast<TRecursoFlash&>(r);
  auto* control = new QWidget(&stage_);
  control->setGeometry(BoundsOf(p).adjusted(0, 0, -1, -1));
  // a movie that cannot be written leaves its panel empty
  const QString file = stage_.MediaFileOf(flash, flash.FileName);
  if (!file.isEmpty()) {
    const bool noScale = flash.OriginalWidth != p.Width || flash.OriginalHeight != p.Height;
    AddPlayer(SceneMedia::Animation, file, control, noScale);
  }
  control->show();
  return control;
}

QWidget* SceneBuilder::Video(const TRecursoEscena& p, TRecurso& r) {
  auto& video = static_cast<TRecursoVideo&>(r);
  auto* control = new QWidget(&stage_);
  control->setAutoFillBackground(true);
  QPalette black = control->palette();
  black.setColor(QPalette::Window, Qt::black);
  control->setPalette(black);
  // a video that cannot be written stays a black panel
  const QString file = stage_.MediaFileOf(video, video.FileName);
  if (!file.isEmpty()) AddPlayer(SceneMedia::Video, file, control);
  control->setGeometry(BoundsOf(p));
  control->show();
  return control;
}

// Texts show when the scene starts.
QWidget* SceneBuilder::MakeTextPanel(SceneStage& stage, const TRecursoEscena& p, const TRecursoVisualTexto& text,
                                     const QString& markup) {
  auto* panel = new screens::TEZTexturePanel(&stage);
  panel->hide();
  panel->AlphaBlendColor = platform::ToQColor(text.BackColor);
  panel->AlphaBlend = screens::AlphaOfOpacity(text.Opacity);
  auto* label = new TQzHtmlLabel2(panel);
  label->setObjectName(QStringLiteral("etiquetaTexto"));
  label->setGeometry(0, 0, p.Width, p.Height);
  label->SetAutoHeight(false);
  label->SetTransparent(true);
  label->SetBorderWidth(text.BorderWidth);
  label->SetBorderColor(text.BorderColor);
  label->SetHtml(Utf8ToWin1252(markup.toStdString()));
  stage.ConnectLessonLabel(*label);
  panel->setGeometry(BoundsOf(p));
  return panel;
}

QWidget* SceneBuilder::Text(const TRecursoEscena& p, TRecurso& r) {
  auto& text = static_cast<TRecursoVisualTexto&>(r);
  const QString markup = stage_.ExpandPlaceholders(FromStored(text.Text));
  // made ahead while the last scene ran, or now
  QWidget* panel = stage_.TakeWaiting(p, markup);
  if (!panel) panel = MakeTextPanel(stage_, p, text, markup);
  if (r.ResourceType() != ResourceTypes::TextoSonido) return panel;
  auto& spoken = static_cast<TRecursoTextoSonido&>(r);
  if (spoken.Sound.Size() == 0) return panel;
  // a sound that cannot be written leaves the text silent
  const QString file = stage_.MediaFileOf(spoken.Sound.Data(), QStringLiteral(".MP3"));
  if (file.isEmpty()) return panel;
  AddPlayer(SceneMedia::Sound, file, nullptr);
  return panel;
}

QWidget* SceneBuilder::Sound(const TRecursoEscena& p, TRecurso& r) {
  auto& sound = static_cast<TRecursoSonido&>(r);
  const QString file = stage_.MediaFileOf(sound, sound.FileName);
  // a sound resource has no control of its own, only a hidden mark of its
  // place; its player is the one the voice switch plays and stops (none for
  // a sound that cannot be written: it stays silent)
  if (!file.isEmpty()) soundPlayer_ = AddPlayer(SceneMedia::Sound, file, nullptr);
  auto* control = new QWidget(&stage_);
  control->setGeometry(p.Left, p.Top, 0, 0);
  control->hide();
  return control;
}

QWidget* SceneBuilder::Hint(const TRecursoEscena& p, TRecurso& r) {
  auto& hint = static_cast<TRecursoCuadroHint&>(r);
  auto* control = new HintBox(platform::ToQColor(hint.LineColor), &stage_);
  control->setToolTip(FromStored(hint.HintText));
  control->setGeometry(BoundsOf(p));
  control->show();
  return control;
}

QWidget* SceneBuilder::Flow(const TRecursoEscena& p, TRecurso& r) {
  const int target = static_cast<TRecursoCuadroFlujo&>(r).TargetSceneIndex;
  // a transparent area that leads to another scene
  SceneStage* stage = &stage_;
  auto* control = new Clickable<QWidget>(
      [stage, target] {
        if (stage->OnFlowBox) stage->OnFlowBox(target);
      },
      &stage_);
  control->setCursor(Qt::PointingHandCursor);
  control->setGeometry(BoundsOf(p));
  control->show();
  return control;
}

}  // namespace lectorio::player
