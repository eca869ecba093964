/*
 * Turns the frames read from a cursor file into QCursors and steps them on a widget, and maps
 * stored cursor numbers to shapes. FromBytes parses the bytes, gives each frame an image and a hot
 * spot, and keeps them with the sequence and step times. AttachTo then shows the first step and,
 * for an animated cursor, starts a one-shot timer; each firing moves one step on and starts the
 * next timer, until Detach or the loss of the widget ends the chain. CursorOfNumber stands apart
 * from this.
 */
#include "platform/Cursors.h"

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <cstring>

#include "platform/Clock.h"
#include "platform/CursorFile.h"
#include "platform/ErrorLog.h"
#include "platform/Pointer.h"

namespace lectorio::platform {

namespace {

// The frame's picture, or a null image when its PNG cannot be decoded.
QImage FrameImage(const CursorImage& frame) {
  if (!frame.png.empty()) {
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(frame.png.data()),
                                                    static_cast<qsizetype>(frame.png.size()));
    QImage image = QImage::fromData(data, "PNG");
    // the copy detaches from the borrowed bytes
    return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
  }
  // The row copies below read width * height pixels from argb, so any other size gives a null
  // image instead of a read past the end.
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.argb.size() != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height))
    return QImage();
  QImage image(frame.width, frame.height, QImage::Format_ARGB32);  // straight alpha, as read
  if (image.isNull()) return image;
  // Both sides hold 32-bit 0xAARRGGBB pixels, so whole rows are copied without converting them.
  for (int y = 0; y < frame.height; ++y)
    std::memcpy(image.scanLine(y), frame.argb.data() + static_cast<std::size_t>(y) * frame.width,
                static_cast<std::size_t>(frame.width) * 4);
  return image;
}

}  // namespace

std::unique_ptr<LoadedCursor> LoadedCursor::FromBytes(const std::vector<std::uint8_t>& bytes) {
  CursorAnimation animation;
  try {
    animation = ReadCursorFile(bytes);
  } catch (const CursorFileError& e) {
    LogCaught("reading a cursor file", e);
    return nullptr;
  }
  std::vector<QCursor> frames;
  for (const CursorImage& frame : animation.frames) {
    const QImage image = FrameImage(frame);
    // One unreadable frame refuses the whole cursor: the sequence refers to frames by position,
    // and leaving one out would shift those after it.
    if (image.isNull()) return nullptr;
    // Bounded by the decoded image: at width 32 a hot spot of 40 becomes 31.
    const int x = std::clamp(frame.hotspotX, 0, image.width() - 1);
    const int y = std::clamp(frame.hotspotY, 0, image.height() - 1);
    frames.emplace_back(QPixmap::fromImage(image), x, y);
  }
  return std::unique_ptr<LoadedCursor>(new LoadedCursor(std::move(frames), std::move(animation.sequence),
                                                        std::move(animation.stepMilliseconds)));
}

LoadedCursor::LoadedCursor(std::vector<QCursor> frames, std::vector<int> sequence, std::vector<int> stepMilliseconds)
    : frames_(std::move(frames)), sequence_(std::move(sequence)), stepMilliseconds_(std::move(stepMilliseconds)) {}

LoadedCursor::~LoadedCursor() { Detach(); }

// With the sequence 0, 2, 1, step 1 shows frames_[2]. The sequence must not be empty.
const QCursor& LoadedCursor::Current() const { return frames_[static_cast<std::size_t>(sequence_[step_])]; }

void LoadedCursor::AttachTo(QWidget* widget) {
  Detach();
  widget_ = widget;
  step_ = 0;
  if (!widget_) return;
  widget_->setCursor(Current());
  if (Animated()) ScheduleNextStep();
}

void LoadedCursor::Detach() {
  timer_.reset();
  spentTimer_.reset();
  widget_ = nullptr;
}

void LoadedCursor::ScheduleNextStep() {
  timer_ = TheClock().StartOneShot(stepMilliseconds_[static_cast<std::size_t>(step_)], [this] { NextStep(); });
}

// The timer is moved aside before ScheduleNextStep assigns timer_, which would otherwise destroy
// it during its own action.
void LoadedCursor::NextStep() {
  spentTimer_ = std::move(timer_);  // the running timer: released at the next step
  if (!widget_) return;             // the widget has gone: nothing more to step
  step_ = (step_ + 1) % static_cast<int>(sequence_.size());
  widget_->setCursor(Current());
  ScheduleNextStep();
}

QCursor CursorOfNumber(int id) {
  switch (id) {
    case -1: return QCursor(Qt::BlankCursor);
    case -3: return QCursor(Qt::CrossCursor);
    case -4: return QCursor(Qt::IBeamCursor);
    case -5:
    case -22: return QCursor(Qt::SizeAllCursor);
    case -6: return QCursor(Qt::SizeBDiagCursor);
    case -7: return QCursor(Qt::SizeVerCursor);
    case -8: return QCursor(Qt::SizeFDiagCursor);
    case -9: return QCursor(Qt::SizeHorCursor);
    case -10: return QCursor(Qt::UpArrowCursor);
    case -11:
    case -17: return QCursor(Qt::WaitCursor);
    case -12:
    case -16: return QCursor(Qt::DragCopyCursor);
    case -13:
    case -18: return QCursor(Qt::ForbiddenCursor);
    case -14: return QCursor(Qt::SplitVCursor);
    case -15: return QCursor(Qt::SplitHCursor);
    case -19: return QCursor(Qt::BusyCursor);
    case -20: return QCursor(Qt::WhatsThisCursor);
    case -21: return QCursor(Qt::PointingHandCursor);
    default: break;
  }
  // 0, -2, unlisted negatives and positive numbers without a slot end at the arrow.
  if (id > 0) {
    if (std::optional<QCursor> slot = CursorSlot(id)) return *slot;
  }
  return QCursor(Qt::ArrowCursor);
}

}  // namespace lectorio::platform
