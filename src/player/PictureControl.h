#pragma once
// A picture placed on a scene, stretched over its placement.
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "platform/PaintBands.h"

namespace lectorio::player {

class PictureControl : public QWidget {
 public:
  PictureControl(QPixmap pixmap, QWidget* parent) : QWidget(parent), pixmap_(std::move(pixmap)) {}
  // Shows another picture (a spare control taken again).
  void SetPixmap(QPixmap pixmap) {
    pixmap_ = std::move(pixmap);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (pixmap_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // the same stretched picture, clipped to each band in turn
    platform::InPaintBands(height(), devicePixelRatioF(), [&](int y, int h) {
      p.setClipRect(QRect(0, y, width(), h));
      p.drawPixmap(rect(), pixmap_);
    });
  }

 private:
  QPixmap pixmap_;
};

}  // namespace lectorio::player
