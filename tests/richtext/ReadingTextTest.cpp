// What a screen reader is given of a mini-HTML text: the words in reading
// order with one line per paragraph, break or cell, and the links (the
// reading alone, then through the label's accessible interface).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>

#include "richtext/FixedMetricsHost.h"
#include "richtext/QzHtmlLabel2.h"
#include "richtext/ReadingText.h"

namespace lectorio {
namespace {

TEST(ReadingText, WordsLinesCellsAndLinksInReadingOrder) {
  struct Case {
    const char* markup;
    const char* text;
    std::vector<TReadingLink> links;
  };
  const Case cases[] = {
      {"<font name=\"Tahoma\" size=\"12\"><b>Hola</b></font>   mundo", "Hola mundo", {}},
      {"uno<br>dos<br><br>tres", "uno\ndos\ntres", {}},
      {"<p>primero</p><p>segundo</p>", "primero\nsegundo", {}},
      {"a &amp; b &lt;c&gt; &quot;d&quot;", "a & b <c> \"d\"", {}},
      {"l\xEDnea\r\npartida", "l\xEDneapartida", {}},  // source line ends are not breaks
      {"<table><tr><td>A1</td><td><b>B1</b></td></tr><tr><td>A2</td><td>B2</td></tr></table>despu\xE9s",
       "A1\nB1\nA2\nB2\ndespu\xE9s", {}},
      {"Vea <a href=\"3\">el glosario</a> y <a href=\"mailto://x@y\">escriba</a>.",
       "Vea el glosario y escriba.", {{4, 15, "3"}, {18, 25, "mailto://x@y"}}},
      {"<ul><li>uno</li><li>dos</li></ul>", "uno\ndos", {}},
      {"<user type=\"img\" id=\"7\"> texto", "texto", {}},  // pictures in the text say nothing
  };
  TFixedMetricsHost host;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    const TReadingText r = ReadingTextOf(c.markup, host);
    EXPECT_EQ(r.Text, c.text);
    ASSERT_EQ(r.Links.size(), c.links.size());
    for (std::size_t i = 0; i < c.links.size(); ++i) {
      EXPECT_EQ(r.Links[i].Start, c.links[i].Start) << i;
      EXPECT_EQ(r.Links[i].End, c.links[i].End) << i;
      EXPECT_EQ(r.Links[i].Href, c.links[i].Href) << i;
    }
  }
}

TEST(ReadingText, DynamicTagsReadAsTheirOwnerAnswers) {
  TFixedMetricsHost host;
  EXPECT_EQ(ReadingTextOf("Hola <dynamic id=\"nombre\">.", host).Text, "Hola <nombre>.");
  const TDynamicUpdateEvent answer = [](TQzMiniHtml2&, const std::string& id, std::string& text) {
    text = id == "nombre" ? "<b>Ana</b>" : "";
  };
  EXPECT_EQ(ReadingTextOf("Hola <dynamic id=\"nombre\">.", host, answer).Text, "Hola Ana.");
}

TEST(LabelAccessibility, TheLabelIsAStaticTextWithItsWordsLinesAndPressableLinks) {
  QAccessible::setActive(true);
  TQzHtmlLabel2 label;
  label.resize(300, 100);
  label.SetHtml("<b>Bienvenido</b> al curso<br>Vea la <a href=\"1\">ventana</a> y el <a href=\"2\">escritorio</a>.");
  std::vector<std::string> followed;
  label.SetOnLinkClicked([&](TMouseSender* sender, const std::string& href, bool& handled) {
    EXPECT_EQ(sender, &label);
    followed.push_back(href);
    handled = true;
  });
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&label);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::StaticText);
  const QString words = QStringLiteral("Bienvenido al curso\nVea la ventana y el escritorio.");
  EXPECT_EQ(a->text(QAccessible::Name), words);
  QAccessibleTextInterface* t = a->textInterface();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->characterCount(), words.size());
  EXPECT_EQ(t->text(0, 10), QStringLiteral("Bienvenido"));
  // line by line
  int start = -1, end = -1;
  EXPECT_EQ(t->textAtOffset(25, QAccessible::LineBoundary, &start, &end).trimmed(),
            QStringLiteral("Vea la ventana y el escritorio."));
  EXPECT_EQ(start, 20);
  // one child per link, in order, pressed as a click would follow it
  ASSERT_EQ(a->childCount(), 2);
  const char* names[] = {"ventana", "escritorio"};
  for (int i = 0; i < 2; ++i) {
    QAccessibleInterface* link = a->child(i);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->role(), QAccessible::Link);
    EXPECT_EQ(link->text(QAccessible::Name), QString::fromLatin1(names[i]));
    EXPECT_EQ(link->parent(), a);
    EXPECT_EQ(a->indexOfChild(link), i);
    ASSERT_NE(link->actionInterface(), nullptr);
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  }
  EXPECT_EQ(followed, (std::vector<std::string>{"1", "2"}));
  // a new text: new words, and the links go with the old one
  label.SetHtml("Sin enlaces");
  EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Sin enlaces"));
  EXPECT_EQ(a->childCount(), 0);
  // a name the program gives wins
  label.setAccessibleName(QStringLiteral("Instrucci\u00F3n"));
  EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Instrucci\u00F3n"));
}

}  // namespace
}  // namespace lectorio
