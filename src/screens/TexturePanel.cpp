/*
 * Paints a translucent colour over the whole widget in horizontal bands, then an optional border
 * on top, and converts opacity percentages to alpha values.
 */
#include "screens/TexturePanel.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/PaintBands.h"

namespace lectorio::screens {

TEZTexturePanel::TEZTexturePanel(QWidget* parent) : QWidget(parent) {
  // Nothing is erased behind the panel: what lies beneath shows through.
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
}

void TEZTexturePanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QColor tint = AlphaBlendColor;
  tint.setAlpha(std::clamp(AlphaBlend, 0, 255));
  platform::InPaintBands(height(), devicePixelRatioF(),
                         [&](int y, int h) { p.fillRect(QRect(0, y, width(), h), tint); });
  if (BorderWidth > 0) {
    QPen pen(BorderColor, BorderWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    // The pen is centred on its path, so the rectangle is inset by half the width to keep the
    // stroke inside the panel: width 3 insets by 1.5.
    const qreal half = BorderWidth / 2.0;
    p.drawRect(QRectF(half, half, width() - BorderWidth, height() - BorderWidth));
  }
}

int AlphaOfOpacity(int opacity) {
  // exact in integers: (opacity * 255) / 100 with ties to even
  const long long num = static_cast<long long>(opacity) * 255;
  long long q = num / 100, r = num % 100;
  // Division truncates towards zero; this makes the remainder non-negative for a negative opacity.
  if (r < 0) {
    r += 100;
    --q;
  }
  // For 10 percent, 2550 gives q 25 and r 50; 25 is odd, so the result is 26. For 70 percent,
  // 17850 gives 178, which is even and stays.
  if (r > 50 || (r == 50 && (q % 2 != 0))) ++q;
  return static_cast<int>(std::clamp<long long>(q, 0, 255));
}

}  // namespace lectorio::screens
