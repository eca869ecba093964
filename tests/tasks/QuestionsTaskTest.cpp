// The questions task against a fake window: the panels' layout, lesson
// questions answered one after the other on the clock, an evaluative
// questionnaire answered, scrolled and graded, its upload refused, and
// questionnaires that make no sense.
#include <gtest/gtest.h>

#include <QApplication>
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>

#include "FakeHost.h"
#include "base/Errors.h"
#include "base/Text1252.h"
#include "platform/Accessibility.h"
#include "platform/Fonts.h"
#include "platform/MessageBoxes.h"
#include "tasks/QuestionsTask.h"

namespace lectorio::tasks {
namespace {

using interactivity::TInteractivityQuestion;
using interactivity::TQuestionsInteractivity;
using test::FakeHost;
using test::ManualTime;

constexpr int kDown = 40, kUp = 38, kPageDown = 34, kPageUp = 33;
constexpr std::uint8_t kCtrl = 4;

// Expected sizes are computed with the course font itself instead of fixed pixel counts, so they
// follow the font metrics of the machine running the test.
QFont Arial(int points, bool bold = false) { return platform::CourseFont(QStringLiteral("Arial"), points, false, bold); }

// Words enough to be at least `pixels` wide in Arial 10.
QString WideText(int pixels) {
  QString text;
  const QFontMetrics fm(Arial(10));
  while (fm.horizontalAdvance(text) < pixels) text += QStringLiteral("palabra ");
  // The trailing space goes after the measuring, so the result can fall short of the requested
  // width by that one space. The callers ask for clearly more than they need.
  return text.trimmed();
}

class QuestionsTaskTest : public ::testing::Test {
 protected:
  QuestionsTaskTest() {
    platform::RegisterCourseFonts();
    // Message texts are collected instead of shown, because a real box would wait for someone to
    // close it. The hook captures this fixture, so the destructor has to remove it.
    platform::SetMessageBoxHook([this](platform::BoxKind, const QString&, const QString& text) { boxes << text; });
  }
  ~QuestionsTaskTest() override { platform::SetMessageBoxHook({}); }

  // In a lesson question the first character of an answer is its mark: "1París" is right and
  // "0Roma" is wrong. The flag given to AddAnswer therefore stays false. Texts are converted
  // because the record holds Windows-1252.
  TInteractivityQuestion& AddQuestion(const char* text, std::vector<std::string> answers, const char* explanation = "") {
    TInteractivityQuestion& q = record.AddQuestion();
    q.QuestionText = Utf8ToWin1252(text);
    q.Explanation = Utf8ToWin1252(explanation);
    for (const std::string& a : answers) q.AddAnswer(Utf8ToWin1252(a), false);
    return q;
  }
  // Evaluative answers carry their rightness as a flag, and their texts have no digit in front.
  // The points default to 1 for a right question and 0 for a wrong one.
  TInteractivityQuestion& AddEvaluative(const char* text, std::vector<std::pair<std::string, bool>> answers,
                                        int pointsIfCorrect = 1, int pointsIfWrong = 0) {
    TInteractivityQuestion& q = record.AddQuestion();
    q.QuestionText = Utf8ToWin1252(text);
    q.Explanation = "Porque s\xED.";
    q.PointsIfCorrect = pointsIfCorrect;
    q.PointsIfWrong = pointsIfWrong;
    for (const auto& [a, right] : answers) q.AddAnswer(Utf8ToWin1252(a), right);
    return q;
  }
  // The area is given in the picture's own coordinates. The picture is a plain 200 by 100 image,
  // so the tests can work out where a click falls.
  TInteractivityQuestion& AddClickQuestion(TRect area, int pointsIfCorrect = 1) {
    TInteractivityQuestion& q = record.AddQuestion();
    q.QuestionText = "Pulse el bot\xF3n";
    q.ClickQuestion = true;
    q.CorrectArea = area;
    q.PointsIfCorrect = pointsIfCorrect;
    q.QuestionPicture = Picture::FromImageAsJpeg(RgbaImage::Filled(200, 100, 200, 220, 240), 90);
    return q;
  }

