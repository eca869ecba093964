#pragma once
// The see-through panel of text boxes and messages: it shows what lies
// behind it tinted with a colour at an opacity (0 shows only the background,
// 255 only the colour); its children are drawn on top.
#include <QColor>
#include <QWidget>

namespace lectorio::screens {

class TEZTexturePanel : public QWidget {
 public:
  explicit TEZTexturePanel(QWidget* parent = nullptr);
  QColor AlphaBlendColor = Qt::black;
  int AlphaBlend = 128;  // 0..255
  QColor BorderColor = Qt::red;
  int BorderWidth = 0;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Opacity in percent to the panel's alpha: Opacity x 255 / 100 rounded to the
// nearest integer, halves to even (50 gives 128, 30 gives 76).
int AlphaOfOpacity(int opacityPercent);

}  // namespace lectorio::screens
