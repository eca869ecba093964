// Layout with the fixed-metrics host: every character of an 8-point font is
// 4 pixels wide (5 when bold) and every line of it 16 pixels high.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <string>

#include "base/Errors.h"
#include "richtext/FixedMetricsHost.h"
#include "richtext/QzHtmlLabel2.h"
#include "richtext/QzMiniHtml2.h"

namespace lectorio {
namespace {

// Lays out one piece of markup on a host with fixed metrics and lets the tests look up the
// resulting tags by text or by type, to compare their pixel positions. Sizes and target canvas are
// set before the source text; then either Parse and Layout run, which is enough for geometry, or
// Load, which also fills the page's drawing log. The expected numbers share one scheme: a margin
// of 5 on each side and 5 pixels between lines, so plain lines start at 5, 26, 47 and 68. The
// later tests drive the renderer or the label directly where they need their own pictures,
// handlers or repaints.
struct Laid {
  TFixedMetricsHost host;
  // Must stay below host: members are built in the order they are declared, and the renderer takes
  // a reference to the host.
  TQzMiniHtml2 r{host};
  TRecordingCanvas target;
  explicit Laid(const std::string& markup, int width = 400, bool paint = false) {
    r.LayoutWidth = width;
    r.VisibleHeight = 300;
    target.Resize(width, 300);
    r.TargetCanvas = &target;
    r.SetSourceText(markup);
    if (paint) {
      r.Load();
    } else {
      r.Parse();
      r.Layout();
    }
  }
  // The n-th run whose text, without the final CR LF, is `run`.
  aText& Word(const std::string& run, int n = 0) {
    for (auto& t : r.Tags)
      if (auto* a = dynamic_cast<aText*>(t.get())) {
        std::string s = a->RunText;
        if (s.size() >= 2 && s.compare(s.size() - 2, 2, "\r\n") == 0) s.resize(s.size() - 2);
        // The count goes down only when the text matches, because && skips n-- otherwise; n = 1
        // therefore means the second run with this text.
        if (s == run && n-- == 0) return *a;
      }
    // There is no reference to return for a missing word, so the throw ends the test with the
    // word's name.
    throw std::runtime_error("no word " + run);
  }
  template <class T>
  T& Nth(int n = 0) {
    // Tags are taken in the order of the list, and a class derived from T counts as a T too.
    for (auto& t : r.Tags)
      if (auto* p = dynamic_cast<T*>(t.get()))
        if (n-- == 0) return *p;
    throw std::runtime_error("no such tag");
  }
  // The cast is not checked at run time, so it relies on the host making its pages as recording
  // canvases.
  const std::vector<std::string>& PageLog() { return static_cast<TRecordingCanvas&>(r.Page()).Log; }
  bool PageLogHas(const std::string& prefix) {
    // rfind from position 0 can match only at the start, so this asks whether an entry begins with
    // the prefix; the rest of the entry may be left out.
    return std::any_of(PageLog().begin(), PageLog().end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  }
};

TEST(LineBreakTest, WordsWrapWhenTheyDoNotFit) {
  // Each word takes 16 pixels and its blank 4, so the words start 20 apart: 5, 25, 45, 65, and 85
  // for the one that no longer fits.
  Laid l("aaaa bbbb cccc dddd eeee", 100);
  EXPECT_EQ(l.Word("aaaa").Left, 5);
  EXPECT_EQ(l.Word("bbbb").Left, 25);
  EXPECT_EQ(l.Word("dddd").Left, 65);
  EXPECT_EQ(l.Word("dddd").Top, 5);
  EXPECT_EQ(l.Word("eeee").Left, 5);   // 85 + 16 + 5 > 100
  EXPECT_EQ(l.Word("eeee").Top, 26);  // 5 + 16 + 5
  EXPECT_EQ(l.Word("eeee").LineNo, 1);
  // The bottom of the last line, 26 + 16, without the margin under it.
  EXPECT_EQ(l.r.ContentBottom, 42);
}

TEST(LineBreakTest, AWordWiderThanTheLineStaysOnItsLine) {
  Laid l("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx y", 100);  // 35 characters: 140 pixels
  EXPECT_EQ(l.Word("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx").Left, 5);
  // The word would end at 145, but it already stands at the start of a line, so no empty line is
  // put before it; only "y" moves down.
  EXPECT_EQ(l.Word("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx").Top, 5);
  EXPECT_EQ(l.Word("y").Top, 26);
  // An overlong word does not widen the page.
  EXPECT_EQ(l.r.PageWidth(), 100);
}

TEST(LineBreakTest, SourceLineBreaksAreNotBlanksAndBreakingTagsBreak) {
  Laid l("one\r\ntwo three<br>four<p>five</p>six<hr>seven", 400);
  // The source line break does not split the run: 3 + 2 + 3 characters of 4 pixels give 32.
  EXPECT_EQ(l.Word("one\r\ntwo").Width, 32);  // CR LF measured as two characters
  EXPECT_EQ(l.Word("three").Top, 5);
  EXPECT_EQ(l.Word("four").Top, 26);
  // One step of 21 from "four": a paragraph that opens after text breaks the line once, and its
  // closing tag breaks once more before "six".
  EXPECT_EQ(l.Word("five").Top, 47);
  EXPECT_EQ(l.Word("six").Top, 68);
  EXPECT_EQ(l.Nth<aHorizontalRule>().Top, 89);
  EXPECT_EQ(l.Nth<aHorizontalRule>().Height, 24);
  EXPECT_EQ(l.Word("seven").Left, 5);  // the rule is as wide as the page
  // The rule's top and height plus the line gap: 89 + 24 + 5.
  EXPECT_EQ(l.Word("seven").Top, 118);
}

TEST(AlignTest, RightCentreAndOthers) {
  struct Case {
    const char* markup;
    int left;
  };
  // "Hi" is 8 pixels wide, so flush right it starts at 200 - 5 - 8 = 187. Only the spelling
  // "centre" centres; "center" leaves the line at the margin. A line is moved when a tag ends it,
  // which is why the <br> in the last case is enough without a closing </div>.
  const Case cases[] = {
      {"<p align=\"right\">Hi</p>", 187},  // ends at 195
      {"<p align=\"centre\">Hi</p>", 96},  // 5 + (200 - 8 - 10) / 2
      {"<p align=\"center\">Hi</p>", 5},
      {"<p align=\"left\">Hi</p>", 5},
      {"<p align=\"right\">Hi", 5},       // no line-ending tag after it
      {"<div align=right>Hi<br>", 187},
  };
  for (const Case& c : cases) EXPECT_EQ(Laid(c.markup, 200).Word("Hi").Left, c.left) << c.markup;
}

TEST(AlignTest, EachWrappedLineIsAlignedOnItsOwn) {
  Laid l("<p align=right>aaaa bbbb cccc dddd eeee ffff</p>", 60);
  // The blank after "bbbb" is counted in the 40 pixels: 16 + 4 + 16 + 4. The shift of 10 is added
  // to the margin of 5.
  EXPECT_EQ(l.Word("aaaa").Left, 15);  // line of 40 pixels moved by 60 - 40 - 10
  EXPECT_EQ(l.Word("cccc").Left, 15);
  EXPECT_EQ(l.Word("cccc").Top, 26);
  // The last line has no blank at its end, so it is 4 pixels shorter and moves by 14 instead of
  // 10.
  EXPECT_EQ(l.Word("eeee").Left, 19);  // line of 36 pixels
  EXPECT_EQ(l.Word("ffff").Left, 39);
  EXPECT_EQ(l.Word("ffff").Top, 47);
}

TEST(LineHeightTest, ALargeWordMovesTheLineDownAndSetsTheHitBox) {
  Laid l("a<font size=16>BIG</font>c<br>d", 400);
  aText& a = l.Word("a");
  aText& big = l.Word("BIG");
  aText& c = l.Word("c");
  EXPECT_EQ(big.Top, 5);
  EXPECT_EQ(big.Height, 32);
  EXPECT_EQ(a.Top, 21);  // 5 + 32 - 16: a common bottom line
  EXPECT_EQ(c.Top, 21);
  EXPECT_EQ(a.LineHeight, 32);
  EXPECT_EQ(c.LineHeight, 32);
  // The next line starts below the tallest word: 5 + 32 + 5.
  EXPECT_EQ(l.Word("d").Top, 42);
  // The small word is hit anywhere in the height of its line, not only on
  // its own glyphs (21 to 37).
  EXPECT_TRUE(a.ContainsPoint(a.Left + 1, 6));
  // The line box runs from 5 to 37, and its bottom edge still counts as a hit.
  EXPECT_TRUE(c.ContainsPoint(c.Left + 1, 37));
  EXPECT_FALSE(a.ContainsPoint(a.Left + 1, 4));
  // Only the height is taken from the line; sideways the word keeps its own width.
  EXPECT_FALSE(a.ContainsPoint(a.Left + a.Width + 1, 10));
  Laid alone("a<br>d", 400);
  EXPECT_FALSE(alone.Word("a").ContainsPoint(6, 22));  // without the big word the line ends at 21

  // The press finds the small word through its line box.
  l.r.MouseDown(nullptr, TMouseButton::mbLeft, 0, a.Left + 1, 8);
  EXPECT_EQ(l.r.HotItem, &a);
}

TEST(ListTest, ItemsAreIndentedAndMarked) {
  // Painted, since the bullets and numbers are checked in the drawing log.
  Laid l("<ul><li>a</li><li>b</li></ul>after<ol><li>x</li><li>y<ol><li>z</li></ol></li></ol>", 400, true);
  EXPECT_EQ(l.Nth<aLISTag>(0).Left, 5);
  EXPECT_EQ(l.Nth<aLISTag>(0).Top, 10);  // the list breaks the line after itself
  // A list indents by 50 from the margin of 5.
  EXPECT_EQ(l.Word("a").Left, 55);
  EXPECT_EQ(l.Word("b").Left, 55);
  EXPECT_EQ(l.Word("b").Top, 31);
  EXPECT_EQ(l.Word("after").Left, 5);
  EXPECT_EQ(l.Word("z").Left, 105);  // nested: one more indent
  // Items count in source order through both lists: a and b are 0 and 1, x and y are 2 and 3, and
  // the nested z is 4.
  EXPECT_EQ(l.Nth<aLISTag>(2).Number, 1);
  EXPECT_EQ(l.Nth<aLISTag>(3).Number, 2);
  EXPECT_EQ(l.Nth<aLISTag>(4).Number, 1);  // the inner list numbers its own items again
  // Bullets: black circles for <ul>; numbers with a dot for <ol>.
  const aLISTag& first = l.Nth<aLISTag>(0);
  // The mark is 8 pixels square, 25 to the left of the text and 4 below the item's top.
  EXPECT_TRUE(l.PageLogHas("ellipse 30," + std::to_string(first.Top + 4) + "-38," + std::to_string(first.Top + 12) +
                           " pen=EFFEF1 brush=000000"));
  EXPECT_TRUE(l.PageLogHas("text 30," + std::to_string(l.Nth<aLISTag>(2).Top) + " \"1.\""));
  EXPECT_TRUE(l.PageLogHas("text 30," + std::to_string(l.Nth<aLISTag>(3).Top) + " \"2.\""));
}

TEST(ListTest, ListTypes) {
  struct Case {
    const char* markup;
    const char* mark;
  };
  // The item's top is 10, so its mark spans 14 to 22. "disk" gives a square, as "square" does;
  // "round" or no type gives the circle.
  const Case cases[] = {
      {"<ul type=\"square\"><li>a</li></ul>", "rect 30,14-38,22 pen=EFFEF1 brush=000000"},
      {"<ul type=disk><li>a</li></ul>", "rect 30,14-38,22 pen=EFFEF1 brush=000000"},
      {"<ul type=round><li>a</li></ul>", "ellipse 30,14-38,22 pen=EFFEF1 brush=000000"},
      {"<ul><li>a</li></ul>", "ellipse 30,14-38,22 pen=EFFEF1 brush=000000"},
  };
  for (const Case& c : cases) EXPECT_TRUE(Laid(c.markup, 400, true).PageLogHas(c.mark)) << c.markup;
  // An unknown type draws no mark at all, rather than falling back to the circle.
  Laid none("<ul type=other><li>a</li></ul>", 400, true);
  EXPECT_FALSE(none.PageLogHas("ellipse"));
  // The position is part of the prefix, so a rectangle drawn elsewhere on the page would not fail
  // this.
  EXPECT_FALSE(none.PageLogHas("rect 30,14"));
}

TEST(BlockquoteTest, IndentsByFiftyAndAddsFiveWhenALineStartsInside) {
  Laid l("a<blockquote>q<br>r<br><p>s</p></blockquote>t", 400);
  EXPECT_EQ(l.Word("q").Left, 55);
  EXPECT_EQ(l.Word("q").Top, 26);
  EXPECT_EQ(l.Word("r").Left, 55);
  EXPECT_EQ(l.Word("r").Top, 47);
  // After <br> the pen stands at 55, not 5, so the paragraph breaks once more.
  EXPECT_EQ(l.Word("s").Top, 73);
  EXPECT_EQ(l.Word("t").Left, 5);
  Laid outside("a<br>r<br><p>s</p>", 400);
  // Outside the quote the pen is back at the margin after <br>, so <p> finds nothing to break and
  // the lines keep their step of 21.
  EXPECT_EQ(outside.Word("s").Top, 47);
  Laid nested("<blockquote><indent>x</indent></blockquote>", 400);
  EXPECT_EQ(nested.Word("x").Left, 55);  // the pen goes to 55 at each start, whatever the depth
}

TEST(TableTest, ColumnsTakeTheirWidestCell) {
  Laid l("<table><tr><td>aa</td><td>bbbb</td></tr><tr><td>cccccc</td><td>d</td></tr></table>after", 400, true);
  aTDSTag& a = l.Nth<aTDSTag>(0);
  aTDSTag& b = l.Nth<aTDSTag>(1);
  aTDSTag& c = l.Nth<aTDSTag>(2);
  aTDSTag& d = l.Nth<aTDSTag>(3);
  EXPECT_EQ(a.Left, 5);
  EXPECT_EQ(a.Width, 34);  // "cccccc" (24) plus 10
  // The second column starts where the first ends: 5 + 34.
  EXPECT_EQ(b.Left, 39);
  EXPECT_EQ(b.Width, 26);  // "bbbb" (16) plus 10
  EXPECT_EQ(c.Left, 5);
  EXPECT_EQ(d.Left, 39);
  EXPECT_EQ(a.Top, 5);
  EXPECT_EQ(a.Height, 26);  // the cell's page: 5 + 16 + 5
  EXPECT_EQ(c.Top, 31);
  // The first index is the column and the second the row: "aa" needs 8 + 10, and "cccccc" below it
  // 24 + 10. The larger of the two becomes the column's width.
  EXPECT_EQ(l.Nth<aTableSTag>().GridAt(0, 0), 18);
  EXPECT_EQ(l.Nth<aTableSTag>().GridAt(0, 1), 34);
  EXPECT_EQ(l.Nth<aTRSTag>(0).CellCount, 2);
  EXPECT_EQ(l.Nth<aTRSTag>(1).RowIndex, 1);
  // Each cell is framed in black and drawn by its own renderer.
  EXPECT_TRUE(l.PageLogHas("frame 5,5-39,31 pen=000000 width=1"));
  // The edges come from both columns and both rows: 39 + 26 = 65 across and 31 + 26 = 57 down.
  EXPECT_TRUE(l.PageLogHas("frame 39,31-65,57 pen=000000 width=1"));
  EXPECT_TRUE(l.PageLogHas("copy rows 0+26 width 34 to 5,5"));
  EXPECT_EQ(l.r.SubRenderers.size(), 4u);
  // Only a lower bound, the bottom of the second row, because "after" follows the table.
  EXPECT_GE(l.r.ContentBottom, 57);
}

TEST(TableTest, WidthsOfTablesAndCells) {
  Laid l("<table width=\"50%\"><tr><td>a</td><td width=300>bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb</td></tr></table>", 400);
  // The cell is measured at 290 but cut at the table's width of 190.
  aTDSTag& wide = l.Nth<aTDSTag>(1);
  // The first column holds "a": 4 + 10 = 14. The table's 190 is half of 400, less 10.
  EXPECT_EQ(wide.Left, 5 + 14);
  EXPECT_EQ(wide.Width, 190 - 19);
  // Text of a cell breaks at the cell's width.
  Laid narrow("<table width=110><tr><td>aaaa bbbb cccc</td><td>x</td></tr></table>", 400);
  // At a wrap width of 45 a second word would need 25 + 16 + 5 = 46, so each word gets its own
  // line. The height is then 47 + 16 + 5 = 68.
  EXPECT_EQ(narrow.Nth<aTDSTag>(0).Height, 68);  // three lines at a wrap width of (100 - 10) / 2
}

TEST(TableTest, NestedTablesLiveInTheirCell) {
  Laid l("<table><tr><td>A<table><tr><td>B</td></tr></table></td></tr></table>", 400, true);
  // The inner table's cell is not counted here: it belongs to the renderer of the outer cell,
  // which lays out its own tables in turn.
  EXPECT_EQ(l.r.SubRenderers.size(), 1u);
  TQzMiniHtml2& cell = *l.r.SubRenderers[0];
  EXPECT_EQ(cell.SubRenderers.size(), 1u);
  EXPECT_EQ(cell.NestingLevel(), 1);
  EXPECT_EQ(cell.SubRenderers[0]->NestingLevel(), 2);
}

TEST(RuleTest, WidthsAndShading) {
  Laid plain("<hr>", 200, true);
  const aHorizontalRule& r = plain.Nth<aHorizontalRule>();
  // Without a width the rule is only 2 pixels wide, centred on the page's middle at 100, and 4
  // high.
  EXPECT_TRUE(plain.PageLogHas("rect 99," + std::to_string(r.Top + 5) + "-101," + std::to_string(r.Top + 9) +
                               " pen=000000 brush=EFFEF1"));
  // The full width stops at both margins, 5 and 195; size gives the height, and noshade changes
  // the fill to grey.
  Laid full("<hr width=\"100%\" size=2 noshade>", 200, true);
  const aHorizontalRule& f = full.Nth<aHorizontalRule>();
  EXPECT_TRUE(full.PageLogHas("rect 5," + std::to_string(f.Top + 5) + "-195," + std::to_string(f.Top + 7) +
                              " pen=000000 brush=808080"));
}

TEST(PictureTest, SourcesAndSizes) {
  TFixedMetricsHost host;
  host.pictureFiles["c:/pics/a.bmp"] = {40, 30};
  host.pictureFiles["/opt/lectorio/logo.bmp"] = {20, 10};
  host.pictureFiles["/srv/data/b.gif"] = {7, 9};
  host.pictureFiles["/home/ana/c.jpg"] = {11, 12};
  host.environment["data"] = "/srv/data";
  host.resources["ARROW"] = {16, 16};
  TQzMiniHtml2 r(host);
  r.LayoutWidth = 1000;
  // The sources cover a drive written with a bar, the program's own folder, a variable from the
  // host's environment, a missing file, a resource and a plain absolute path.
  r.SetSourceText(
      "<img src=\"file:///c|/pics/a.bmp\"><img src=\"%APP%logo.bmp\"><img src=\"%data%/b.gif\">"
      "<img src=missing.bmp><img src=missing.bmp width=50><img src=res:arrow><img src=file:///home/ana/c.jpg>"
      "<img src=\"file:///c|/pics/a.bmp\" height=x>");
  r.Parse();
  r.Layout();
  // The pictures stand side by side without text between them, so the tag index is also the
  // picture's number.
  auto pic = [&](int n) -> aPicture& { return *dynamic_cast<aPicture*>(r.Tags[n].get()); };
  EXPECT_EQ(pic(0).Path, "c:/pics/a.bmp");
  EXPECT_EQ(pic(0).Scheme, "file");
  EXPECT_EQ(pic(0).Width, 40);
  EXPECT_EQ(pic(1).Path, "/opt/lectorio/logo.bmp");
  EXPECT_EQ(pic(1).Height, 10);
  EXPECT_EQ(pic(2).Path, "/srv/data/b.gif");
  // A missing file does not stop the layout: it takes a place of 105 by 105, and a width given in
  // the tag replaces that one side only.
  EXPECT_EQ(pic(3).Width, 105);
  EXPECT_EQ(pic(3).Height, 105);
  EXPECT_EQ(pic(4).Width, 50);
  EXPECT_EQ(pic(4).Height, 105);
  // The name is kept as written, and the resource is still found under "ARROW".
  EXPECT_EQ(pic(5).Path, "arrow");
  EXPECT_EQ(pic(5).Width, 16);
  EXPECT_EQ(pic(6).Path, "/home/ana/c.jpg");
  EXPECT_EQ(pic(6).Width, 11);
  // "x" is no number, so the picture's own height stays.
  EXPECT_EQ(pic(7).Height, 30);

  TQzMiniHtml2 bad(host);
  bad.SetSourceText("<img src=res:nothing>");
  bad.Parse();
  // Unlike a missing file, a missing resource is an error, and it comes up in Layout, after Parse
  // has gone through.
  EXPECT_THROW(bad.Layout(), LectorioError);
}

TEST(FormTest, ElementsTakeTheirSizesAndTheFormOfTheirPlace) {
  Laid l("<form name=f action=go><input type=submit value=send><input type=checkbox><input type=text></form>"
         "<input type=button value=ok>",
         400);
  aFormElement& send = l.Nth<aFormElement>(0);
  EXPECT_EQ(send.FormName, "f");
  EXPECT_EQ(send.FormAction, "go");
  EXPECT_EQ(send.Width, 24);  // two blanks and "send" in Arial 8
  EXPECT_EQ(send.Height, 18);
  EXPECT_EQ(l.Nth<aFormElement>(1).Width, 16);
  EXPECT_EQ(l.Nth<aFormElement>(1).Height, 12);
  EXPECT_EQ(l.Nth<aFormElement>(2).Width, 0);
  // This button stands after </form>, so it must not inherit the form's name.
  EXPECT_EQ(l.Nth<aFormElement>(3).FormName, "");
}

TEST(UserItemTest, TheHandlerSizesAndDrawsTheItem) {
  TFixedMetricsHost host;
  TQzMiniHtml2 r(host);
  TRecordingCanvas target;
  r.TargetCanvas = &target;
  r.LayoutWidth = 300;
  r.VisibleHeight = 100;
  // Both handlers are set before Load, which sizes the item and draws it in the same call.
  r.OnUserDefinedUpdate = [](aUserDefined&, const std::string& id, const std::string& type, int& w, int& h,
                             std::string& v1, std::string&, std::string&) {
    if (type == "img") {
      w = 30 + static_cast<int>(id.size());
      h = 20;
      v1 = "seen";
    }
  };
  std::string drawn;
  r.OnUserDefinedDraw = [&](aUserDefined&, const std::string& id, const std::string&, TCanvas&, const TRect& rect,
                            const std::string& v1, const std::string&, const std::string&) {
    drawn = id + " " + std::to_string(rect.Left) + "," + std::to_string(rect.Top) + "," + std::to_string(rect.Width()) +
            "x" + std::to_string(rect.Height()) + " " + v1;
  };
  r.SetSourceText("<user type=img id=12>");
  r.Load();
  // The two characters of the id give a width of 30 + 2, and "seen" has travelled from the update
  // handler to the drawing one.
  EXPECT_EQ(drawn, "12 5,5,32x20 seen");
}

TEST(AutoHeightTest, TheLabelTakesTheHeightOfItsContent) {
  TFixedMetricsHost host;
  TQzHtmlLabel2 label(nullptr, host);
  // Lower than the content on purpose, so that the label has to grow.
  label.resize(300, 40);
  label.SetAutoHeight(true);
  label.SetHtml("one<br>two<br>three");
  // grab() makes the label paint without being shown; the second one lets a change of height from
  // the first settle.
  label.grab();
  label.grab();
  // Content bottom: the third line ends at 47 + 16 = 63; plus 5.
  EXPECT_EQ(label.Renderer().ContentBottom, 63);
  EXPECT_EQ(label.height(), 68);
  const int parses = label.ParseCount();
  label.grab();
  EXPECT_EQ(label.ParseCount(), parses);  // the settled label only copies its page

  label.SetAutoHeight(false);
  label.SetHtml("one");
  label.grab();
  // "one" would need only 26 pixels, but with the automatic height off the label keeps its last
  // height.
  EXPECT_EQ(label.height(), 68);
}

TEST(AutoHeightTest, AWidthChangeReflowsAtTheNextPaint) {
  TFixedMetricsHost host;
  TQzHtmlLabel2 label(nullptr, host);
  label.resize(200, 100);
  label.SetHtml("aaaa bbbb cccc dddd eeee");
  label.grab();
  // All five words fit on one line here, the last ending at 101, so the bottom is 5 + 16.
  EXPECT_EQ(label.Renderer().ContentBottom, 21);
  label.resize(60, 100);
  label.grab();
  // At 60 pixels two words fit on a line; the third line starts at 47 and ends at 63, although the
  // text was not set again.
  EXPECT_EQ(label.Renderer().ContentBottom, 63);
}

TEST(SelectionTest, AHighlightIsDrawnOverTheRunAndScrollsIntoView) {
  Laid l("a<br>b<br>c<br>d<br><hi>e</hi>", 200, true);
  const aText& e = l.Word("e");
  EXPECT_EQ(e.Highlighted, 1);
  EXPECT_TRUE(l.PageLogHas("text " + std::to_string(e.Left) + "," + std::to_string(e.Top) + " \"e\""));
  // The highlighted run appears twice at the same place in the log, once more than a plain run's
  // single drawing. The prefix stops after the position, so both entries count whatever follows
  // it.
  EXPECT_EQ(std::count_if(l.PageLog().begin(), l.PageLog().end(),
                          [&](const std::string& s) { return s.rfind("text " + std::to_string(e.Left) + "," + std::to_string(e.Top), 0) == 0; }),
            2);
  // The page (110 rows) fits the visible 300 rows: no scrolling remains.
  EXPECT_EQ(l.r.ScrollY, 0);
}

}  // namespace
}  // namespace lectorio
