// Bold course fonts on a scaled screen: the program's windows draw them as
// bold as at ratio 1, and at ratio 1 nothing changes.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include "platform/Fonts.h"

namespace lectorio::platform {
namespace {

// The ink of a line of text drawn with the font on an image of that ratio,
// per layout pixel.
double InkOf(const QFont& font, qreal ratio) {
  QImage image(QSize(420, 40) * ratio, QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(Qt::black);
  painter.setFont(font);
  painter.drawText(QPointF(4, 28), QStringLiteral("El escritorio y las ventanas"));
  painter.end();
  double ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ink += (255 - qGray(image.pixel(x, y))) / 255.0;
  return ink / (ratio * ratio);
}

TEST(CourseFontTest, BoldTahomaStaysBoldOnAScaledScreen) {
  RegisterCourseFonts();
  if (!QFontDatabase::hasFamily(QString::fromLatin1(kTahomaBoldFamily)))
    GTEST_SKIP() << "no bold Tahoma on this machine";
  const QFont atOne = CourseFontForRatio(QStringLiteral("Tahoma"), 12, false, true, 1);
  EXPECT_EQ(atOne.family(), QString::fromLatin1(kTahomaBoldFamily)) << "at ratio 1 as always";
  const double plain = InkOf(CourseFontForRatio(QStringLiteral("Tahoma"), 12, false, false, 1), 1);
  const double bold = InkOf(atOne, 1);
  ASSERT_GT(bold, 1.2 * plain) << "bold at ratio 1";
  for (const qreal ratio : {1.5, 2.0}) {
    const double scaled = InkOf(CourseFontForRatio(QStringLiteral("Tahoma"), 12, false, true, ratio), ratio);
    EXPECT_GT(scaled, 0.9 * bold) << "ratio " << ratio << ": ink " << scaled << " against " << bold << " at 1";
    EXPECT_EQ(CourseFontForRatio(QStringLiteral("Tahoma"), 12, false, false, ratio).family(),
              CourseFontForRatio(QStringLiteral("Tahoma"), 12, false, false, 1).family())
        << "plain Tahoma is Tahoma at any ratio";
  }
}

}  // namespace
}  // namespace lectorio::platform
