// Markup no author meant to write: it must end, in bounded memory, with
// something on the page.
#include <gtest/gtest.h>

#include <string>

#include "richtext/FixedMetricsHost.h"
#include "richtext/QtRenderHost.h"
#include "richtext/QzMiniHtml2.h"

namespace lectorio {
namespace {

std::string Repeat(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * n);
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct Loaded {
  TFixedMetricsHost host;
  TQzMiniHtml2 r{host};
  TRecordingCanvas target;
  explicit Loaded(const std::string& markup, int width = 400) {
    // Width, target and markup are in place before Load, which takes the markup through parsing
    // and layout in one call.
    r.LayoutWidth = width;
    r.VisibleHeight = 300;
    target.Resize(width, 300);
    r.TargetCanvas = &target;
    r.SetSourceText(markup);
    r.Load();
  }
};

TEST(OddMarkupTest, DeeplyNestedTagsStopPushingAtTheDepthLimit) {
  // 60000 start tags go in, but those past the limit are not put on the stack. The end tags then
  // outnumber what is open, and closing too often has to leave an empty stack, not fail.
  Loaded l(Repeat("<b><font size=9><blockquote>", 20000) + "x" + Repeat("</blockquote></font></b>", 20000));
  EXPECT_TRUE(l.r.State.Stack.empty());
  Loaded open(Repeat("<i>", 100000) + "x");
  EXPECT_EQ(open.r.State.Stack.size(), static_cast<std::size_t>(TRenderLimits::kMaxOpenTags));
  EXPECT_LE(open.r.PageHeight(), TRenderLimits::kMaxPageSide);
}

TEST(OddMarkupTest, AHugeTableKeepsNinetyNineColumnWidths) {
  std::string row = "<tr>" + Repeat("<td>c</td>", 150) + "</tr>";
  Loaded l("<table>" + Repeat(row, 150) + "</table>", 2000);
  int cells = 0, beyond = 0;
  for (auto& t : l.r.Tags)
    if (auto* c = dynamic_cast<aTDSTag*>(t.get())) {
      ++cells;
      if (c->Col >= TRenderLimits::kGridSize) {
        ++beyond;
        EXPECT_EQ(c->Width, 0);
      }
    }
  EXPECT_EQ(cells, 150 * 150);
  // 150 cells in a row less the 99 that can get a width leaves 51, and over 150 rows that makes
  // 7650.
  EXPECT_EQ(beyond, 51 * 150);
  EXPECT_LE(l.r.PageHeight(), TRenderLimits::kMaxPageSide);
}

TEST(OddMarkupTest, UnterminatedAndUnmatchedTags) {
  const std::string cases[] = {
      Repeat("<b", 20000),
      Repeat("<td>x", 20000),
      Repeat("<th>", 20000) + "</th>",
      Repeat("<table><tr>", 5000),
      Repeat("<tr><td>", 5000),
      Repeat("<ol><li>", 5000),
      Repeat("<p bgcolor=clred>x", 20000),
      Repeat("</table></tr></p></ol>", 20000),
      Repeat("<a href=x>", 20000),
      Repeat("<dynamic", 1000),
      Repeat("<img src=\"", 1000) + Repeat("a=\"b ", 1000),
      Repeat("&amp;", 50000),
  };
  // Getting as far as the check is most of the test, since a crash or an endless loop would show
  // before it. The message is cut to 40 characters because the markup runs to hundreds of
  // thousands.
  for (const std::string& markup : cases) {
    Loaded l(markup);
    EXPECT_FALSE(l.r.Tags.empty()) << markup.substr(0, 40);
  }
}

TEST(OddMarkupTest, ADynamicHandlerThatAlwaysAnswersAnotherDynamicTag) {
  TFixedMetricsHost host;
  TQzMiniHtml2 r(host);
  TRecordingCanvas target;
  r.TargetCanvas = &target;
  r.LayoutWidth = 300;
  int calls = 0;
  r.OnDynamicUpdate = [&](TQzMiniHtml2&, const std::string& id, std::string& text) {
    ++calls;
    // The id grows by one x with each answer, a, ax, axx, so the replacements would not end by
    // themselves. One call beyond the permitted number is made, and the text then counts as
    // truncated.
    text = "x<dynamic id=" + id + "x>";
  };
  r.SetSourceText("<dynamic id=a>");
  r.Load();
  EXPECT_EQ(calls, TRenderLimits::kMaxDynamicReplacements + 1);
  EXPECT_TRUE(r.Truncated());

  // An answer that doubles the text each time stops at the size limit.
  r.OnDynamicUpdate = [](TQzMiniHtml2&, const std::string&, std::string& text) {
    text = std::string(300000, 'y') + "<dynamic id=a><dynamic id=b>";
  };
  r.Load();
  EXPECT_TRUE(r.Truncated());
}

TEST(OddMarkupTest, TablesNestedInCellsStopAtTheNestingLimit) {
  std::string markup = "deepest";
  for (int i = 0; i < 40; ++i) markup = "<table><tr><td>" + markup + "</td></tr></table>";
  Loaded l(markup);
  int depth = 0;
  TQzMiniHtml2* r = &l.r;
  while (!r->SubRenderers.empty()) {
    r = r->SubRenderers[0].get();
    ++depth;
  }
  // A cell's body has a renderer of its own, so following the first one down counts the nesting.
  // 40 tables are offered, and the walk ends one step past the limit.
  EXPECT_EQ(depth, TRenderLimits::kMaxCellNesting + 1);
  EXPECT_TRUE(r->Tags.size() <= 1);  // the cell past the limit is left empty
}

TEST(OddMarkupTest, HugeSizesWithTheQtHost) {
  QtRenderHost host;
  TQzMiniHtml2 r(host);
  auto target = host.CreatePage();
  target->Resize(300, 200);
  r.TargetCanvas = target.get();
  r.LayoutWidth = 300;
  r.VisibleHeight = 200;
  r.SetSourceText(
      "<font size=100000>Big</font><font size=-50>neg</font><img src=none width=99999999 height=99999999>"
      "<hr size=999999999><user id=1><table width=999999999><tr><td width=999999999>x</td></tr></table>");
  r.Load();
  EXPECT_LE(r.PageHeight(), TRenderLimits::kMaxPageSide);
  // The table asks for 999999999, but the page keeps the width it was laid out for.
  EXPECT_EQ(r.PageWidth(), 300);
}

}  // namespace
}  // namespace lectorio
