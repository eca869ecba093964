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
#include <map>
#include <sstream>

#include "richtext/QtRenderHost.h"
#include "richtext/QzHtmlLabel2.h"
#include "richtext/RenderToImage.h"

namespace lectorio {
namespace {

// A widget that paints a picture, for a label to lie over.
class Backdrop : public QWidget {
 public:
  // The size is read from picture_, because the parameter has already been moved from.
  explicit Backdrop(QImage picture) : picture_(std::move(picture)) { resize(picture_.size()); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, picture_); }

 private:
  QImage picture_;
};

// Neighbouring pixels differ, so a picture shown one pixel off is caught. Blue stays at 90, which
// keeps the pattern clear of the key colour with its blue of 0xEF.
QImage Pattern(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, 90));
  return img;
}

const QRgb kKey = qRgb(0xF1, 0xFE, 0xEF);

// The text must match the whole run. The last run of the markup ends in CR LF, so it is found as
// "42\r\n" and not as "42"; a miss gives null.
aText* FindRun(TQzMiniHtml2& r, const std::string& text) {
  for (auto& t : r.Tags)
    if (auto* a = dynamic_cast<aText*>(t.get()); a && a->RunText == text) return a;
  return nullptr;
}

// Alpha is masked off on both sides. The right and bottom of a QRect are inclusive, hence the <=,
// and pixels outside the picture are skipped.
int CountColour(const QImage& img, const QRect& box, QRgb colour) {
  int n = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      if (img.valid(x, y) && (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
  return n;
}

// The line sits at the bottom of the run's height: with Top 10, Height 20 and LineHeight 14 the
// box starts at 16 and ends at 30.
QRect BoxOf(const aText& t) { return QRect(t.Left, t.Top + t.Height - t.LineHeight, t.Width, t.LineHeight); }

// The event is handed over directly and handled before sendEvent returns, so a test can check the
// effect on its next line without moving a real pointer.
void Move(QWidget* w, QPoint p) {
  QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// A label with a hand-driven clock and the desktop's "open" caught.
struct LabelFixture : ::testing::Test {
  // The label uses the host, so it is declared later and goes first. The link opener is static and
  // captures this fixture, so TearDown has to clear it; otherwise a later click would call into a
  // fixture that is gone.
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
    // Painting lays the label out, so the places and sizes of the runs can be used after this.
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
  // A key pixel was compared with the picture behind it, another pixel with the page itself. Both
  // kinds must occur in number, or wrong would stay 0 with little or nothing compared.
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
  // This pixel is well away from the x. The pattern would give 118, 250, 90 here if it showed
  // through.
  EXPECT_EQ(shown.pixel(90, 50) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(LabelFixture, LinksTurnToTheActiveColourOnHoverAndBack) {
  Show("<font size=14>go <a href=\"page\">LINK</a></font>");
  aText* link = FindRun(label->Renderer(), "LINK");
  ASSERT_NE(link, nullptr);
  const QRect box = BoxOf(*link);
  QImage before = label->grab().toImage();
  // A link is blue at rest and red under the mouse. Both colours are counted in the run's box, so
  // a drawing that puts the new colour over the old and leaves some of it at the edges is caught
  // too.
  EXPECT_GT(CountColour(before, box, qRgb(0, 0, 255)), 0);
  EXPECT_EQ(CountColour(before, box, qRgb(255, 0, 0)), 0);

  Move(label.get(), Centre(*link));
  EXPECT_EQ(link->Hover, 1);
  EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
  QImage over = label->grab().toImage();
  EXPECT_GT(CountColour(over, box, qRgb(255, 0, 0)), 0);
  EXPECT_EQ(CountColour(over, box, qRgb(0, 0, 255)), 0);

  // A move too soon after the last one would be dropped and the link would stay lit; 200 ticks are
  // enough, 100 are not.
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
  // The clock is at 1200 but this still says 1000: a skipped move leaves no trace, and both time
  // and distance are measured from the last move that was processed. The move at 1400 is far and
  // late enough.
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

  // A click that the handler does not take goes on to the link opener, so it shows up in both
  // lists, in lower case as the attribute was stored.
  QTest::mouseClick(label.get(), Qt::LeftButton, {}, Centre(*link));
  EXPECT_EQ(clicked, std::vector<std::string>{"page.htm"});
  EXPECT_EQ(opened, std::vector<std::string>{"page.htm"});

  QTest::mouseClick(label.get(), Qt::LeftButton, {}, Centre(*mail));
  ASSERT_EQ(opened.size(), 2u);
  // The two slashes after mailto: are gone when the address reaches the opener.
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
  // Tags 0 and 1 are the table and its row, so 2 is the cell. The link is not in this list, since
  // it belongs to the cell's own renderer.
  auto* td = dynamic_cast<aTDSTag*>(label->Renderer().Tags[2].get());
  ASSERT_NE(td, nullptr);
  // The cell's renderer is given the point less the cell's corner, plus 5.
  QPoint p(td->Left + in->Left - 5 + in->Width / 2, td->Top + in->Top - 5 + in->Height / 2);
  // The point undoes that shift: corner plus inner place, minus 5. With the cell at 10 and a run
  // at 30 that is 20 wide, the click goes to 45, and the cell gets 45 - 10 + 5 = 40, the middle of
  // the run.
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
    // The handler gives the item its size, and the click at 10, 10 further down relies on it to
    // land in the middle.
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
  // The box reported two left clicks, one on and one off, and nothing for the right click. The
  // user item comes through the same callback with the three form fields empty, its id as the name
  // and var1 as the value.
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
  // One parse came from the first LayOutAhead, one from the second and one from the paint at width
  // 200, for which the page made ready at 300 does not serve.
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
  // Setting the same text twice and then painting makes one parse in total.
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
  // The count is taken after a paint that may still have parsed; from here on the handler's answer
  // stands and repainting adds nothing.
  const int settled = label->ParseCount();
  label->grab();
  label->grab();
  EXPECT_EQ(label->ParseCount(), settled);
  EXPECT_NE(FindRun(label->Renderer(), "42\r\n"), nullptr);
}

// A label on a screen scaled by 2 lays its text out as at ratio 1 and draws
// the ink at the screen's own pixels: the same lines, each line's first
// glyph at twice its place at ratio 1, and letters that are not the ratio-1
// picture enlarged. Drawn at ratio 1 again, it is the ratio-1 picture.
TEST_F(LabelFixture, AtRatioTwoTheLayoutStaysAndTheInkIsDrawnAfresh) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage picture(24, 12, QImage::Format_RGB32);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 24; ++x) picture.setPixel(x, y, qRgb(x * 10, 40 + y * 15, 200 - x * 5));
  const QString picturePath = dir.filePath(QStringLiteral("dibujo.png"));
  ASSERT_TRUE(picture.save(picturePath));
  label->resize(320, 200);
  label->SetColor(clWhite);
  label->SetHtml("<font face=tahoma size=12><b>Un titulo en negrita</b></font><br>"
                 "<font face=Arial size=11>Texto <b>en negrita</b>, <u>subrayado</u> y <i>en cursiva</i> junto a "
                 "<img src=\"" + picturePath.toStdString() + "\"> una imagen.</font>"
                 "<table border=1><tr><td>celda uno</td><td><b>celda dos</b></td></tr></table>"
                 "<font face=Tahoma size=9>La ultima linea del texto.</font>");
  // The image gets ratio times the label's pixels and is told its ratio, so the painter still
  // works in label units: 320 x 200 becomes 640 x 400 at ratio 2.
  const auto drawAt = [this](qreal ratio) {
    QImage image(label->size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    label->render(&image);
    return image;
  };
  // where each line starts: the leftmost run of every line top
  const auto lineStarts = [this] {
    std::map<int, QRect> lines;
    for (auto& t : label->Renderer().Tags)
      if (auto* a = dynamic_cast<aText*>(t.get()); a && a->Width > 0 && a->RunText.find_first_not_of(" \r\n") != std::string::npos) {
        // emplace leaves an entry that is already there, so a further run at the same top replaces
        // it only when it starts more to the left.
        auto [it, fresh] = lines.emplace(a->Top, BoxOf(*a));
        if (!fresh && a->Left < it->second.left()) it->second = BoxOf(*a);
      }
    return lines;
  };
  // The places are read straight after each drawing, because the next one may lay the label out
  // again and overwrite them.
  const QImage one = drawAt(1);
  const std::map<int, QRect> linesAtOne = lineStarts();
  const QImage two = drawAt(2);
  const std::map<int, QRect> linesAtTwo = lineStarts();
  ASSERT_EQ(two.size(), one.size() * 2);
  ASSERT_GE(linesAtOne.size(), 3u);
  EXPECT_EQ(linesAtTwo, linesAtOne) << "the same runs on the same lines at the same places";

  // the first dark column of a box, in the image's own pixels
  const auto firstInk = [](const QImage& image, QRect box) {
    const qreal r = image.devicePixelRatio();
    const QRect pixels(QPoint(box.left() * r, box.top() * r), box.size() * r);
    // Columns are the outer loop, so the first dark pixel found lies in the leftmost column; -1
    // means the box holds none.
    for (int x = pixels.left(); x <= pixels.right(); ++x)
      for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        if (image.valid(x, y) && qGray(image.pixel(x, y)) < 110) return x;
    return -1;
  };
  for (const auto& [top, box] : linesAtOne) {
    const int atOne = firstInk(one, box), atTwo = firstInk(two, box);
    ASSERT_GE(atOne, 0) << "ink on the line at " << top;
    // The slack of 2 device pixels is one label pixel: ink that starts at 10 may start anywhere
    // from 18 to 22 in the larger image.
    EXPECT_LE(std::abs(atTwo - 2 * atOne), 2) << "line at " << top << ": " << atOne << " at ratio 1, " << atTwo << " at 2";
  }

  // every run keeps its weight and its lines: about as much ink at ratio 2
  // as at 1 (a face whose bold is made up by emboldening, an underline)
  const auto inkIn = [](const QImage& image, QRect box) {
    const qreal r = image.devicePixelRatio();
    const QRect pixels(QPoint(box.left() * r, box.top() * r), box.size() * r);
    double ink = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
      for (int x = pixels.left(); x <= pixels.right(); ++x)
        if (image.valid(x, y)) ink += (255 - qGray(image.pixel(x, y))) / 255.0;
    // At ratio 2 a label pixel is four device pixels, so the sum is divided by 4 to make the two
    // comparable. White counts 0 and black 1; a grey of 128 adds about 0.5.
    return ink / (r * r);
  };
  for (auto& t : label->Renderer().Tags)
    if (auto* a = dynamic_cast<aText*>(t.get()); a && a->Width > 8 && a->RunText.find_first_not_of(" \r\n") != std::string::npos) {
      const double atOne = inkIn(one, BoxOf(*a)), atTwo = inkIn(two, BoxOf(*a));
      EXPECT_GT(atTwo, 0.9 * atOne) << "\"" << a->RunText << "\": ink " << atTwo << " at ratio 2, " << atOne << " at 1";
    }

  // drawn afresh: far from the ratio-1 picture enlarged, in the text and
  // in the table's cells alike
  for (const Qt::TransformationMode mode : {Qt::FastTransformation, Qt::SmoothTransformation}) {
    const QImage enlarged = one.scaled(two.size(), Qt::IgnoreAspectRatio, mode);
    int ink = 0, different = 0;
    for (int y = 0; y < two.height(); ++y)
      for (int x = 0; x < two.width(); ++x) {
        // Pixels that are light in both pictures are left out, as the white ground would otherwise
        // swamp the share of inked pixels that differ.
        if (qGray(two.pixel(x, y)) > 200 && qGray(enlarged.pixel(x, y)) > 200) continue;
        ++ink;
        if (std::abs(qGray(two.pixel(x, y)) - qGray(enlarged.pixel(x, y))) > 48) ++different;
      }
    ASSERT_GT(ink, 2000);
    EXPECT_GT(different, ink / 5) << different << " of " << ink << " inked pixels differ from the picture at ratio 1 "
                                  << (mode == Qt::FastTransformation ? "doubled" : "enlarged smoothly");
  }

  // and at ratio 1 again, the ratio-1 picture, pixel for pixel
  EXPECT_EQ(drawAt(1), one);
}

TEST(LabelTextTest, TagsGoAndLinesAreJoined) {
  TQzHtmlLabel2 label;
  // A CR LF becomes " - ", so two in a row give "x -  - y" with two blanks in the middle. A "<"
  // without its ">" is kept as text.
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
  // A width of 2 covers pixels 0 and 1 from the edge, checked at 0 on the left and at 1 on the
  // top; the middle keeps the label's own colour.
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
  // The far corner lies away from the text, so the blue background must still show there, while
  // red ink has to appear in the top rows.
  EXPECT_EQ(png.pixel(199, 99) & 0xFFFFFF, 0x0000FFu);
  EXPECT_GT(CountColour(png, QRect(0, 0, 200, 40), qRgb(255, 0, 0)), 0);

  // Without a height the picture is as high as the content plus 5.
  EXPECT_EQ(RunRenderHtmlCommand({"--width", "120", in, out}, err), 0) << err.str();
  QImage fitted(QString::fromStdString(out));
  EXPECT_EQ(fitted.width(), 120);
  EXPECT_GT(fitted.height(), 20);
  EXPECT_LT(fitted.height(), 60);

  // A wrong command line returns 2: no width, a width that is no number, an option without its
  // value. A markup or background file that is not there returns 1.
  EXPECT_EQ(RunRenderHtmlCommand({in, out}, err), 2);
  EXPECT_EQ(RunRenderHtmlCommand({in, out, "--width", "wide"}, err), 2);
  EXPECT_EQ(RunRenderHtmlCommand({in, out, "--width"}, err), 2);
  EXPECT_EQ(RunRenderHtmlCommand({dir.filePath("none").toStdString(), out, "--width", "50"}, err), 1);
  EXPECT_EQ(RunRenderHtmlCommand({in, out, "--width", "50", "--background", "/no/such.bmp"}, err), 1);
}

}  // namespace
}  // namespace lectorio
