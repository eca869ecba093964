#include "tasks/DragDropTask.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QMouseEvent>
#include <cmath>

#include "base/FileNames.h"
#include "platform/ErrorLog.h"
#include "platform/Messages.h"
#include "platform/Pointer.h"

namespace lectorio::tasks {

namespace {

TPoint PointOf(QPoint p) { return {p.x(), p.y()}; }
QPoint QPointOf(TPoint p) { return {p.X, p.Y}; }

// The movie's own size as the player gives it ("200.5"), whole pixels
// toward zero; none when it is not a number.
std::optional<int> MovieSide(const QString& text) {
  QString local = text;
  local.replace(QLatin1Char('.'), QLocale().decimalPoint());
  bool ok = false;
  const double value = QLocale().toDouble(local, &ok);
  if (!ok || !std::isfinite(value) || value < 0 || value > 100000) return std::nullopt;
  return static_cast<int>(value);
}

// How far beyond the scene area the movie's panel waits for the drag.
constexpr int kAway = 16;

}  // namespace

DragInput::DragInput(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("arrastre")); }

void DragInput::mousePressEvent(QMouseEvent* e) {
  e->accept();
  if (auto handler = OnPress) handler(e->button(), e->position().toPoint());
}

void DragInput::mouseMoveEvent(QMouseEvent* e) {
  e->accept();
  if (auto handler = OnMove) handler(e->position().toPoint());
}

void DragInput::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (auto handler = OnRelease) handler(e->button(), e->position().toPoint());
}

DragDropTask::DragDropTask(const interactivity::TDragAndDropVideoInteractivity& record, TaskHost& host)
    : SceneTask(host), record_(record), path_(record.StartBox, record.EndBox, record.PathTolerance) {}

DragDropTask::~DragDropTask() = default;

void DragDropTask::Build() {
  QWidget* area = host_.SceneArea();
  // the movie's panel, shown when a drag begins
  video_ = new QWidget(area);
  video_->setObjectName(QStringLiteral("video"));
  const TRect& v = record_.VideoArea;
  video_->setGeometry(v.Left, v.Top, std::max(v.Right - v.Left, 0), std::max(v.Bottom - v.Top, 0));
  video_->hide();
  host_.AddInteractivityControl(video_);
  player_ = platform::CreateAnimationPlayer(video_);
  player_->SetAlignMode(15);
  player_->SetMenu(false);
  // the movie goes to a file of the scene, named by its own extension; a
  // movie that cannot be written (no temporary folder, a full disk) leaves
  // the panel empty and the task without its movie
  std::string file;
  try {
    file = host_.NewTempFile(TempFileExtension(record_.MovieFileName, ".swf"));
  } catch (const std::exception& e) {
    platform::LogCaught("writing the drag task's movie", e);
  }
  QFile out(QString::fromStdString(file));
  if (!file.empty() && out.open(QIODevice::WriteOnly) &&
      out.write(reinterpret_cast<const char*>(record_.MovieBytes.data()), static_cast<qint64>(record_.MovieBytes.size())) ==
          static_cast<qint64>(record_.MovieBytes.size()) &&
      out.flush()) {
    out.close();
    player_->SetMovie(QString::fromStdString(file));
  } else if (!file.empty()) {
    qCWarning(platform::lcLectorio, "the drag task's movie could not be written to %s", file.c_str());
  }
  player_->Stop();
  // the panel takes the movie's own size; a size that cannot be read keeps
  // the panel as the record placed it
  const auto width = MovieSide(player_->TargetProperty(QStringLiteral("/"), platform::kPropertyWidth));
  const auto height = MovieSide(player_->TargetProperty(QStringLiteral("/"), platform::kPropertyHeight));
  if (width && height && *width > 0 && *height > 0) video_->resize(*width, *height);
  ShowMovie(false);

  if (record_.MarkerStyle != 0) {
    markers_.push_back(std::make_unique<ClickBox>(
        area, record_.StartBox,
        BoxLook{record_.MarkerStyle, record_.StartLineColor, record_.LineWidth, record_.StartFillColor, record_.StartOpacity}));
    markers_.push_back(std::make_unique<ClickBox>(
        area, record_.EndBox,
        BoxLook{record_.MarkerStyle, record_.EndLineColor, record_.LineWidth, record_.EndFillColor, record_.EndOpacity}));
    for (auto& m : markers_) {
      host_.AddInteractivityControl(m->fill);
      if (!m->fills) host_.AddInteractivityControl(m->target);
    }
  }

  input_ = new DragInput(area);
  input_->setGeometry(0, 0, std::max(area->width() - 1, 0), std::max(area->height() - 1, 0));
  input_->OnPress = [this](Qt::MouseButton b, QPoint p) { MousePress(b, p); };
  input_->OnMove = [this](QPoint p) { MouseMove(p); };
  input_->OnRelease = [this](Qt::MouseButton b, QPoint p) { MouseRelease(b, p); };
  input_->show();
  input_->raise();
  host_.AddInteractivityControl(input_);
}

void DragDropTask::ShowMovie(bool shown) {
  movieShown_ = shown;
  if (!video_) return;
  // Out of sight the panel lies beyond the scene area's top left corner
  // rather than hidden: a player that starts its movie in the background
  // (a web page) only does so for a panel the window system shows, and the
  // movie must be ready when the drag begins.
  const TRect& v = record_.VideoArea;
  video_->move(shown ? QPoint(v.Left, v.Top) : QPoint(-video_->width() - kAway, -video_->height() - kAway));
  video_->show();
}