  // The question panels are made in SceneStarted and not in Build, so all three calls are needed
  // before a panel can be looked at. The pending events are then processed so that geometry and
  // visibility are settled. Calling it again replaces the task.
  void Start() {
    task = std::make_unique<QuestionsTask>(record, host);
    task->Build();
    start = task->Start();
    task->SceneStarted();
    QApplication::processEvents();
  }
  TQuestionsPanel& Panel() { return *task->Panel(); }
  // Access goes through at, so an index without a panel throws instead of reading past the end.
  // Answer does the same.
  TQuestionPanel& QuestionPanel(int i) { return *Panel().QuestionPanels().at(static_cast<std::size_t>(i)); }
  QAbstractButton& Answer(int question, int answer) {
    return *QuestionPanel(question).AnswerControls().at(static_cast<std::size_t>(answer));
  }
  void Click(QWidget& w, QPoint at) {
    QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
  }
  // Near the left edge and at mid height, a point that lies inside even a short answer, since the
  // controls are 20 wider than their text.
  void Click(QAbstractButton& b) { Click(b, QPoint(6, b.height() / 2)); }
  // Where the bottom of the stack lies in the container.
  int InnerBottom() { return Panel().InnerPanel()->geometry().bottom() + 1; }
  bool Key(int code, std::uint8_t shift = 0) {
    int key = code;
    task->KeyDown(key, shift);
    return key == 0;
  }

