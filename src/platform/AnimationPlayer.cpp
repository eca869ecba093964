#include "platform/AnimationPlayer.h"

#include <QEvent>
#include <QFile>
#include <QPointer>
#include <algorithm>
#include <zlib.h>

#include "platform/Clock.h"

namespace lectorio::platform {

namespace {

AnimationPlayerFactory& Factory() {
  static AnimationPlayerFactory factory;
  return factory;
}

AnimationPlayerFactory& RuntimeFactory() {
  static AnimationPlayerFactory factory;
  return factory;
}

// Frames per second when the movie does not say.
constexpr double kDefaultFrameRate = 12.0;
// Enough of the (uncompressed) file for the header: signature, version and
// length (8 bytes), a frame rectangle of at most 17 bytes, rate and count.
constexpr int kHeaderBytes = 8 + 17 + 4;

// Reads bit fields most significant bit first, as the frame rectangle is
// stored.
class BitReader {
 public:
  explicit BitReader(const QByteArray& bytes, int start) : bytes_(bytes), bit_(start * 8) {}
  bool Has(int bits) const { return bit_ + bits <= bytes_.size() * 8; }
  quint32 Unsigned(int bits) {
    quint32 value = 0;
    for (int i = 0; i < bits; ++i, ++bit_) {
      const auto byte = static_cast<quint8>(bytes_[bit_ / 8]);
      value = (value << 1) | ((byte >> (7 - bit_ % 8)) & 1u);
    }
    return value;
  }
  qint32 Signed(int bits) {
    if (bits == 0) return 0;
    const quint32 value = Unsigned(bits);
    const quint32 sign = 1u << (bits - 1);
    return static_cast<qint32>((value ^ sign) - sign);
  }
  int NextByte() const { return (bit_ + 7) / 8; }

 private:
  const QByteArray& bytes_;
  int bit_;
};

// The first bytes of a zlib stream, inflated as far as they go.
QByteArray InflateStart(const QByteArray& data, int wanted) {
  QByteArray out(wanted, '\0');
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(wanted);
  const int result = inflate(&z, Z_SYNC_FLUSH);
  const int produced = wanted - static_cast<int>(z.avail_out);
  inflateEnd(&z);
  if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) return {};
  out.truncate(produced);
  return out;
}

// The empty panel: draws nothing, so what lies beneath shows through, and
// keeps filling the panel it was made on.
class EmptyPanel : public QWidget {
 public:
  explicit EmptyPanel(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
    if (parent) {
      setGeometry(parent->rect());
      parent->installEventFilter(this);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
  }
};

}  // namespace

MovieHeader ReadMovieHeader(const QByteArray& fileStart) {
  MovieHeader header;
  if (fileStart.size() < 8) return header;
  const QByteArray signature = fileStart.left(3);
  QByteArray body;  // the file from byte 8 on, uncompressed
  if (signature == "FWS") body = fileStart.mid(8, kHeaderBytes);
  else if (signature == "CWS") body = InflateStart(fileStart.mid(8), kHeaderBytes);
  else return header;

  BitReader bits(body, 0);
  if (!bits.Has(5)) return header;
  const int n = static_cast<int>(bits.Unsigned(5));
  if (!bits.Has(4 * n)) return header;
  const qint32 xMin = bits.Signed(n), xMax = bits.Signed(n);
  const qint32 yMin = bits.Signed(n), yMax = bits.Signed(n);
  const int at = bits.NextByte();
  if (body.size() < at + 4) return header;
  const auto byte = [&](int i) { return static_cast<quint8>(body[at + i]); };
  header.version = static_cast<quint8>(fileStart[3]);
  header.width = (static_cast<qint64>(xMax) - xMin) / 20.0;
  header.height = (static_cast<qint64>(yMax) - yMin) / 20.0;
  header.frameRate = byte(1) + byte(0) / 256.0;  // 8.8 fixed point, fraction first
  header.frameCount = byte(2) | (byte(3) << 8);
  header.valid = true;
  return header;
}

MovieHeader ReadMovieHeaderFromFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  // a compressed header needs more input than it gives out; a few hundred
  // bytes are plenty
  return ReadMovieHeader(file.read(512));
}

