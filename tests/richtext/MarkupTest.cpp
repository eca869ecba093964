// The markup: tag names, runs, entities, attributes, colours, widths,
// dynamic tags, cell bodies and the formatting state the tags build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "richtext/FixedMetricsHost.h"
#include "richtext/QzMiniHtml2.h"

namespace lectorio {
namespace {

// "aBSTag aText(x) aSpace aBETag" for the parsed list; runs show their text
// with CR and LF as \r and \n.
std::string Describe(const TQzMiniHtml2& r) {
  std::string out;
  for (const auto& t : r.Tags) {
    if (!out.empty()) out += ' ';
    out += t->ClassName();
    if (auto* text = dynamic_cast<const aText*>(t.get())) {
      std::string run;
      for (char c : text->RunText) run += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
      out += "(" + run + ")";
    }
  }
  return out;
}

// The renderer is built from the host, so the host has to stand first. The width is set before
// Parse because widths in attributes are worked out from it; nothing is laid out here, so
// positions mean nothing yet.
struct Parsed {
  TFixedMetricsHost host;
  TQzMiniHtml2 r{host};
  explicit Parsed(const std::string& markup, int width = 400) {
    r.LayoutWidth = width;
    r.VisibleHeight = 300;
    r.SetSourceText(markup);
    r.Parse();
  }
  // Gives the tag at place n, counted from 0, among those that are a T. The count goes down only
  // when the cast succeeds, and the cast also accepts derived classes. A miss throws, so there is
  // no null to check for.
  template <class T>
  T& Nth(int n = 0) {
    for (auto& t : r.Tags)
      if (auto* p = dynamic_cast<T*>(t.get()))
        if (n-- == 0) return *p;
    throw std::runtime_error("no such tag");
  }
};

struct TagCase {
  const char* markup;
  const char* tags;  // every list ends with the run of the final CR LF
};

class TagListTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(TagListTest, GivesTheTagList) {
  Parsed p(GetParam().markup);
  EXPECT_EQ(Describe(p.r), GetParam().tags) << GetParam().markup;
}

// Several names lead to the same class: indent to the blockquote, div to the p, hi to the
// selection. The end tags of img, hr, input and user leave nothing behind, while </br> gives
// another aBRTag, so "<br></br><br />" makes three.
INSTANTIATE_TEST_SUITE_P(
    EveryTagOfTheTable, TagListTest,
    ::testing::Values(
        TagCase{"<body>x</body>", "aBodySTag aText(x) aBodyETag aText(\\r\\n)"},
        TagCase{"<font>x</font>", "aFontSTag aText(x) aFontETag aText(\\r\\n)"},
        TagCase{"<blockquote></blockquote><indent></indent>",
                "aBlockquoteSTag aBlockquoteETag aBlockquoteSTag aBlockquoteETag aText(\\r\\n)"},
        TagCase{"<p></p><div></div>", "aPSTag aPETag aPSTag aPETag aText(\\r\\n)"},
        TagCase{"<br></br><br />", "aBRTag aBRTag aBRTag aText(\\r\\n)"},
        TagCase{"<u></u><b></b><s></s><i></i>", "aUSTag aUETag aBSTag aBETag aSSTag aSETag aISTag aIETag aText(\\r\\n)"},
        TagCase{"<a href=x></a>", "aASTag aAETag aText(\\r\\n)"},
        TagCase{"<ul><li></li></ul><ol></ol>", "aULSTag aLISTag aLIETag aULETag aOLSTag aOLETag aText(\\r\\n)"},
        TagCase{"<img src=a.bmp></img><hr></hr>", "aPicture aHorizontalRule aText(\\r\\n)"},
        TagCase{"<form></form><input type=checkbox></input><user id=1></user>",
                "aFormSTag aFormETag aFormElement aUserDefined aText(\\r\\n)"},
        TagCase{"<selection></selection><hi></hi>",
                "aSelectionSTag aSelectionETag aSelectionSTag aSelectionETag aText(\\r\\n)"},
        TagCase{"<sub></sub><sup></sup>", "aSubSTag aSubETag aSupSTag aSupETag aText(\\r\\n)"},
        TagCase{"<table><tr><td>a</td><th>b</th></tr></table>",
                "aTableSTag aTRSTag aTDSTag aTDETag aTHSTag aTHETag aTRETag aTableETag aText(\\r\\n)"},
        TagCase{"<B>x</B><FONT SIZE=2>", "aBSTag aText(x) aBETag aFontSTag aText(\\r\\n)"}));

// A name that makes no tag still ends the run before it, and the text between its tags stays: the
// title's T and the script's s come out as ordinary runs. The blank matters in "<br />", since
// "<br/>" gives no aBRTag.
INSTANTIATE_TEST_SUITE_P(
    NamesThatVanish, TagListTest,
    ::testing::Values(
        TagCase{"<html><head><title>T</title></head><script>s</script></html>", "aText(T) aText(s) aText(\\r\\n)"},
        TagCase{"a<center>b</center>c", "aText(a) aText(b) aText(c\\r\\n)"},
        TagCase{"a<br/>b", "aText(a) aText(b\\r\\n)"},
        TagCase{"a<>b< >c", "aText(a) aText(b) aText(c\\r\\n)"},
        TagCase{"</ b>x", "aText(x\\r\\n)"}));

// Outside a link a blank ends the run and becomes an aSpace, while a tab, CR or LF stays within
// the run. Inside a link the run keeps its blanks, so "Go on" is one piece, and an aSpace follows
// it if it holds a blank; "Go" gets none.
INSTANTIATE_TEST_SUITE_P(
    RunsAndBlanks, TagListTest,
    ::testing::Values(
        TagCase{"a  b", "aText(a) aSpace aSpace aText(b\\r\\n)"},
        TagCase{" a", "aSpace aText(a\\r\\n)"},
        TagCase{"a\tb", "aText(a\tb\\r\\n)"},
        TagCase{"one\r\ntwo", "aText(one\\r\\ntwo\\r\\n)"},
        TagCase{"<a href=x>Go on</a>", "aASTag aText(Go on) aSpace aAETag aText(\\r\\n)"},
        TagCase{"<a href=x>Go</a>", "aASTag aText(Go) aAETag aText(\\r\\n)"},
        TagCase{"<a href=x> </a>", "aASTag aText( ) aSpace aAETag aText(\\r\\n)"}));

// The text is decoded once: &amp;lt; becomes &lt; and stays so. &nbsp; turns into an aSpace and so
// splits the run, &copy; becomes the three characters (c), and an unknown name or a numeric code
// is left as written.
INSTANTIATE_TEST_SUITE_P(
    Entities, TagListTest,
    ::testing::Values(
        TagCase{"x&NBSP;y", "aText(x) aSpace aText(y\\r\\n)"},
        TagCase{"&lt;&GT;&amp;&quot;&copy;", "aText(<>&\"(c)\\r\\n)"},
        TagCase{"&amp;lt;", "aText(&lt;\\r\\n)"},
        TagCase{"&euro;&#65;", "aText(&euro;&#65;\\r\\n)"}));

// A ">" with no "<" before it changes how the rest is read: the b tags after it come out as text.
// End tags with nothing open still enter the list, and no end tag is made up for a b left open.
INSTANTIATE_TEST_SUITE_P(
    UnclosedAndStray, TagListTest,
    ::testing::Values(
        TagCase{"3 > 2 <b>x</b>", "aText(3) aSpace aText(>) aSpace aText(2) aSpace aText(<b>x</b>\\r\\n)"},
        TagCase{"a <b", "aText(a) aSpace aText(<b\\r\\n)"},
        TagCase{"</b></font></p>x", "aBETag aFontETag aPETag aText(x\\r\\n)"},
        TagCase{"<b>open", "aBSTag aText(open\\r\\n)"}));

TEST(AttributeTest, Forms) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, std::string>> pairs;
  };
  // Names and values are stored in lower case and in the order of the text, and the pairs are
  // compared in that order. A repeated name keeps one entry with the later value.
  const Case cases[] = {
      {" href=\"Page.HTM\"", {{"href", "page.htm"}}},
      {" a=1 b=\"Two Words\" c=3", {{"a", "1"}, {"b", "two words"}, {"c", "3"}}},
      {" size = 10", {{"10", "true"}}},  // no blanks around "=" allowed
      {" noshade size=2", {{"noshade size", "2"}, {"size", "2"}}},  // a bare word counts only when last
      {" size=2 noshade", {{"size", "2"}, {"noshade", "true"}}},
      {" a=1 a=2", {{"a", "2"}}},
      {" a=1 a=\"\"", {}},  // an empty value removes the name
      {" title=\"open", {{"open", "true"}}},
      {" x=\"a=1", {{"a", "1"}}},
      {" Value=\"&amp;\"", {{"value", "&amp;"}}},  // no entities in attributes
      {" checked", {{"checked", "true"}}},
  };
  for (const Case& c : cases) {
    TAttributeList list = ParseAttributes(c.text);
    EXPECT_EQ(list.Pairs(), c.pairs) << c.text;
  }
  TAttributeList list = ParseAttributes(" HREF=x");
  EXPECT_TRUE(list.Has("Href"));
  EXPECT_EQ(list.Value("hReF"), "x");
}