  // The clock comes first and the task after host and record, so at the end the task is destroyed
  // before everything it was built on.
  ManualTime time;
  FakeHost host;
  TQuestionsInteractivity record;
  std::unique_ptr<QuestionsTask> task;
  TaskStart start;
  QStringList boxes;
};

// --- layout ---

TEST_F(QuestionsTaskTest, TheContainerAndALessonQuestionAreLaidOutByTheirNumbers) {
  const QString wide = WideText(1250);
  const int wideWidth = QFontMetrics(Arial(10)).horizontalAdvance(wide);
  // The layout expected for the long answer, 600 wide and 70 high, holds for a text of more than
  // two and at most three button widths. The assertions stop the test if the font puts it outside
  // that range.
  ASSERT_GT(wideWidth, 1200);
  ASSERT_LE(wideWidth, 1800);
  AddQuestion("¿Capital de Francia?", {"1París", "0Roma", "1Pan & vino", "0" + wide.toStdString()}, "París.");
  AddQuestion("Segunda", {"1Sí"});
  Start();
  // The container reaches the bottom of the scene area: 110 + 440 = 550.
  EXPECT_EQ(Panel().geometry(), QRect(0, 110, 720, 440));
  ASSERT_EQ(Panel().QuestionPanels().size(), 2u);
  TQuestionPanel& p = QuestionPanel(0);
  EXPECT_EQ(p.width(), 660);
  EXPECT_EQ(p.Title()->geometry().topLeft(), QPoint(10, 10));
  EXPECT_EQ(p.Title()->width(), 500);
  // The title wraps within 500, and its height is that of the wrapped text plus 10.
  const int titleHeight = QFontMetrics(Arial(12, true)).boundingRect(QRect(0, 0, 500, 10000), Qt::TextWordWrap,
                                                                      QStringLiteral("¿Capital de Francia?")).height() + 10;
  EXPECT_EQ(p.Title()->height(), titleHeight);

  // What one answer must look like: its text without the leading digit, the digit as its tag, and
  // its size.
  struct Expected {
    QString shown;
    int tag, width, height;
  };
  const QFontMetrics fm(Arial(10));
  const Expected expected[] = {
      {QStringLiteral("París"), 1, fm.horizontalAdvance(QStringLiteral("París")) + 20, 30},
      {QStringLiteral("Roma"), 0, fm.horizontalAdvance(QStringLiteral("Roma")) + 20, 30},
      // the caption carries the ampersand doubled, and is measured so
      {QStringLiteral("Pan & vino"), 1, fm.horizontalAdvance(QStringLiteral("Pan && vino")) + 20, 30},
      {wide, 0, 600, 70},
  };
  // The answers start right under the title, each followed by a gap of 5. The gap after the last
  // one counts too, which is why the panel's height equals the final y.
  int y = 10 + titleHeight;
  for (int i = 0; i < 4; ++i) {
    auto& b = static_cast<AnswerButton&>(Answer(0, i));
    EXPECT_EQ(b.Shown(), expected[i].shown) << i;
    EXPECT_EQ(b.Tag(), expected[i].tag) << i;
    EXPECT_EQ(b.geometry(), QRect(10, y, expected[i].width, expected[i].height)) << i;
    y += expected[i].height + 5;
  }
  EXPECT_EQ(p.height(), y);
  // The line is centred in the 660 wide panel, with 50 free on each side.
  EXPECT_EQ(p.Separator()->geometry(), QRect(50, 3, 560, 3));
  // the first question alone, at the bottom, 10 above the container's edge
  EXPECT_TRUE(p.isVisible());
  EXPECT_FALSE(QuestionPanel(1).isVisible());
  EXPECT_EQ(p.y(), 0);
  // The container is 440 high, so 10 above its edge is 430. The same 430 is the height beyond
  // which the stack begins to scroll.
  EXPECT_EQ(InnerBottom(), 430);
  EXPECT_EQ(Panel().InnerPanel()->height(), p.height());
  EXPECT_FALSE(Panel().ScrollBar()->isVisible());
  // Siguiente waits, Salir does not
  EXPECT_FALSE(start.nextEnabled);
  EXPECT_TRUE(start.exitEnabled);
}

TEST_F(QuestionsTaskTest, EvaluativeCheckBoxesWrapOnlyWhenTheTextNeedsMoreThanOneLine) {
  // 700 is well beyond the 480 that a wrapped check box is wide, so this text needs a second line.
  const QString wide = WideText(700);
  AddEvaluative("Elija", {{"corta", true}, {wide.toStdString(), false}});
  record.Evaluative = true;
  Start();
  TQuestionPanel& p = QuestionPanel(0);
  const QFont font = Arial(10);
  const QFontMetrics fm(font);
  auto& shortBox = static_cast<AnswerCheckBox&>(Answer(0, 0));
  auto& longBox = static_cast<AnswerCheckBox&>(Answer(0, 1));
  const int top = 10 + p.Title()->height();
  EXPECT_FALSE(shortBox.Wraps());
  // A text that fits on one line gets a box just 20 wider than itself and one line high. The long
  // one below takes the full 480 and the height of its wrapped text.
  EXPECT_EQ(shortBox.geometry(), QRect(10, top, fm.horizontalAdvance(QStringLiteral("corta")) + 20, fm.height()));
  EXPECT_EQ(shortBox.Tag(), 1);
  EXPECT_TRUE(longBox.Wraps());
  const int wrapped = fm.boundingRect(QRect(0, 0, 480, 10000), Qt::TextWordWrap, wide).height();
  EXPECT_GT(wrapped, fm.height());
  EXPECT_EQ(longBox.geometry(), QRect(10, top + fm.height() + 5, 480, wrapped));
  EXPECT_EQ(longBox.Tag(), 0);
  // Evaluar and the hidden score box at the scene area's lower right
  ASSERT_NE(Panel().EvaluateButton(), nullptr);
  // The button ends at 790 and 540, 10 inside the right and bottom edges of the 800 by 550 area.
  EXPECT_EQ(Panel().EvaluateButton()->geometry(), QRect(740, 520, 50, 20));
  EXPECT_TRUE(Panel().EvaluateButton()->isVisible());
  EXPECT_EQ(Panel().ScorePanel()->geometry(), QRect(723, 504, 75, 40));
  EXPECT_FALSE(Panel().ScorePanel()->isVisible());
  // A questionnaire to be graded holds back the exit as well, unlike lesson questions, where it is
  // open from the start.
  EXPECT_FALSE(start.exitEnabled);
  EXPECT_FALSE(start.nextEnabled);
}

TEST_F(QuestionsTaskTest, APictureQuestionPlacesItsTickAndItsAreaOnThePicture) {
  AddClickQuestion({10, 20, 30, 40});
  record.Evaluative = true;
  Start();
  TQuestionPanel& p = QuestionPanel(0);
  ASSERT_NE(p.Picture(), nullptr);
  // The picture lies 5 below the title. The panel adds 100 for the picture and 20 in all for the
  // space around it, 5 above and 15 below.
  const QPoint picture(10, 10 + p.Title()->height() + 5);
  EXPECT_EQ(p.Picture()->geometry(), QRect(picture, QSize(200, 100)));
  EXPECT_EQ(p.height(), picture.y() - 5 + 100 + 20);
  // Both edges of the area count, so 10 to 30 is 21 pixels. The offset is taken from the picture's
  // corner, not from the panel's.
  EXPECT_EQ(p.AnswerArea()->geometry(), QRect(picture + QPoint(10, 20), QSize(21, 21)));
  EXPECT_FALSE(p.AnswerArea()->isVisible());
  EXPECT_FALSE(p.Tick()->isVisible());
  Click(*p.Picture(), QPoint(10, 40));
  EXPECT_TRUE(p.Tick()->isVisible());
  // The tick's top left corner sits at the clicked point, while the response keeps the point in
  // picture coordinates, (10, 40).
  EXPECT_EQ(p.Tick()->geometry(), QRect(picture + QPoint(10, 40), QSize(18, 18)));
  ASSERT_TRUE(p.Response().click.has_value());
  EXPECT_EQ(p.Response().click->X, 10);
  EXPECT_EQ(p.Response().click->Y, 40);
  // the drawings: a green tick over yellow, the area framed red then yellow
  const QImage tick = p.Tick()->grab().toImage();
  EXPECT_EQ(QColor(tick.pixel(11, 8)), QColor(0, 0x80, 0));
  EXPECT_EQ(QColor(tick.pixel(8, 7)), QColor(0xFF, 0xFF, 0));
  // The area is hidden until grading, so it is shown by hand to be drawn. Pixels 0 and 20 are the
  // outer ring of its 21, and 1 and 19 are the ring inside it.
  p.AnswerArea()->show();
  const QImage area = p.AnswerArea()->grab().toImage();
  EXPECT_EQ(QColor(area.pixel(0, 0)), QColor(0xFF, 0, 0));
  EXPECT_EQ(QColor(area.pixel(20, 20)), QColor(0xFF, 0, 0));
  EXPECT_EQ(QColor(area.pixel(1, 1)), QColor(0xFF, 0xFF, 0));
  EXPECT_EQ(QColor(area.pixel(19, 10)), QColor(0xFF, 0xFF, 0));
}

// --- lesson questions ---

TEST_F(QuestionsTaskTest, LessonQuestionsAreAnsweredOneAfterTheOtherOnTheClock) {
  AddQuestion("Primera", {"0Roma", "1París"}, "Es París.");
  AddQuestion("Segunda", {"1Sí", "0No"}, "Sí.");
  AddQuestion("Tercera", {"0Mal", "1Bien"});
  Start();
  TQuestionPanel& first = QuestionPanel(0);
  EXPECT_FALSE(task->Busy());
  // Kept to show that answering changes the panel's height, because the explanation takes the
  // place of the answers.
  const int before = first.height();
  Click(Answer(0, 0));  // Roma: wrong
  ASSERT_NE(first.Verdict(), nullptr);
  EXPECT_EQ(first.Verdict()->text(), QStringLiteral("INCORRECTO"));
  EXPECT_EQ(first.Verdict()->palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
  // Qt's right() is the last pixel inside, hence the + 1. The verdict ends 10 before the panel's
  // right edge, at 650.
  EXPECT_EQ(first.Verdict()->geometry().right() + 1, 660 - 10);
  EXPECT_EQ(first.Verdict()->y(), 10);
  ASSERT_NE(first.ExplanationLabel(), nullptr);
  // The chosen answer appears without its leading digit, followed by a blank line and the
  // explanation.
  EXPECT_EQ(first.ExplanationLabel()->text(), QStringLiteral("Respondió: Roma\n\nEs París."));
  EXPECT_EQ(first.ExplanationLabel()->geometry().topLeft(), QPoint(10, 10 + first.Title()->height()));
  EXPECT_EQ(first.ExplanationLabel()->width(), 540);
  EXPECT_EQ(first.height(), first.ExplanationLabel()->geometry().bottom() + 1 + 10);
  EXPECT_NE(first.height(), before);
  for (QAbstractButton* b : first.AnswerControls()) EXPECT_FALSE(b->isVisible());
  // the stack grew upward: its bottom stays put
  EXPECT_EQ(InnerBottom(), 430);
  EXPECT_TRUE(task->Busy());
  // a second click changes nothing
  Click(Answer(0, 1));
  EXPECT_EQ(first.Verdict()->text(), QStringLiteral("INCORRECTO"));

  // The next question comes 5000 ms after the answer. Until then the task reports itself busy, and
  // further clicks are ignored.
  time.Advance(4999);
  EXPECT_FALSE(QuestionPanel(1).isVisible());
  time.Advance(1);
  EXPECT_TRUE(QuestionPanel(1).isVisible());
  // The new panel joins directly under the previous one, and the stack moves up so that its bottom
  // stays at 430.
  EXPECT_EQ(QuestionPanel(1).y(), first.y() + first.height());
  EXPECT_EQ(InnerBottom(), 430);
  EXPECT_FALSE(task->Busy());

  Click(Answer(1, 0));  // Sí: right
  EXPECT_EQ(QuestionPanel(1).Verdict()->text(), QStringLiteral("CORRECTO"));
  EXPECT_EQ(QuestionPanel(1).Verdict()->palette().color(QPalette::WindowText), QColor(0, 0x80, 0));
  time.Advance(5000);
  Click(Answer(2, 1));
  EXPECT_EQ(host.succeeded, 0);
  // The last verdict is given its five seconds as well before the host hears that the task is
  // done. The task stays busy afterwards, since no question is left to answer.
  time.Advance(5000);
  // after the last question's verdict the task is done (the window pauses)
  EXPECT_EQ(host.succeeded, 1);
  EXPECT_TRUE(task->Busy());
}

// What a screen reader hears, recorded while it lives.
class Announcements {
 public:
  Announcements() {
    platform::SetAccessibilityObserved(true);  // the recorder stands in for a screen reader
    platform::SetAnnouncementObserver([this](QWidget*, const QString& text) { said << text; });
  }
  ~Announcements() {
    // The observer captures this object, so it is removed here, before the list it writes to is
    // destroyed.
    platform::SetAnnouncementObserver({});
    platform::SetAccessibilityObserved(false);
  }
  QStringList said;
};

// A screen reader hears each verdict with its explanation, and each
// question panel is named by its question.
TEST_F(QuestionsTaskTest, VerdictsAreAnnouncedAndPanelsNamedByTheirQuestion) {
  Announcements heard;
  AddQuestion("Primera", {"0Roma", "1París"}, "Es París.");
  AddQuestion("Segunda", {"1Sí", "0No"}, "Sí.");
  Start();
  EXPECT_EQ(QuestionPanel(0).accessibleName(), QStringLiteral("Primera"));
  EXPECT_EQ(QuestionPanel(1).accessibleName(), QStringLiteral("Segunda"));
  // Building and showing the questions announces nothing. The first announcement has to be a
  // verdict.
  EXPECT_TRUE(heard.said.isEmpty());
  Click(Answer(0, 0));  // Roma: wrong
  ASSERT_EQ(heard.said.size(), 1);
  // The verdict, a full stop and the explanation label's text are spoken as one announcement.
  EXPECT_EQ(heard.said[0], QStringLiteral("INCORRECTO. Respondió: Roma\n\nEs París."));
  time.Advance(5000);
  Click(Answer(1, 0));  // Sí: right
  ASSERT_EQ(heard.said.size(), 2);
  EXPECT_EQ(heard.said[1], QStringLiteral("CORRECTO. Respondió: Sí\n\nSí."));
}

// An evaluation grades every panel at once, each heard in turn.
TEST_F(QuestionsTaskTest, AnEvaluationsVerdictsAreAnnouncedInTurn) {
  Announcements heard;
  // The first answer is clicked in both questions, so "Uno" is right and "Dos" is wrong.
  AddEvaluative("Uno", {{"a", true}, {"b", false}});
  AddEvaluative("Dos", {{"a", false}, {"b", true}});
  record.Evaluative = true;
  record.EvaluationId = "EV-2";
  host.baseUrl = "http://127.0.0.1:9/";  // nothing listens there
  Start();
  Click(Answer(0, 0));
  Click(Answer(1, 0));
  Click(*Panel().EvaluateButton(), QPoint(25, 10));
  // More may be announced after the grading, so just the first two are compared, in the order of
  // the panels.
  ASSERT_GE(heard.said.size(), 2);
  EXPECT_EQ(heard.said.mid(0, 2), (QStringList{QStringLiteral("CORRECTO. Porque sí."), QStringLiteral("INCORRECTO. Porque sí.")}));
}

TEST_F(QuestionsTaskTest, TheStackScrollsPast430AndLessonQuestionsShowTheNewest) {
  for (int i = 0; i < 4; ++i) AddQuestion("Pregunta", {"1" + WideText(1250).toStdString(), "0No", "0Tampoco"});
  Start();
  for (int i = 0; i < 4; ++i) {
    Click(Answer(i, 1));
    time.Advance(5000);
  }
  const int height = Panel().InnerPanel()->height();
  // If the stack fitted into 430, the checks below would prove nothing.
  ASSERT_GT(height, 430);
  EXPECT_TRUE(Panel().ScrollBar()->isVisible());
  // The bar's range is the part that does not fit, and the panel's y is the negative of the bar's
  // value. At the maximum the newest question is at the bottom.
  EXPECT_EQ(Panel().ScrollBar()->maximum(), height - 430);
  EXPECT_EQ(Panel().ScrollBar()->value(), height - 430);
  EXPECT_EQ(Panel().InnerPanel()->y(), -(height - 430));
  EXPECT_EQ(Panel().ScrollBar()->geometry().right() + 1, 720);
  // the keys do not scroll lesson questions
  EXPECT_FALSE(Key(kPageUp));
  EXPECT_EQ(Panel().ScrollBar()->value(), height - 430);
}

// --- evaluative questionnaires ---

TEST_F(QuestionsTaskTest, EvaluativeQuestionnairesScrollByArrowsAndPagesWithoutModifiers) {
  for (int i = 0; i < 6; ++i) AddEvaluative("Pregunta", {{"a", true}, {"b", false}, {"c", false}, {"d", false}});
  record.Evaluative = true;
  Start();
  const int height = Panel().InnerPanel()->height();
  ASSERT_GT(height, 430);
  const int maximum = height - 430;
  EXPECT_TRUE(Panel().ScrollBar()->isVisible());
  EXPECT_EQ(Panel().ScrollBar()->value(), 0);  // the first question shown
  EXPECT_EQ(Panel().InnerPanel()->y(), 0);
  // A key with its modifiers and the scroll position expected after it. The steps build on each
  // other, so their order matters.
  struct Step {
    int key;
    std::uint8_t shift;
    int position;
  };
  // An arrow moves by 30 and a page by 200, kept between 0 and the maximum. With a maximum of 500
  // the positions are 30, 30 (Ctrl is ignored), 230, 430, 500, 470, 270, 70 and 0.
  for (const Step& s : {Step{kDown, 0, 30}, Step{kDown, kCtrl, 30}, Step{kPageDown, 0, std::min(230, maximum)},
                        Step{kPageDown, 0, std::min(430, maximum)}, Step{kPageDown, 0, std::min(630, maximum)},
                        Step{kUp, 0, std::min(630, maximum) - 30}, Step{kPageUp, 0, std::max(0, std::min(630, maximum) - 230)},
                        Step{kPageUp, 0, std::max(0, std::min(630, maximum) - 430)}, Step{kPageUp, 0, 0}}) {
    Key(s.key, s.shift);
    EXPECT_EQ(Panel().ScrollBar()->value(), s.position) << s.key << "/" << int(s.shift);
    EXPECT_EQ(Panel().InnerPanel()->y(), -s.position);
  }
}

TEST_F(QuestionsTaskTest, GradingMarksEveryPanelAndARefusedUploadLetsTheLearnerRetryOrLeave) {
  // A full score is 2 + 3 + 5 = 10. The learner gets the first two questions right and the third
  // wrong, which costs a point: 2 + 3 - 1 = 4.
  AddEvaluative("Primera y tercera", {{"uno", true}, {"dos", false}, {"tres", true}}, 2, 0);
  AddClickQuestion({10, 20, 30, 40}, 3);
  AddEvaluative("Sólo la segunda", {{"uno", false}, {"dos", true}}, 5, -1);
  record.Evaluative = true;
  record.EvaluationId = "EV-1";
  host.baseUrl = "http://127.0.0.1:9/";  // nothing listens there
  Start();
  Click(Answer(0, 0));
  Click(Answer(0, 2));
  // The point (30, 20) is the area's top right corner, so this also shows that the edges belong to
  // the area.
  Click(*QuestionPanel(1).Picture(), QPoint(30, 20));
  Click(Answer(2, 0));  // the wrong one
  EXPECT_TRUE(Answer(0, 0).isChecked());
  Click(*Panel().EvaluateButton(), QPoint(25, 10));

  EXPECT_EQ(task->Totals().correctCount, 2);
  EXPECT_EQ(task->Totals().totalPoints, 4);
  EXPECT_EQ(task->Totals().possiblePoints, 10);
  const char* verdicts[] = {"CORRECTO", "CORRECTO", "INCORRECTO"};
  int y = 0;
  for (int i = 0; i < 3; ++i) {
    TQuestionPanel& p = QuestionPanel(i);
    ASSERT_NE(p.Verdict(), nullptr);
    EXPECT_EQ(p.Verdict()->text(), QString::fromLatin1(verdicts[i])) << i;
    EXPECT_EQ(p.Verdict()->geometry().right() + 1, 650) << i;
    EXPECT_EQ(p.Verdict()->y(), p.TitleTop()) << i;
    ASSERT_NE(p.ExplanationLabel(), nullptr);
    EXPECT_EQ(p.ExplanationLabel()->palette().color(QPalette::WindowText), QColor(0, 0, 0xFF));
    EXPECT_EQ(p.ExplanationLabel()->width(), 540);
    EXPECT_EQ(p.height(), p.ExplanationLabel()->geometry().bottom() + 1 + 10) << i;
    // Graded panels have new heights, so each must start where the one before it ends, counted
    // from 0.
    EXPECT_EQ(p.y(), y) << "the graded panels stack from the top";
    y += p.height();
  }
  EXPECT_TRUE(QuestionPanel(1).AnswerArea()->isVisible());
  // the marks: right answers green, a checked wrong one red, the boxes fixed
  auto colour = [&](int q, int a) { return Answer(q, a).palette().color(QPalette::WindowText); };
  EXPECT_EQ(colour(0, 0), QColor(0, 0x80, 0));
  EXPECT_EQ(colour(0, 2), QColor(0, 0x80, 0));
  EXPECT_EQ(colour(2, 0), QColor(0xFF, 0, 0));
  EXPECT_EQ(colour(2, 1), QColor(0, 0x80, 0));
  // After grading the answers are fixed: the click leaves the box unchecked. A new click on the
  // picture likewise leaves the first point, with X 30, in place.
  Click(Answer(0, 1));
  EXPECT_FALSE(Answer(0, 1).isChecked());
  Click(*QuestionPanel(1).Picture(), QPoint(100, 90));
  EXPECT_EQ(QuestionPanel(1).Response().click->X, 30);

  // the server never answered: the message, Evaluar again, and Salir
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0], QString::fromUtf8(kEvaluationNotSaved));
  EXPECT_FALSE(task->Stored());
  EXPECT_TRUE(Panel().EvaluateButton()->isVisible());
  EXPECT_FALSE(Panel().ScorePanel()->isVisible());
  // The exit opens after the failed upload so that the learner can leave, but the task does not
  // count as done, because nothing was stored.
  EXPECT_EQ(host.exitsEnabled, 1);
  EXPECT_EQ(host.succeeded, 0);
  // the answers are still there, and a second try grades the same
  EXPECT_TRUE(Answer(0, 0).isChecked());
  EXPECT_TRUE(Answer(0, 2).isChecked());
  Click(*Panel().EvaluateButton(), QPoint(25, 10));
  EXPECT_EQ(boxes.size(), 2);
  // The second try computes the totals anew, giving 4 again and not 8, and it leaves a single
  // verdict label in the panel.
  EXPECT_EQ(task->Totals().totalPoints, 4);
  EXPECT_EQ(QuestionPanel(0).findChildren<QLabel*>(QStringLiteral("Verdict")).size(), 1);
}

// --- what makes no sense ---

TEST_F(QuestionsTaskTest, QuestionnairesThatMakeNoSenseNeverCrash) {
  {
    SCOPED_TRACE("a lesson answer without its digit stops the build at its question");
    AddQuestion("Buena", {"1Sí"});
    AddQuestion("Mala", {"Sin marca"});
    AddQuestion("Después", {"1Sí"});
    // The steps are written out here because Start would let the expected exception escape. The
    // first panel was finished before the bad answer is met, and the third question is not
    // reached.
    task = std::make_unique<QuestionsTask>(record, host);
    task->Build();
    task->Start();
    EXPECT_THROW(task->SceneStarted(), LectorioError);
    ASSERT_EQ(Panel().QuestionPanels().size(), 1u);
    EXPECT_TRUE(QuestionPanel(0).isVisible());
  }
  {
    SCOPED_TRACE("a lesson question without answers waits; none at all never ends");
    record.ClearQuestions();
    AddQuestion("Sin respuestas", {});
    Start();
    EXPECT_TRUE(QuestionPanel(0).isVisible());
    EXPECT_TRUE(QuestionPanel(0).AnswerControls().empty());
    record.ClearQuestions();
    Start();
    EXPECT_TRUE(Panel().QuestionPanels().empty());
    // Twice the pause that follows an answer, so a completion set off without one would have shown
    // by now.
    time.Advance(10000);
    EXPECT_EQ(host.succeeded, 0);
  }
  {
    SCOPED_TRACE("an evaluative questionnaire without questions is graded zero of zero");
    record.ClearQuestions();
    record.Evaluative = true;
    Start();
    ASSERT_NE(Panel().EvaluateButton(), nullptr);
    Click(*Panel().EvaluateButton(), QPoint(25, 10));
    // No points out of no points is still a score text, with a carriage return between the label
    // and the numbers.
    EXPECT_EQ(interactivity::ScoreText(task->Totals()), "Puntaje:\r0 de 0");
  }
  {
    SCOPED_TRACE("an area outside its picture and a click question without one");
    record.ClearQuestions();
    // Left and right lie far outside the picture, and the bottom is above the top. The area's
    // width must still not come out negative.
    AddClickQuestion({5000, -7000, 2000000000, -2000000000});
    // The helper gives every click question a picture, so it is replaced by an empty one. That
    // question then gets no picture control.
    AddClickQuestion({0, 0, 10, 10}).QuestionPicture = Picture();
    Start();
    EXPECT_GE(QuestionPanel(0).AnswerArea()->width(), 0);
    EXPECT_EQ(QuestionPanel(1).Picture(), nullptr);
    Click(*Panel().EvaluateButton(), QPoint(25, 10));
    // Neither question was clicked, so both are graded as wrong. The area is still shown for the
    // first one.
    EXPECT_EQ(task->Totals().correctCount, 0);
    EXPECT_TRUE(QuestionPanel(0).AnswerArea()->isVisible());
  }
}

}  // namespace
}  // namespace lectorio::tasks
