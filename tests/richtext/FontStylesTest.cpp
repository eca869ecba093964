// Every style of the course fonts drawn as a style and not as the plain
// face: the same words with and without <b>, <i> and <u> give pictures that
// differ the way the style says (more ink, wider words, a slanted or
// underlined stroke). Bold Tahoma once came out as thin as the regular.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <string>

#include "platform/Fonts.h"
#include "richtext/RenderToImage.h"

namespace lectorio {
namespace {

struct Ink {
  double total = 0;  // darkness summed over the picture, 0..255 a pixel
  int left = 0, right = -1, bottom = -1;  // the inked columns and the lowest inked row
};

Ink Measure(const QImage& picture) {
  Ink ink;
  ink.left = picture.width();
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const int dark = 255 - qGray(picture.pixel(x, y));
      if (dark < 64) continue;
      ink.total += dark;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.bottom = std::max(ink.bottom, y);
    }
  }
  return ink;
}

class FontStyles : public ::testing::TestWithParam<const char*> {
 protected:
  Ink Render(const std::string& open, const std::string& close) {
    const std::string markup =
        "<font name=\"" + std::string(GetParam()) + "\" size=\"20\">" + open + "Introducci\xF3n" + close + "</font>";
    const std::string out = dir_.filePath("out.png").toStdString();
    TRenderToImageRequest request{markup, 400, 50, {}, out};
    EXPECT_EQ(RenderMarkupToPng(request), "");
    QImage picture(QString::fromStdString(out));
    EXPECT_FALSE(picture.isNull());
    return Measure(picture);
  }
  QTemporaryDir dir_;
};

TEST_P(FontStyles, EachStyleChangesTheStrokeAsItSays) {
  const Ink plain = Render("", "");
  ASSERT_GT(plain.total, 0);
  const Ink bold = Render("<b>", "</b>");
  EXPECT_GT(bold.total, plain.total * 1.25) << "bold strokes are thicker";
  // A bold face is wider by its own metrics, not only by the thickened
  // strokes of a regular face made bold (about one pixel a letter here).
  EXPECT_GT(bold.right - bold.left, (plain.right - plain.left) * 1.06) << "bold words are wider";

  const Ink italic = Render("<i>", "</i>");
  EXPECT_LT(italic.total, plain.total * 1.2);
  EXPECT_GT(italic.total, plain.total * 0.8);
  const Ink boldItalic = Render("<b><i>", "</i></b>");
  EXPECT_GT(boldItalic.total, italic.total * 1.25) << "bold italic is bold too";

  const Ink underlined = Render("<u>", "</u>");
  EXPECT_GT(underlined.bottom, plain.bottom) << "the line lies under the letters";
  EXPECT_GT(underlined.total, plain.total);
}

INSTANTIATE_TEST_SUITE_P(CourseFaces, FontStyles, ::testing::Values("Tahoma", "Arial", "SansSerif"));

TEST(FontStyles, ItalicSlantsTheLetters) {
  // The upright "l" has one inked column range all the way down; the slanted
  // one moves right as it goes up: compare where the ink is in the top and
  // bottom halves of the picture.
  QTemporaryDir dir;
  auto render = [&](const std::string& markup) {
    const std::string out = dir.filePath("l.png").toStdString();
    EXPECT_EQ(RenderMarkupToPng({markup, 60, 60, {}, out}), "");
    return QImage(QString::fromStdString(out));
  };
  auto centre = [](const QImage& picture, int fromRow, int toRow) {
    double sum = 0, weight = 0;
    for (int y = fromRow; y < toRow; ++y)
      for (int x = 0; x < picture.width(); ++x) {
        const int dark = 255 - qGray(picture.pixel(x, y));
        sum += dark * x;
        weight += dark;
      }
    return weight > 0 ? sum / weight : -1.0;
  };
  const QImage upright = render("<font name=\"Tahoma\" size=\"30\">l</font>");
  const QImage slanted = render("<font name=\"Tahoma\" size=\"30\"><i>l</i></font>");
  const double uprightLean = centre(upright, 0, 25) - centre(upright, 25, 50);
  const double slantedLean = centre(slanted, 0, 25) - centre(slanted, 25, 50);
  EXPECT_LT(std::abs(uprightLean), 1.0);
  EXPECT_GT(slantedLean, 2.0);
}

TEST(TahomaBoldFace, ANameTableThatCannotBeReadGivesNothing) {
  EXPECT_TRUE(platform::AsRegularFaceOfItsOwnFamily(QByteArray()).isEmpty());
  EXPECT_TRUE(platform::AsRegularFaceOfItsOwnFamily(QByteArray("not a font at all")).isEmpty());
  // A table directory that points past the end.
  QByteArray font(12 + 16, '\0');
  font[5] = 1;                        // one table
  font.replace(12, 4, "OS/2");
  font[12 + 8] = 0x7F;                // its offset: far away
  EXPECT_TRUE(platform::AsRegularFaceOfItsOwnFamily(font).isEmpty());
}

}  // namespace
}  // namespace lectorio
