// The glossary windows: the search order, keys, the term window's title,
// what a screen reader reads of them.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QKeyEvent>
#include <QTest>

#include "document/Lesson.h"
#include "player/GlossaryWindows.h"
#include "richtext/QzHtmlLabel2.h"

namespace lectorio::player {
namespace {

// The fixture gives each test a fresh three-entry lesson and a search window already shown over
// it, with the search box still empty. Members are destroyed in reverse order of declaration, so
// the window goes before the lesson it was built from; keep lesson_ declared first.
class GlossarySearch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The entries go in out of alphabetical order, so a list that merely kept insertion order
    // would fail the first check on the titles.
    lesson_.Glossary.AddEntry(1, "Barra", "<b>barra</b>");
    lesson_.Glossary.AddEntry(2, "Abrir barra", "abrir");
    lesson_.Glossary.AddEntry(3, "Barrer", "barrer <user type=\"img\" id=\"9\">");
    window_ = std::make_unique<TfrmGlosarySearch>(lesson_);
    window_->show();
  }
  // Reads the rows back from the list widget itself, so the tests compare the order the user sees.
  QStringList Titles() const {
    QStringList out;
    for (int i = 0; i < window_->lstTitles->count(); ++i) out << window_->lstTitles->item(i)->text();
    return out;
  }
  document::TLeccion lesson_;
  std::unique_ptr<TfrmGlosarySearch> window_;
};

TEST_F(GlossarySearch, TitlesThatBeginWithTheTextComeFirst) {
  // With no search text all three titles are listed alphabetically, and the first one is already
  // shown.
  EXPECT_EQ(Titles(), (QStringList{"Abrir barra", "Barra", "Barrer"}));
  EXPECT_EQ(window_->lblTitulo->text(), QStringLiteral("Abrir barra"));
  window_->edtSearch->setText(QStringLiteral("bar"));
  // "bar" matches whatever the case. Barra and Barrer begin with it; Abrir barra has it only in
  // its second word, so it drops from first to last.
  EXPECT_EQ(Titles(), (QStringList{"Barra", "Barrer", "Abrir barra"}));
  // A search without matches must also clear the entry shown before: title and definition become
  // empty and LastShown() goes to -1.
  window_->edtSearch->setText(QStringLiteral("zzz"));
  EXPECT_TRUE(Titles().isEmpty());
  EXPECT_TRUE(window_->lblTitulo->text().isEmpty());
  EXPECT_EQ(window_->html->Html(), "");
  EXPECT_EQ(window_->LastShown(), -1);
}

TEST_F(GlossarySearch, TheSearchBoxAndTheListAreNamedForScreenReaders) {
  struct Case {
    QWidget* widget;
    QString name;
  };
  for (const Case& c : {Case{window_->edtSearch, QStringLiteral("Titulo:")},
                        Case{window_->lstTitles, QStringLiteral("Términos del glosario")}}) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(c.widget);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), c.name) << c.widget->objectName().toStdString();
  }
}

TEST_F(GlossarySearch, RefiningKeepsTheSelectionWithoutShowingItAgain) {
  window_->edtSearch->setText(QStringLiteral("b"));
  window_->lstTitles->setCurrentRow(1);  // "Barrer"
  // Item views take mouse input on their viewport, and visualItemRect() is in viewport
  // coordinates, so the centre of the rectangle hits row 1.
  QTest::mouseClick(window_->lstTitles->viewport(), Qt::LeftButton, {},
                    window_->lstTitles->visualItemRect(window_->lstTitles->item(1)).center());
  ASSERT_EQ(window_->lblTitulo->text(), QStringLiteral("Barrer"));
  // The count is taken after the click, so the comparison below measures the refinement alone.
  const int shown = window_->DefinitionsShown();
  // "barr" still matches all three titles, so Barrer stays in the list and the selection has to
  // follow it instead of falling back to row 0.
  window_->edtSearch->setText(QStringLiteral("barr"));
  EXPECT_EQ(window_->lstTitles->currentItem()->text(), QStringLiteral("Barrer"));
  EXPECT_EQ(window_->DefinitionsShown(), shown) << "still selected: not shown again";
}

