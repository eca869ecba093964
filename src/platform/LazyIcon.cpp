/*
 * Puts off making an icon by wrapping the function that makes it in an icon engine. Drawing,
 * measuring and the other queries that need the real icon go through one shared state, which runs
 * the function on first use and forwards to the stored result afterwards. Copying the icon or
 * asking for its key does not make it.
 */
#include "platform/LazyIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <memory>
#include <optional>
#include <utility>

namespace lectorio::platform {

namespace {

// What the copies of one lazy icon share: they make the icon once between them.
struct LazyState {
  std::function<QIcon()> make;
  std::optional<QIcon> icon;

  const QIcon& Icon() {
    if (!icon) {
      // An empty function gives a null icon. That result is stored like any other, so it is not
      // tried again.
      icon = make ? make() : QIcon();
      // Releases whatever the function captured; it is not needed once the icon is stored.
      make = nullptr;
    }
    return *icon;
  }
};

class LazyIconEngine : public QIconEngine {
 public:
  explicit LazyIconEngine(std::shared_ptr<LazyState> state) : state_(std::move(state)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    state_->Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return state_->Icon().pixmap(size, 1.0, mode, state);
  }
  // `size` is in device pixels; the icon made is asked at its own size for it
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    // At scale 2, a request for 64 x 64 device pixels becomes 32 x 32 at ratio 2, which covers the
    // same 64 pixels without scaling twice.
    const QSize logical(qRound(size.width() / scale), qRound(size.height() / scale));
    return state_->Icon().pixmap(logical, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return state_->Icon().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return state_->Icon().availableSizes(mode, state);
  }
  QString iconName() override { return state_->Icon().name(); }
  bool isNull() override { return state_->Icon().isNull(); }
  QString key() const override { return QStringLiteral("lectorio-lazy"); }
  // The clone holds the same state, so a detached copy reuses the icon already made.
  QIconEngine* clone() const override { return new LazyIconEngine(state_); }

 private:
  std::shared_ptr<LazyState> state_;
};

}  // namespace

QIcon LazyIcon(std::function<QIcon()> make) {
  auto state = std::make_shared<LazyState>();
  state->make = std::move(make);
  return QIcon(new LazyIconEngine(std::move(state)));
}

}  // namespace lectorio::platform