void DragDropTask::BringForward() {
  for (auto& m : markers_) m->Raise();
  if (input_) input_->raise();
}

void DragDropTask::MousePress(Qt::MouseButton button, QPoint at) {
  if (dragging_) return;
  const Qt::MouseButton wanted = record_.RightButton ? Qt::RightButton : Qt::LeftButton;
  if (button != wanted) return;
  if (!interactivity::InsideBox(record_.StartBox, PointOf(at))) {
    host_.CountWrongAction();
    return;
  }
  hiddenPointer_ = std::make_unique<HiddenPointer>();
  ShowMovie(true);
  player_->GotoFrame(0);
  dragging_ = true;
  QCoreApplication::processEvents();
  BringForward();
}

void DragDropTask::MouseMove(QPoint at) {
  if (!dragging_) return;
  const TPoint p = PointOf(at);
  if (path_.OnPath(p)) {
    const std::optional<double> progress = path_.Progress(p);
    if (!progress) return;  // beyond the end: the frame stays
    const int total = player_->TotalFrames();
    const int target = static_cast<int>(std::nearbyint(total * *progress));
    if (target >= 0 && target <= total && target != player_->CurrentFrame()) {
      player_->GotoFrame(target);
      for (auto& m : markers_)
        if (m->target) m->target->update();
    }
    return;
  }
  // off the path: the drag fails
  dragging_ = false;
  ShowMovie(false);
  player_->GotoFrame(0);
  QCoreApplication::processEvents();
  BringForward();
  hiddenPointer_.reset();
  host_.CountWrongAction();
}

void DragDropTask::MouseRelease(Qt::MouseButton, QPoint at) {
  if (!dragging_) return;
  dragging_ = false;
  hiddenPointer_.reset();
  // 85 % of the movie; its last frame always does (a movie of one frame,
  // or one that cannot be read, has no other)
  const int total = player_->TotalFrames();
  const double needed = std::min(kDragCompletion * total, static_cast<double>(std::max(total - 1, 0)));
  if (path_.OnPath(PointOf(at)) && player_->CurrentFrame() >= needed) {
    if (QWidget* area = host_.SceneArea()) platform::MovePointer(area->mapToGlobal(QPointOf(path_.End())));
    host_.TaskSucceeded();
    return;
  }
  player_->GotoFrame(0);
  QCoreApplication::processEvents();
  BringForward();
  host_.CountWrongAction();
}

void DragDropTask::ResetAfterError() {
  for (auto& m : markers_)
    if (m->target) m->target->update();
}

bool DragDropTask::ShowSolution() {
  if (solution_) return true;
  // the learner can no longer drag; the movie shows how it is done
  if (input_) {
    input_->OnPress = nullptr;
    input_->OnMove = nullptr;
    input_->OnRelease = nullptr;
  }
  dragging_ = false;
  ShowMovie(true);
  if (video_) host_.ShowHighlight(TRectOf(video_->geometry()), clRed, "");
  hiddenPointer_ = std::make_unique<HiddenPointer>();
  player_->Stop();
  player_->GotoFrame(0);
  solutionStage_ = 0;
  solution_ = platform::TheClock().StartOneShot(500, [this] { SolutionStep(); });
  return true;
}

void DragDropTask::SolutionStep() {
  platform::Clock& clock = platform::TheClock();
  switch (solutionStage_) {
    case 0:
      player_->SetLoop(false);
      player_->Play();
      solutionStage_ = 1;
      // a movie that never reaches its end is not waited for past this
      solutionDeadline_ = clock.TickCount() + 60000;
      solution_ = clock.StartOneShot(100, [this] { SolutionStep(); });
      return;
    case 1:
      if (player_->CurrentFrame() < player_->TotalFrames() - 2 && clock.TickCount() < solutionDeadline_) {
        solution_ = clock.StartOneShot(100, [this] { SolutionStep(); });
        return;
      }
      solutionStage_ = 2;
      solution_ = clock.StartOneShot(500, [this] { SolutionStep(); });
      return;
    default:
      hiddenPointer_.reset();
      solution_.reset();
      host_.TaskSucceeded();
      return;
  }
}

bool DragDropTask::ActAsLearner(Learner& learner) {
  if (!input_ || !input_->OnPress) return false;
  const Qt::MouseButton button = record_.RightButton ? Qt::RightButton : Qt::LeftButton;
  const QPoint from = QPointOf(path_.Start()), to = QPointOf(path_.End());
  // one action presses at the start, each of the next ones drags a stretch
  // of the line (a few pixels a move, as a hand moves), the last releases
  if (!dragging_) {
    learner.Press(from, button);
    learnerStretch_ = 0;
    return true;
  }
  if (learnerStretch_ < kLearnerStretches) {
    const int moves = std::clamp(static_cast<int>(path_.Length() / 8), kLearnerStretches, 200);
    const int first = moves * learnerStretch_ / kLearnerStretches + 1;
    const int last = moves * (learnerStretch_ + 1) / kLearnerStretches;
    ++learnerStretch_;
    for (int i = first; i <= last && dragging_; ++i) learner.DragTo(from + (to - from) * i / moves);
    return true;
  }
  learner.Release(to, button);
  return true;
}

}  // namespace lectorio::tasks