TEST(ParseColorTest, Values) {
  // A TColor holds red in its low byte, the reverse of the #rrggbb text: #ff0000 gives 0x0000FF
  // and CLBLUE 0xFF0000. A wrong length, a wrong digit or a name without its cl falls back to
  // clWhite. System colours carry 0xFF in the top byte.
  const std::pair<const char*, TColor> cases[] = {
      {"#ff0000", 0x0000FF},    {"#F1FEEF", kKeyColour}, {"#ff00", clWhite},   {"#gg0000", clWhite},
      {"clRed", 0x0000FF},      {"clred", 0x0000FF},     {"CLBLUE", 0xFF0000}, {"red", clWhite},
      {"clBtnFace", 0xFF00000F}, {"clNone", clNone},     {"clDefault", 0x20000000}, {"123", 123},
      {"$FF", 255},             {"a<b", clBlack},        {"", clWhite},        {"clMoneyGreen", 0xC0DCC0},
      {"clMenuBar", 0xFF00001E}, {"cl3DDkShadow", 0xFF000015},
  };
  for (const auto& [text, colour] : cases) EXPECT_EQ(ParseColor(text), colour) << text;
}

TEST(SizeValueTest, Values) {
  struct Case {
    int total;
    const char* text;
    int fallback;
    int expected;
  };
  // A size loses 10: "200" gives 190, and 50% of 400 gives 200, then 190. The small "8" stays as
  // it is, though "11" becomes 1. Zero takes the fallback, cut in the same way: 300 gives 290, 7
  // stays 7. An empty text or "x%" counts as the full width, 390, while "abc" ends at 1.
  const Case cases[] = {
      {400, "100%", 7, 390}, {400, "200", 7, 190}, {400, "8", 7, 8},  {400, "50%", 7, 190},
      {400, "", 7, 390},     {400, "x%", 7, 390},  {400, "0", 7, 7},  {400, "0%", 300, 290},
      {400, "abc", 7, 1},    {400, "5%0", 7, 1},   {400, " 20 ", 7, 10}, {400, "11", 7, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(SizeValue(c.total, c.text, c.fallback), c.expected) << c.text;
}

TEST(TagDataTest, FontSizesFacesAndColours) {
  // A sign makes the size relative to 8, so "+2" gives 10 and "-2" gives 6; a plain number is
  // taken as it is. Text that is no number gives 8.
  const std::pair<const char*, int> sizes[] = {
      {"<FONT SIZE=\"+2\">", 10}, {"<font size=10>", 10}, {"<font size=\"10\">", 10},
      {"<font size=\"-2\">", 6},  {"<font size=\"big\">", 8}, {"<font size=3>", 3}, {"<font size=\"+x\">", 8},
  };
  for (const auto& [markup, size] : sizes) EXPECT_EQ(Parsed(markup).Nth<aFontSTag>().Size, size) << markup;

  // With both face and name given, name wins. Attribute values come out in lower case, while the
  // default face keeps its capitals because it did not pass through the attributes. "red" without
  // cl reads as clWhite.
  Parsed p("<font size=3 color=clred face=Arial name=Tahoma><font color=\"red\">");
  EXPECT_EQ(p.Nth<aFontSTag>(0).Color, clRed);
  EXPECT_EQ(p.Nth<aFontSTag>(0).Face, "tahoma");
  EXPECT_EQ(p.Nth<aFontSTag>(1).Color, clWhite);
  EXPECT_EQ(p.Nth<aFontSTag>(1).Face, "MS Sans Serif");
}

TEST(TagDataTest, ReadAttributesOfEachClass) {
  Parsed p(
      "<body bgcolor=#000080 text=clWhite link=clYellow alink=clLime vlink=clGray>"
      "<p align=Right bgcolor=clSilver><a href=\"Glosario.12\">x</a>"
      "<ul type=Square><form name=F method=Post action=/Go><input name=N type=checkbox value=V checked>"
      "<user id=7 type=img var1=A var2=B var3=C><dynamic id=total><hr size=2 noshade width=50%>"
      "<table width=200><tr><td bgcolor=clAqua>c</td><td>d</td></tr></table>",
      400);
  auto& body = p.Nth<aBodySTag>();
  EXPECT_EQ(body.BgColor, 0x800000u);
  EXPECT_EQ(body.TextColor, clWhite);
  EXPECT_EQ(body.LinkColor, 0x00FFFFu);
  EXPECT_EQ(body.ActiveLinkColor, 0x00FF00u);
  EXPECT_EQ(body.VisitedLinkColor, 0x808080u);
  EXPECT_EQ(p.Nth<aPSTag>().Align, "right");
  EXPECT_EQ(p.Nth<aPSTag>().BgColor, 0xC0C0C0u);
  EXPECT_EQ(p.Nth<aASTag>().Href, "glosario.12");
  EXPECT_EQ(p.Nth<aULSTag>().ListType, "square");
  auto& form = p.Nth<aFormSTag>();
  EXPECT_EQ(form.FormName + "|" + form.FormMethod + "|" + form.FormAction, "f|post|/go");
  auto& input = p.Nth<aFormElement>();
  EXPECT_EQ(input.InputName + "|" + input.InputType + "|" + input.InputValue, "n|checkbox|v");
  EXPECT_EQ(input.Checked, 1);
  auto& user = p.Nth<aUserDefined>();
  EXPECT_EQ(user.ItemID + user.ItemType + user.Variable1 + user.Variable2 + user.Variable3, "7imgabc");
  auto& rule = p.Nth<aHorizontalRule>();
  EXPECT_EQ(rule.RuleSize, 2);
  // The bare noshade is followed by width=50%, so it merges into the next name and does not count.
  // The width is still found: half of 400, less 10, is 190.
  EXPECT_EQ(rule.NoShade, 0);
  EXPECT_EQ(rule.RuleWidth, 190);
  EXPECT_EQ(p.Nth<aTableSTag>().TableWidth, 190);
  EXPECT_EQ(p.Nth<aTDSTag>(0).CellColor, 0xFFFF00u);
  EXPECT_EQ(p.Nth<aTDSTag>(1).CellColor, kKeyColour);

  // Without a width the rule gets 1 and the table the full 400, not cut by 10. A rule size that is
  // no number gives 4, like a missing one.
  Parsed defaults("<body><hr><table><hr size=x>");
  EXPECT_EQ(defaults.Nth<aBodySTag>().BgColor, clNone);
  EXPECT_EQ(defaults.Nth<aHorizontalRule>(0).RuleSize, 4);
  EXPECT_EQ(defaults.Nth<aHorizontalRule>(0).RuleWidth, 1);
  EXPECT_EQ(defaults.Nth<aHorizontalRule>(1).RuleSize, 4);
  EXPECT_EQ(defaults.Nth<aTableSTag>().TableWidth, 400);
  EXPECT_EQ(Parsed("<hr size=2 noshade>").Nth<aHorizontalRule>().NoShade, 1);
  EXPECT_EQ(Parsed("<img src=x>").Nth<aPicture>().SourceText, "<img>");
  EXPECT_EQ(Parsed("</B>").r.Tags[0]->SourceText, "</b>");
}

TEST(TagTableTest, GroupSevenAndDisabledGroupsAreUnrecognised) {
  EXPECT_EQ(FindTagName("html"), 0);
  EXPECT_EQ(FindTagName("indent"), 6);
  EXPECT_EQ(FindTagName("th"), 32);
  EXPECT_EQ(FindTagName("center"), -1);
  TFixedMetricsHost host;
  TQzMiniHtml2 dummy(host);
  for (const char* name : {"html", "head", "script", "title"}) EXPECT_EQ(CreateTag(&dummy, name, false, 0xFF), nullptr);

  Parsed p("<b><p><ul><table>x");
  // Clearing bit 5 of 0x7F leaves 0x5F. Parse builds the list anew from the stored text, so the ul
  // goes while the b, p and table of other groups remain.
  p.r.EnabledGroups = 0x7F & ~(1u << 5);  // lists off
  p.r.Parse();
  EXPECT_EQ(Describe(p.r), "aBSTag aPSTag aTableSTag aText(x\\r\\n)");
}

TEST(DynamicTest, ReplacementText) {
  // With no handler set, the id itself is shown in angle brackets, between a font tag pair made
  // for it.
  Parsed plain("<dynamic id=\"Total\">");
  EXPECT_EQ(Describe(plain.r), "aDynamicTag aFontSTag aText(<total>) aFontETag aText(\\r\\n)");
  auto& font = plain.Nth<aFontSTag>();
  EXPECT_EQ(font.Face, "ms sans serif");
  EXPECT_EQ(font.Size, 8);
  EXPECT_EQ(font.Color, clBlack);

  Parsed lone("</dynamic>");
  EXPECT_EQ(Describe(lone.r), "aDynamicTag aFontSTag aText(<>) aFontETag aText(\\r\\n)");

  TFixedMetricsHost host;
  TQzMiniHtml2 r(host);
  std::vector<std::string> asked;
  r.OnDynamicUpdate = [&](TQzMiniHtml2& sender, const std::string& id, std::string& text) {
    EXPECT_EQ(&sender, &r);
    asked.push_back(id);
    // The answer is parsed in place of the tag, so a dynamic tag inside it is asked for in turn:
    // first a, then b. The empty answer for b adds nothing, and the run after it starts with "]".
    text = id == "a" ? "<b>A</b><dynamic id=b>" : "";
  };
  r.SetSourceText("[<dynamic id=a>]");
  r.Parse();
  EXPECT_EQ(asked, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Describe(r), "aText([) aDynamicTag aBSTag aText(A) aBETag aDynamicTag aText(]\\r\\n)");
}

TEST(CellBodyTest, BodiesAreCutOut) {
  // The body runs to the matching end tag, with inner cells counted, so the inner </td> does not
  // end the outer cell. What is cut out leaves the outer list, which keeps just the two td tags
  // and the text after them.
  Parsed nested("<td>A<table><tr><td>B</td></tr></table></td>after");
  EXPECT_EQ(nested.Nth<aTDSTag>().Body, "A<table><tr><td>B</td></tr></table>");
  EXPECT_EQ(Describe(nested.r), "aTDSTag aTDETag aText(after\\r\\n)");

  Parsed upper("<TD>x</TD>");
  EXPECT_EQ(upper.Nth<aTDSTag>().Body, "");
  EXPECT_EQ(Describe(upper.r), "aTDSTag aText(x) aTDETag aText(\\r\\n)");

  Parsed head("<th>H <b>b</b></th><td>D</td>");
  EXPECT_EQ(head.Nth<aTHSTag>().Body, "H <b>b</b>");
  // Index 1, because the th is an aTDSTag too and takes place 0.
  EXPECT_EQ(head.Nth<aTDSTag>(1).Body, "D");

  Parsed open("<td>x<td>y");
  EXPECT_EQ(open.Nth<aTDSTag>(0).Body, "");
  EXPECT_EQ(Describe(open.r), "aTDSTag aText(x) aTDSTag aText(y\\r\\n)");
}

// The state each word is prepared with.
TEST(StateTest, WordsCarryTheStateInForce) {
  TFixedMetricsHost host;
  TQzMiniHtml2 r(host);
  r.LayoutWidth = 1000;
  // The b closes while the i inside it is still open, so y must be italic alone. The other tags
  // follow one after another, so a state that its end tag fails to undo shows up in a later word.
  r.SetSourceText(
      "<b><i>x</b>y</i>z<font size=12 color=clRed face=Arial><u>w</u></font><a href=h>l</a><sub>s</sub>"
      "<sup>p</sup><hi>h</hi><s>k</s><p align=centre bgcolor=clAqua>q</p>");
  r.Parse();
  r.Layout();
  auto word = [&](const std::string& run) -> aText& {
    for (auto& t : r.Tags)
      if (auto* a = dynamic_cast<aText*>(t.get()); a && a->RunText == run) return *a;
    throw std::runtime_error("no word " + run);
  };
  EXPECT_EQ(word("x").Font.Style, fsBold | fsItalic);
  EXPECT_EQ(word("y").Font.Style, fsItalic);
  EXPECT_EQ(word("z").Font.Style, 0);
  EXPECT_EQ(word("w").Font, (TFontSpec{"arial", 12, fsUnderline}));
  EXPECT_EQ(word("w").TextColor, clRed);
  EXPECT_EQ(word("l").Href, "h");
  EXPECT_EQ(word("l").Font.Face, "MS Sans Serif");
  EXPECT_EQ(word("s").SubSup, 1);
  EXPECT_EQ(word("p").SubSup, 2);
  EXPECT_EQ(word("h").Highlighted, 1);
  EXPECT_EQ(word("k").Font.Style, fsStrikeOut);
  EXPECT_EQ(word("q").Align, "centre");
  EXPECT_EQ(word("q").BgColor, 0xFFFF00u);
  EXPECT_EQ(word("q").Href, "");
  EXPECT_TRUE(r.State.Stack.empty());
}

TEST(StateTest, PopClosesTheNewestOfItsClassAndReplaysTheRest) {
  TFixedMetricsHost host;
  TQzMiniHtml2 r(host);
  TCurrentState& s = r.State;
  aFontSTag big(&r, "<font>");
  big.Attributes.Set("size", "20");
  big.ReadAttributes(big.Attributes);
  aFontSTag red(&r, "<font>");
  red.Attributes.Set("color", "clred");
  red.ReadAttributes(red.Attributes);
  aBlockquoteSTag quote(&r, "<blockquote>");
  // Pop takes out the newest tag of its class and rebuilds the state from those that remain. That
  // is how the indent can go from between the two fonts without losing the size of one or the
  // colour of the other.
  s.Push(&big);
  s.Push(&quote);
  s.Push(&red);
  // The red font names no size, so the 20 of the first font still holds: a tag changes just what
  // its attributes give.
  EXPECT_EQ(s.Font.Size, 20);
  EXPECT_EQ(s.Indent, 50);
  EXPECT_EQ(s.TextColor, clRed);
  s.Pop<aBlockquoteSTag>();  // from the middle: the fonts stay
  EXPECT_EQ(s.Indent, 0);
  EXPECT_EQ(s.Font.Size, 20);
  EXPECT_EQ(s.TextColor, clRed);
  s.Pop<aFontSTag>();  // the newest font: red goes, size stays
  EXPECT_EQ(s.TextColor, clBlack);
  EXPECT_EQ(s.Font.Size, 20);
  s.Pop<aFontSTag>();
  EXPECT_EQ(s.Font.Size, 8);
  s.Pop<aFontSTag>();  // nothing open: nothing happens
  EXPECT_TRUE(s.Stack.empty());
}

}  // namespace
}  // namespace lectorio
