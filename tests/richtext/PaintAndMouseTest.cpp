// Painting with the Qt host, the label, and the mouse: see-through pixels,
// hover colours and cursor, throttled moves, link clicks, form elements,
// user items and the render-html command.
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <fstream>
#include <sstream>

#include "richtext/QtRenderHost.h"
#include "richtext/QzHtmlLabel2.h"
#include "richtext/RenderToImage.h"

namespace lectorio {
namespace {

// A widget that paints a picture, for a label to lie over.
class Backdrop : public QWidget {
 public:
  explicit Backdrop(QImage picture) : picture_(std::move(picture)) { resize(picture_.size()); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, picture_); }

 private:
  QImage picture_;
};

QImage Pattern(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, 90));
  return img;
}

const QRgb kKey = qRgb(0xF1, 0xFE, 0xEF);

aText* FindRun(TQzMiniHtml2& r, const std::string& text) {
  for (auto& t : r.Tags)
    if (auto* a = dynamic_cast<aText*>(t.get()); a && a->RunText == text) return a;
  return nullptr;
}

int CountColour(const QImage& img, const QRect& box, QRgb colour) {
  int n = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      if (img.valid(x, y) && (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
  return n;
}

QRect BoxOf(const aText& t) { return QRect(t.Left, t.Top + t.Height - t.LineHeight, t.Width, t.LineHeight); }

void Move(QWidget* w, QPoint p) {
  QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// A label with a hand-driven clock and the desktop's "open" caught.
struct LabelFixture : ::testing::Test {
  QtRenderHost host;
  std::uint32_t ticks = 1000;
  std::vector<std::string> opened;
  std::unique_ptr<TQzHtmlLabel2> label;

  void SetUp() override {
    host.SetTickSource([this] { return ticks; });
    QtRenderHost::SetLinkOpener([this](const std::string& t) { opened.push_back(t); });
    label = std::make_unique<TQzHtmlLabel2>(nullptr, host);
    label->resize(300, 120);
  }
  void TearDown() override {
    label.reset();
    QtRenderHost::SetLinkOpener(nullptr);
  }
  void Show(const std::string& markup) {
    label->SetHtml(markup);
    label->grab();
  }
  QPoint Centre(const aText& t) { return QPoint(t.Left + t.Width / 2, t.Top + t.Height / 2); }
};

TEST(SeeThroughTest, ALabelOverAPictureShowsItThroughEveryKeyPixel) {
  Backdrop backdrop(Pattern(240, 120));
  auto* label = new TQzHtmlLabel2(&backdrop);
  label->setGeometry(0, 0, 240, 120);
  label->SetTransparent(true);
  label->SetHtml(
      "<font size=14 color=clNavy><b>Hello</b> world</font><p bgcolor=clYellow>paragraph</p>"
      "<table><tr><td bgcolor=clAqua>cell</td><td>open</td></tr></table><hr>");
  backdrop.grab();
  QImage shown = backdrop.grab().toImage().convertToFormat(QImage::Format_RGB32);
  QImage page = static_cast<QtPage&>(label->Renderer().Page()).Image();
  const QImage picture = Pattern(240, 120);
  ASSERT_EQ(shown.size(), picture.size());
  int keyed = 0, drawn = 0, wrong = 0;
  for (int y = 0; y < std::min(page.height(), 120); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QRgb p = page.pixel(x, y) & 0xFFFFFF;
      const QRgb s = shown.pixel(x, y) & 0xFFFFFF;
      if (p == (kKey & 0xFFFFFF)) {
        ++keyed;
        if (s != (picture.pixel(x, y) & 0xFFFFFF)) ++wrong;
      } else {
        ++drawn;
        if (s != p) ++wrong;
      }
    }
  EXPECT_GT(keyed, 1000);
  EXPECT_GT(drawn, 1000);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(CountColour(shown, QRect(0, 0, 240, 120), kKey), 0);  // the key colour itself never shows
}

TEST(SeeThroughTest, AnOpaqueLabelFillsItsColourFirst) {
  Backdrop backdrop(Pattern(100, 60));
  auto* label = new TQzHtmlLabel2(&backdrop);
  label->setGeometry(0, 0, 100, 60);
  label->SetColor(clWhite);
  label->SetHtml("x");
  QImage shown = backdrop.grab().toImage();
  EXPECT_EQ(shown.pixel(90, 50) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(LabelFixture, LinksTurnToTheActiveColourOnHoverAndBack) {
  Show("<font size=14>go <a href=\"page\">LINK</a></font>");
  aText* link = FindRun(label->Renderer(), "LINK");
  ASSERT_NE(link, nullptr);
  const QRect box = BoxOf(*link);
  QImage before = label->grab().toImage();
  EXPECT_GT(CountColour(before, box, qRgb(0, 0, 255)), 0);
  EXPECT_EQ(CountColour(before, box, qRgb(255, 0, 0)), 0);

  Move(label.get(), Centre(*link));
  EXPECT_EQ(link->Hover, 1);
  EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
  QImage over = label->grab().toImage();
  EXPECT_GT(CountColour(over, box, qRgb(255, 0, 0)), 0);
  EXPECT_EQ(CountColour(over, box, qRgb(0, 0, 255)), 0);

  ticks += 200;
  Move(label.get(), QPoint(5, 100));
  EXPECT_EQ(link->Hover, 0);
  EXPECT_EQ(label->cursor().shape(), Qt::ArrowCursor);
  QImage after = label->grab().toImage();
  EXPECT_GT(CountColour(after, box, qRgb(0, 0, 255)), 0);
  EXPECT_EQ(CountColour(after, box, qRgb(255, 0, 0)), 0);
}

TEST_F(LabelFixture, MovesAreThrottledInTimeAndDistance) {
  Show("<font size=14>go <a href=\"page\">LINK</a></font>");
  aText* link = FindRun(label->Renderer(), "LINK");
  ASSERT_NE(link, nullptr);
  Move(label.get(), Centre(*link));
  ASSERT_EQ(link->Hover, 1);
  ticks += 100;  // too soon
  Move(label.get(), QPoint(5, 100));
  EXPECT_EQ(link->Hover, 1);
  ticks += 100;  // late enough, but only 3 pixels from the last processed move
  Move(label.get(), Centre(*link) + QPoint(3, 3));
  EXPECT_EQ(label->Renderer().LastMoveTime, 1000u);
  ticks += 200;
  Move(label.get(), QPoint(5, 100));
  EXPECT_EQ(link->Hover, 0);
  EXPECT_EQ(label->Renderer().LastMoveTime, 1400u);
}

TEST_F(LabelFixture, LinkClicks) {
  std::vector<std::string> clicked;
  bool take = false;
  label->SetOnLinkClicked([&](TMouseSender* sender, const std::string& href, bool& handled) {
    EXPECT_EQ(sender, static_cast<TMouseSender*>(label.get()));
    clicked.push_back(href);
    handled = take;
  });
  Show("<font size=14><a href=\"Page.HTM\">LINK</a> <a href=\"mailto://ana@example.com\">MAIL</a></font>");
  aText* link = FindRun(label->Renderer(), "LINK");
  aText* mail = FindRun(label->Renderer(), "MAIL");
  ASSERT_TRUE(link && mail);

  QTest::mouseClick(label.get(), Qt::RightButton, {}, Centre(*link));
  EXPECT_TRUE(clicked.empty());
  EXPECT_TRUE(opened.empty());

  QTest::mouseClick(label.get(), Qt::LeftButton, {}, Centre(*link));
  EXPECT_EQ(clicked, std::vector<std::string>{"page.htm"});
  EXPECT_EQ(opened, std::vector<std::string>{"page.htm"});

  QTest::mouseClick(label.get(), Qt::LeftButton, {}, Centre(*mail));
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1], "mailto:ana@example.com");

  take = true;  // the handler takes the click: nothing is opened
  QTest::mouseClick(label.get(), Qt::LeftButton, {}, Centre(*link));
  EXPECT_EQ(clicked.size(), 3u);
  EXPECT_EQ(opened.size(), 2u);

  QTest::mouseClick(label.get(), Qt::LeftButton, {}, QPoint(290, 110));  // on nothing
  EXPECT_EQ(clicked.size(), 3u);
}

TEST_F(LabelFixture, LinksInsideTableCells) {
  std::vector<std::string> clicked;
  label->SetOnLinkClicked([&](TMouseSender*, const std::string& href, bool& handled) {
    clicked.push_back(href);
    handled = true;
  });
  Show("<table><tr><td>cell <a href=inner>IN</a></td></tr></table>");
  ASSERT_EQ(label->Renderer().SubRenderers.size(), 1u);
  TQzMiniHtml2& cell = *label->Renderer().SubRenderers[0];
  aText* in = FindRun(cell, "IN");
  ASSERT_NE(in, nullptr);
  auto* td = dynamic_cast<aTDSTag*>(label->Renderer().Tags[2].get());
  ASSERT_NE(td, nullptr);
  // The cell's renderer is given the point less the cell's corner, plus 5.
  QPoint p(td->Left + in->Left - 5 + in->Width / 2, td->Top + in->Top - 5 + in->Height / 2);
  QTest::mouseClick(label.get(), Qt::LeftButton, {}, p);
  EXPECT_EQ(clicked, std::vector<std::string>{"inner"});
}

TEST_F(LabelFixture, CheckboxesAndUserItems) {
  std::vector<std::string> events;
  label->SetOnFormElementClicked([&](TMouseSender*, const std::string& f, const std::string& m, const std::string& a,
                                     const std::string& n, const std::string& t, const std::string& v) {
    events.push_back(f + "|" + m + "|" + a + "|" + n + "|" + t + "|" + v);
  });
  label->SetOnUserDefinedUpdate([](aUserDefined&, const std::string&, const std::string&, int& w, int& h, std::string&,
                                   std::string&, std::string&) {
    w = 20;
    h = 20;
  });
  Show("<form name=f method=get action=go><input type=checkbox name=c value=yes></form><user id=5 type=img var1=V>");
  auto& r = label->Renderer();
  aFormElement* box = nullptr;
  aUserDefined* user = nullptr;
  for (auto& t : r.Tags) {
    if (!box) box = dynamic_cast<aFormElement*>(t.get());
    if (!user) user = dynamic_cast<aUserDefined*>(t.get());
  }
  ASSERT_TRUE(box && user);
  QTest::mouseClick(label.get(), Qt::LeftButton, {}, QPoint(box->Left + 8, box->Top + 6));
  EXPECT_EQ(box->Checked, 1);
  QTest::mouseClick(label.get(), Qt::RightButton, {}, QPoint(box->Left + 8, box->Top + 6));
  EXPECT_EQ(box->Checked, 1);
  QTest::mouseClick(label.get(), Qt::LeftButton, {}, QPoint(box->Left + 8, box->Top + 6));
  EXPECT_EQ(box->Checked, 0);
  QTest::mouseClick(label.get(), Qt::LeftButton, {}, QPoint(user->Left + 10, user->Top + 10));
  EXPECT_EQ(events, (std::vector<std::string>{"f|get|go|c|checkbox|yes", "f|get|go|c|checkbox|yes",
                                              "|||5|img|v"}));
}

TEST_F(LabelFixture, ALabelLaidOutAheadOnlyCopiesItsPageWhenFirstPainted) {
  const std::string markup = "<p><b>Paso 3</b>: pulse <a href=\"g\">Aceptar</a></p><ul><li>uno<li>dos</ul>";
  // the same label painted the usual way, on its own and transparent
  TQzHtmlLabel2 usual(nullptr, host);
  usual.resize(300, 120);
  usual.SetTransparent(true);
  usual.SetHtml(markup);
  const QImage expected = usual.grab().toImage();

  label->SetTransparent(true);
  label->SetHtml(markup);
  label->LayOutAhead();
  EXPECT_EQ(label->ParseCount(), 1);
  EXPECT_NE(FindRun(label->Renderer(), "Aceptar"), nullptr) << "laid out before any paint";
  const QImage painted = label->grab().toImage();
  EXPECT_EQ(label->ParseCount(), 1) << "the first paint only copies the page";
  EXPECT_EQ(painted, expected);

  // a label whose size changed after it was made ready lays out again
  label->LayOutAhead();
  label->resize(200, 120);
  label->grab();
  EXPECT_EQ(label->ParseCount(), 3);
  // and an empty one has nothing to lay out
  label->SetHtml("");
  label->LayOutAhead();
  EXPECT_EQ(label->ParseCount(), 3);
}

TEST_F(LabelFixture, ParsesOnlyWhenMarkupSizeOrDynamicContentAsk) {
  label->SetHtml("<b>x</b>");
  label->SetHtml("<b>x</b>");
  label->grab();
  EXPECT_EQ(label->ParseCount(), 1);
  label->grab();
  label->grab();
  EXPECT_EQ(label->ParseCount(), 1);
  label->resize(250, 120);
  label->grab();
  EXPECT_EQ(label->ParseCount(), 2);

  label->SetHtml("total: <dynamic id=\"x\">");
  label->grab();
  EXPECT_NE(FindRun(label->Renderer(), "<x>"), nullptr);  // the id in angle brackets
  const int before = label->ParseCount();
  label->grab();
  label->grab();
  EXPECT_EQ(label->ParseCount(), before + 2);  // the label's own handler asks every time

  label->SetOnDynamicUpdate([](TQzMiniHtml2&, const std::string&, std::string& text) { text = "42"; });
  label->grab();  // the flag left by the last parse
  const int settled = label->ParseCount();
  label->grab();
  label->grab();
  EXPECT_EQ(label->ParseCount(), settled);
  EXPECT_NE(FindRun(label->Renderer(), "42\r\n"), nullptr);
}

TEST(LabelTextTest, TagsGoAndLinesAreJoined) {
  TQzHtmlLabel2 label;
  const std::pair<const char*, const char*> cases[] = {
      {"A<b>B</b>\r\nC", "AB - C"}, {"1 < 2", "1 < 2"}, {"a<b", "a<b"}, {"<p>x</p>\r\n\r\ny", "x -  - y"}};
  for (const auto& [html, text] : cases) {
    label.SetHtml(html);
    EXPECT_EQ(label.Text(), text) << html;
  }
}

TEST(BorderTest, NestedOutlinesAtTheEdge) {
  TQzHtmlLabel2 label;
  label.resize(80, 40);
  label.SetColor(clWhite);
  label.SetBorderWidth(2);
  label.SetBorderColor(clBlue);
  label.SetHtml("x");
  QImage img = label.grab().toImage();
  EXPECT_EQ(img.pixel(0, 20) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(img.pixel(40, 1) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(img.pixel(40, 20) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(RenderCommandTest, WritesThePictureOverItsBackground) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string in = dir.filePath("text.html").toStdString();
  const std::string bg = dir.filePath("bg.bmp").toStdString();
  const std::string out = dir.filePath("out.png").toStdString();
  std::ofstream(in, std::ios::binary) << "<font size=20 color=clRed>Canci\xC3\xB3n</font>";
  QImage blue(200, 100, QImage::Format_RGB32);
  blue.fill(qRgb(0, 0, 255));
  ASSERT_TRUE(blue.save(QString::fromStdString(bg), "BMP"));

  std::ostringstream err;
  EXPECT_EQ(RunRenderHtmlCommand({in, out, "--width", "200", "--height", "100", "--background", bg}, err), 0)
      << err.str();
  QImage png(QString::fromStdString(out));
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.size(), QSize(200, 100));
  EXPECT_EQ(png.pixel(199, 99) & 0xFFFFFF, 0x0000FFu);
  EXPECT_GT(CountColour(png, QRect(0, 0, 200, 40), qRgb(255, 0, 0)), 0);

  // Without a height the picture is as high as the content plus 5.
  EXPECT_EQ(RunRenderHtmlCommand({"--width", "120", in, out}, err), 0) << err.str();
  QImage fitted(QString::fromStdString(out));
  EXPECT_EQ(fitted.width(), 120);
  EXPECT_GT(fitted.height(), 20);
  EXPECT_LT(fitted.height(), 60);

  EXPECT_EQ(RunRenderHtmlCommand({in, out}, err), 2);
  EXPECT_EQ(RunRenderHtmlCommand({in, out, "--width", "wide"}, err), 2);
  EXPECT_EQ(RunRenderHtmlCommand({in, out, "--width"}, err), 2);
  EXPECT_EQ(RunRenderHtmlCommand({dir.filePath("none").toStdString(), out, "--width", "50"}, err), 1);
  EXPECT_EQ(RunRenderHtmlCommand({in, out, "--width", "50", "--background", "/no/such.bmp"}, err), 1);
}

}  // namespace
}  // namespace lectorio