TEST_F(GlossarySearch, UpAndDownMoveAndAreAlwaysConsumed) {
  // Sends the key straight to the search box, whatever has the focus. The result is true only if
  // the event was both handled and left accepted; sendEvent() is synchronous, so the row can be
  // checked at once.
  auto press = [&](int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    return QCoreApplication::sendEvent(window_->edtSearch, &e) && e.isAccepted();
  };
  ASSERT_EQ(window_->lstTitles->currentRow(), 0);
  EXPECT_TRUE(press(Qt::Key_Up));
  EXPECT_EQ(window_->lstTitles->currentRow(), 0) << "Up at the first changes nothing";
  EXPECT_TRUE(press(Qt::Key_Down));
  // From row 0, two presses pass Barra and reach Barrer at row 2, the last one.
  EXPECT_TRUE(press(Qt::Key_Down));
  EXPECT_EQ(window_->lblTitulo->text(), QStringLiteral("Barrer"));
  EXPECT_TRUE(press(Qt::Key_Down));
  EXPECT_EQ(window_->lstTitles->currentRow(), 2) << "Down at the last changes nothing";
}

TEST_F(GlossarySearch, MovingInTheListWithItsOwnKeysShowsTheEntry) {
  window_->lstTitles->setFocus();
  ASSERT_EQ(window_->lstTitles->currentRow(), 0);
  // Here the key goes to the list, not through the search box, and the title shown must still
  // follow the current row.
  QTest::keyClick(window_->lstTitles, Qt::Key_Down);
  EXPECT_EQ(window_->lstTitles->currentRow(), 1);
  EXPECT_EQ(window_->lblTitulo->text(), window_->lstTitles->item(1)->text());
}

TEST(GlossaryTerm, TitlesAreShownAsStored) {
  document::TLeccion lesson;
  TfrmGlosarioShow term(lesson, QStringLiteral("<b>Negrita</b> & más"), "x", Qt::white);
  // Under QLabel's default automatic format, a title with tags like this one could be rendered as
  // rich text and lose its visible tags.
  EXPECT_EQ(term.Tema->textFormat(), Qt::PlainText) << "a term is text, never markup";
  EXPECT_EQ(term.Tema->text(), QStringLiteral("<b>Negrita</b> & más"));
}

TEST(GlossaryTerm, LongTitlesAreDrawnSmaller) {
  document::TLeccion lesson;
  TfrmGlosarioShow shortTitle(lesson, QStringLiteral("Ventana"), "una ventana", Qt::white);
  // QFont returns -1 for the unit that was not set, so these checks pin the unit too: pixels for a
  // title that fits, points for the reduced one.
  EXPECT_EQ(shortTitle.Tema->font().pixelSize(), 19);
  TfrmGlosarioShow longTitle(lesson, QStringLiteral("Un título larguísimo que no cabe en la etiqueta del tema"), "x",
                             Qt::white);
  EXPECT_EQ(longTitle.Tema->font().pointSize(), 10);
  EXPECT_EQ(longTitle.Contents->Html(), "x");
  EXPECT_EQ(longTitle.size(), QSize(396, 195));
}

TEST(GlossaryTerm, AScreenReaderReadsTheWindowTheTermAndItsDefinition) {
  document::TLeccion lesson;
  TfrmGlosarioShow term(lesson, QStringLiteral("Barra de tareas"), "La <b>barra</b> al pie de la pantalla.", Qt::white);
  term.show();
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&term);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->role(), QAccessible::Dialog);
  EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Glosario"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(term.Tema)->text(QAccessible::Name), QStringLiteral("Barra de tareas"));
  QAccessibleInterface* definition = QAccessible::queryAccessibleInterface(term.Contents);
  // The accessible name is the definition with its tags removed; the text interface below, read
  // from 0 to characterCount(), must yield the same words.
  EXPECT_EQ(definition->text(QAccessible::Name), QStringLiteral("La barra al pie de la pantalla."));
  ASSERT_NE(definition->textInterface(), nullptr);
  EXPECT_EQ(definition->textInterface()->text(0, definition->textInterface()->characterCount()),
            QStringLiteral("La barra al pie de la pantalla."));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(term.btSalir)->text(QAccessible::Name), QStringLiteral("Salir"));
}

}  // namespace
}  // namespace lectorio::player