std::unique_ptr<AnimationPlayer> CreateAnimationPlayer(QWidget* panel) {
  if (Factory()) return Factory()(panel);
  if (RuntimeFactory()) return RuntimeFactory()(panel);
  return std::make_unique<EmptyAnimationPlayer>(panel);
}

void SetAnimationPlayerFactory(AnimationPlayerFactory factory) { Factory() = std::move(factory); }

void detail::SetRuntimeAnimationPlayerFactory(AnimationPlayerFactory factory) { RuntimeFactory() = std::move(factory); }

#if !LECTORIO_HAVE_WEBENGINE
bool PrepareAnimationRuntime() { return false; }
#endif

struct EmptyAnimationPlayer::Impl {
  QPointer<QWidget> panel;
  std::unique_ptr<OneShotTimer> timer;
  // the timer whose action is running (or ran last): kept until the next
  // one, since a timer must not be destroyed from inside its own action
  std::unique_ptr<OneShotTimer> retired;
};

EmptyAnimationPlayer::EmptyAnimationPlayer(QWidget* panel) : impl_(std::make_unique<Impl>()) {
  if (panel) {
    impl_->panel = new EmptyPanel(panel);
    impl_->panel->show();
  }
}

EmptyAnimationPlayer::~EmptyAnimationPlayer() {
  impl_->timer.reset();
  impl_->retired.reset();
  delete impl_->panel.data();
}

QWidget* EmptyAnimationPlayer::Panel() const { return impl_->panel.data(); }

void EmptyAnimationPlayer::SetMenu(bool on) {
  menu_ = on;
  if (impl_->panel) impl_->panel->setContextMenuPolicy(on ? Qt::DefaultContextMenu : Qt::PreventContextMenu);
}

void EmptyAnimationPlayer::SetMovie(const QString& path) {
  movie_ = path;
  header_ = path.isEmpty() ? MovieHeader{} : ReadMovieHeaderFromFile(path);
  frame_ = 0;
  // a movie starts running as soon as it is loaded; callers stop it
  Stop();
  if (!path.isEmpty()) Play();
}

void EmptyAnimationPlayer::Stop() {
  playing_ = false;
  impl_->timer.reset();
}

void EmptyAnimationPlayer::Play() {
  if (movie_.isEmpty() || playing_) return;
  playing_ = true;
  ScheduleNextFrame();
}

void EmptyAnimationPlayer::ScheduleNextFrame() {
  const double rate = header_.frameRate > 0 ? header_.frameRate : kDefaultFrameRate;
  const int delay = std::max(1, static_cast<int>(1000.0 / rate + 0.5));
  impl_->timer = TheClock().StartOneShot(delay, [this] { NextFrame(); });
}

void EmptyAnimationPlayer::NextFrame() {
  impl_->retired = std::move(impl_->timer);
  if (!playing_) return;
  if (frame_ < TotalFrames() - 1) {
    ++frame_;
  } else if (loop_) {
    frame_ = 0;
  } else {
    playing_ = false;  // stands on its last frame
    return;
  }
  ScheduleNextFrame();
}

void EmptyAnimationPlayer::GotoFrame(int frame) { frame_ = std::clamp(frame, 0, TotalFrames() - 1); }

int EmptyAnimationPlayer::TotalFrames() const {
  // a movie whose header cannot be read counts as a single frame
  return header_.valid && header_.frameCount > 0 ? header_.frameCount : 1;
}

QString EmptyAnimationPlayer::TargetProperty(const QString& target, int property) const {
  if (target != QStringLiteral("/") || (property != kPropertyWidth && property != kPropertyHeight)) return {};
  double value;
  if (header_.valid) {
    value = property == kPropertyWidth ? header_.width : header_.height;
  } else {
    // without a readable header the movie is taken to be the panel's size
    const QWidget* panel = impl_->panel.data();
    value = !panel ? 0 : property == kPropertyWidth ? panel->width() : panel->height();
  }
  // QString::number never uses the locale: the separator is a point
  return QString::number(value, 'g', 12);
}

}  // namespace lectorio::platform
