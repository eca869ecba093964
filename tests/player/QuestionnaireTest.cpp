// Questionnaires in the lesson window, answered by mouse: a lesson question
// judged on the spot, and an evaluative questionnaire drawn by the stand-in
// course server, graded in its panels and its result stored there, also
// when the server has gone away and comes back.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QWheelEvent>
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>

#include "LessonWindowFixture.h"
#include "base/Text1252.h"
#include "catalogue/QuestionnaireLesson.h"
#include "platform/Fonts.h"
#include "server/HttpClient.h"
#include "server/ServerCommands.h"
#include "server/ServerHarness.h"
#include "tasks/QuestionsTask.h"

namespace lectorio::player {
namespace {

namespace fs = std::filesystem;

// A click at a control's point through the window, as the mouse gives it.
void ClickAt(TfrmLessonViewer& w, QWidget& control, QPoint at) {
  // The click is sent to the course panel and not to the control, so it lands on whatever lies
  // under that point. The panel must be an ancestor of the control, or mapTo has no valid result.
  QTest::mouseClick(w.pnlCurso, Qt::LeftButton, Qt::NoModifier, control.mapTo(w.pnlCurso, at));
  // A few rounds of events let work queued by the click finish before the caller looks at the
  // result.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}
// Without a point, the click falls 6 pixels from the left edge at half the height: (6, 10) for a
// control 20 pixels high.
void ClickAt(TfrmLessonViewer& w, QWidget& control) { ClickAt(w, control, QPoint(6, control.height() / 2)); }

// Throws instead of returning null, so a scene of the wrong kind fails the test with a message and
// does not crash it.
tasks::QuestionsTask& QuestionsOf(TfrmLessonViewer& w) {
  auto* task = dynamic_cast<tasks::QuestionsTask*>(w.Task());
  if (!task) throw std::runtime_error("the scene has no questions task");
  return *task;
}

class LessonQuestion : public LessonWindow {};

TEST_F(LessonQuestion, AnAnswerIsJudgedOnTheSpotAndTheLastOneCompletesTheScene) {
  platform::RegisterCourseFonts();
  TEscena& s = AddScene();
  auto q = std::make_unique<interactivity::TQuestionsInteractivity>();
  auto& first = q->AddQuestion();
  first.QuestionText = Utf8ToWin1252("¿Con qué tecla se pasa a la celda siguiente?");
  first.Explanation = Utf8ToWin1252("El tabulador lleva a la celda siguiente; Intro baja a la de abajo.");
  // The first character marks the answer as wrong with 0 or right with 1. It is not part of what
  // the learner sees, as the check for "Respondió: Escape" below shows.
  first.AddAnswer("0Escape", false);
  first.AddAnswer("1Tabulador", false);
  first.AddAnswer(Utf8ToWin1252("0Mayúsculas & Intro"), false);
  auto& second = q->AddQuestion();
  second.QuestionText = Utf8ToWin1252("¿Qué ordena una tabla?");
  second.AddAnswer("1Datos", false);
  s.Interactivity = std::move(q);
  // With no wait for Siguiente the lesson moves on by itself after the last answer, so a second
  // scene is added for it to move to.
  s.WaitForNext = false;
  AddScene();
  Open();
  tasks::QuestionsTask& task = QuestionsOf(*viewer_);
  EXPECT_FALSE(viewer_->btSiguiente->isEnabled());
  EXPECT_TRUE(viewer_->btSalir->isEnabled());
  tasks::TQuestionPanel& panel = *task.Panel()->QuestionPanels().at(0);
  ASSERT_TRUE(panel.isVisible());
  ClickAt(*viewer_, *panel.AnswerControls().at(0), panel.AnswerControls().at(0)->rect().center());
  ASSERT_NE(panel.Verdict(), nullptr);
  EXPECT_EQ(panel.Verdict()->text(), QStringLiteral("INCORRECTO"));
  // The explanation opens with the learner's own answer and a blank line; the question's
  // explanation text comes after.
  EXPECT_TRUE(panel.ExplanationLabel()->text().startsWith(QStringLiteral("Respondió: Escape\n\n")));
  viewer_->grab().save(QStringLiteral(LECTORIO_BINARY_DIR "/pregunta-respondida.png"));

  // Time is the test's own clock, in milliseconds, so nothing really waits. Five seconds after the
  // verdict the next question takes the place of this one.
  clock_.Advance(5000);
  Pump();
  tasks::TQuestionPanel& next = *task.Panel()->QuestionPanels().at(1);
  ASSERT_TRUE(next.isVisible());
  ClickAt(*viewer_, *next.AnswerControls().at(0), next.AnswerControls().at(0)->rect().center());
  EXPECT_EQ(next.Verdict()->text(), QStringLiteral("CORRECTO"));
  // Five seconds pass for the last verdict as well, and then one more before the scene changes:
  // 5000 leaves the task unfinished, 1000 more brings scene 1.
  clock_.Advance(5000);
  Pump();
  EXPECT_FALSE(viewer_->TaskDone());  // the scene does not wait for Siguiente: a second first
  clock_.Advance(1000);
  Pump();
  EXPECT_EQ(viewer_->fSceneIndex, 1);
}

TEST_F(LessonQuestion, TheWheelScrollsAnEvaluativeQuestionnaireAsTheArrowsDo) {
  TEscena& s = AddScene();
  auto q = std::make_unique<interactivity::TQuestionsInteractivity>();
  q->Evaluative = true;
  // Eight questions with three answers each are more than the panel can show at once, which the
  // scroll bar check below depends on.
  for (int i = 0; i < 8; ++i) {
    auto& question = q->AddQuestion();
    question.QuestionText = "Pregunta";
    for (const char* a : {"uno", "dos", "tres"}) question.AddAnswer(a, false);
  }
  s.Interactivity = std::move(q);
  Open();
  tasks::TQuestionsPanel& panel = *QuestionsOf(*viewer_).Panel();
  ASSERT_TRUE(panel.ScrollBar()->isVisible());
  // An angle delta of 120 is one notch of an ordinary wheel, negative when turned towards the
  // user. The event is delivered synchronously, so the bar can be read straight afterwards.
  const auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
    const QPointF at(300, 300);
    QWheelEvent turn(at, viewer_->pnlCurso->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewer_->pnlCurso, &turn);
  };
  wheel(-120, Qt::NoModifier);  // down
  wheel(-120, Qt::NoModifier);
  // Two notches give 60, so one notch is 30; the notch back up leaves 30.
  EXPECT_EQ(panel.ScrollBar()->value(), 60);
  wheel(120, Qt::NoModifier);
  EXPECT_EQ(panel.ScrollBar()->value(), 30);
  wheel(-120, Qt::ControlModifier);  // with a modifier held, nothing
  EXPECT_EQ(panel.ScrollBar()->value(), 30);
  // The contents move against the bar: a value of 30 puts the inner panel at -30.
  EXPECT_EQ(panel.InnerPanel()->y(), -30);
}

// --- evaluative questionnaires on the course server ---

const char* kSeed = R"({
  "learners": [
    {"user": "maria", "password": "Secreto1", "names": "María", "id": "11111111-2222-4333-8444-555555555555"}
  ],
  "questionnaires": [
    {"id": "EV1", "module": "M1", "chapter": "1 - Introducción", "quota": 3, "questions": [
      {"key": "Q1", "text": "¿Qué teclas copian lo seleccionado?", "explanation": "Ctrl+C y Ctrl+Insert copian.",
       "pointsIfCorrect": 2, "pointsIfWrong": 0,
       "answers": [{"text": "Ctrl+C", "correct": true}, {"text": "Ctrl+V"}, {"text": "Ctrl+Insert", "correct": true}]},
      {"key": "Q2", "kind": "click", "text": "Pulse sobre el botón Guardar", "explanation": "Es el primero.",
       "pointsIfCorrect": 3, "pointsIfWrong": 0, "picture": "pregunta.jpg",
       "area": {"left": 10, "top": 20, "width": 30, "height": 40}},
      {"key": "Q3", "text": "¿Se guarda solo el documento?", "explanation": "No: hay que guardarlo.",
       "pointsIfCorrect": 5, "pointsIfWrong": 0, "answers": [{"text": "Sí"}, {"text": "No", "correct": true}]}
    ]}
  ]
})";

// Runs a real server process on a scratch database, with the window opened by DrawQuestionnaire
// and not by SetUp, so each test decides when the draw happens. Answer, PressEvaluar and
// ExpectGradedTwoOfThree are then called in that order.
class QuestionnaireOnServer : public ::testing::Test {
 protected:
  void SetUp() override {
    interactivity::InstallInteractivityKinds();
    screens::InstallScreenContentCodec();
    platform::RegisterCourseFonts();
    platform::SetMessageBoxHook([this](platform::BoxKind, const QString&, const QString& text) { boxes << text; });
    // while the server answers, the window keeps painting
    SharedHttpClient().SetWaitHook([](const std::function<bool()>& finished) {
      while (!finished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    });
    SharedHttpClient().UseProxy = false;
    // The painted rectangle covers x 10 to 40 and y 20 to 60, the same area the seed gives for Q2:
    // left 10 plus width 30, top 20 plus height 40.
    RgbaImage picture = RgbaImage::Filled(120, 80, 230, 230, 230);
    for (int y = 20; y <= 60; ++y)
      for (int x = 10; x <= 40; ++x) std::copy_n(std::array<std::uint8_t, 4>{40, 90, 200, 255}.data(), 4, picture.PixelAt(x, y));
    // The seed names the picture by its bare file name, so it is written beside the seed, and
    // before the server starts.
    test::WriteFileBytes(dir.Path() / "pregunta.jpg", EncodeJpeg(picture, 90));
    test::WriteFileText(dir.Path() / "seed.json", kSeed);
    server = std::make_unique<test::CourseServerProcess>(dir.Path() / "seed.json", dir.Path() / "course.db",
                                                         dir.Path() / "server.err");
  }
  // The window goes first, while the server, the hooks and the lesson it was built on still exist.
  // Deleting is harmless when the draw failed early, as the pointer is then null.
  void TearDown() override {
    delete viewer;
    SharedHttpClient().SetWaitHook({});
    platform::SetMessageBoxHook({});
  }

  // Signs in and has the server draw the questionnaire; the lesson the
  // catalogue would play.
  void DrawQuestionnaire() {
    // A failed assertion only leaves this helper and not the test, which is why the tests check
    // the viewer for null after calling it.
    LoginResult login = Login(SharedHttpClient(), server->BaseUrl(), LoginRequest{"maria", "Secreto1", "CURSO", ""});
    ASSERT_TRUE(login.Accepted()) << login.errorMessage;
    KeepLearner(SharedHttpClient(), login);
    // The seed has three questions and a quota of 3, so the draw contains them all and PanelOf can
    // count on finding each one.
    QuestionnaireResult drawn = FetchQuestionnaire(SharedHttpClient(), server->BaseUrl(), "EV1", 3);
    ASSERT_TRUE(drawn.carried) << drawn.errorMessage;
    // Kept because StoredResult looks up the result of this very draw by it.
    evaluationId = drawn.evaluationId;
    document = catalogue::BuildQuestionnaireLesson(*drawn.questions, drawn.answers.get(), drawn.evaluationId,
                                                   Utf8ToWin1252("1 - Introducción"), Picture());
    // The viewer is given the lesson owned by the document member, so the document must not be
    // replaced while the window is open.
    viewer = new TfrmLessonViewer(*document.lesson, 0, true);
    viewer->SetServerBaseUrl(server->BaseUrl());
    viewer->PrepareWindow();
    viewer->show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }

  // The panel of the question with this text (the server draws them in any
  // order).
  tasks::TQuestionPanel& PanelOf(const char* text) {
    // Question texts are held in Windows-1252 while the literals here are UTF-8, so the wanted
    // text is converted before comparing. Accented texts would not match otherwise.
    for (tasks::TQuestionPanel* p : QuestionsOf(*viewer).Panel()->QuestionPanels())
      if (p->Question().QuestionText == Utf8ToWin1252(text)) return *p;
    throw std::runtime_error(std::string("no question ") + text);
  }

  // Two of three right: both copy keys, the area's lower right corner, and
  // the wrong answer of the third.
  void Answer() {
    // Both right answers, 0 and 2, have to be marked; Ctrl+V, at index 1, is left alone.
    tasks::TQuestionPanel& copy = PanelOf("¿Qué teclas copian lo seleccionado?");
    ClickAt(*viewer, *copy.AnswerControls().at(0));
    ClickAt(*viewer, *copy.AnswerControls().at(2));
    tasks::TQuestionPanel& click = PanelOf("Pulse sobre el botón Guardar");
    ASSERT_NE(click.Picture(), nullptr);
    // The point (40, 60) is 10 + 30 and 20 + 40. Since the answer is expected to be right, the
    // area's far edges count as inside.
    ClickAt(*viewer, *click.Picture(), QPoint(40, 60));
    tasks::TQuestionPanel& saved = PanelOf("¿Se guarda solo el documento?");
    // Marks "Sí", while the seed has "No" as correct, so these 5 points are lost.
    ClickAt(*viewer, *saved.AnswerControls().at(0));
  }

  // The button must be visible, so this can be called again only while the result has not been
  // stored: a stored result hides it.
  void PressEvaluar() {
    QPushButton* evaluar = QuestionsOf(*viewer).Panel()->EvaluateButton();
    ASSERT_NE(evaluar, nullptr);
    ASSERT_TRUE(evaluar->isVisible());
    ClickAt(*viewer, *evaluar, evaluar->rect().center());
  }

  // The stored result of the draw: right answers and points.
  std::vector<std::string> StoredResult() {
    // The columns are appended to one flat list, right answers first and then points. A second row
    // for the same draw would give four strings, so comparing with two also shows that the result
    // was stored once.
    std::vector<std::string> row;
    sqlite3* db = nullptr;
    // Read-only, so looking at the database can neither change it nor create it.
    if (sqlite3_open_v2((dir.Path() / "course.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT correct, points FROM results WHERE attempt_id = ?1", -1, &st, nullptr) ==
          SQLITE_OK) {
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
        sqlite3_bind_text(st, 1, evaluationId.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
          for (int i = 0; i < 2; ++i) row.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return row;
  }

  // Also holds while the server is stopped, so the verdicts do not depend on the result having
  // been stored.
  void ExpectGradedTwoOfThree() {
    EXPECT_EQ(PanelOf("¿Qué teclas copian lo seleccionado?").Verdict()->text(), QStringLiteral("CORRECTO"));
    EXPECT_EQ(PanelOf("Pulse sobre el botón Guardar").Verdict()->text(), QStringLiteral("CORRECTO"));
    EXPECT_TRUE(PanelOf("Pulse sobre el botón Guardar").AnswerArea()->isVisible());
    EXPECT_EQ(PanelOf("¿Se guarda solo el documento?").Verdict()->text(), QStringLiteral("INCORRECTO"));
  }

  // Declared before the server and so destroyed after it, since the process works on files in this
  // folder.
  test::ScratchDir dir;
  std::unique_ptr<test::CourseServerProcess> server;
  std::string evaluationId;
  // Owns the lesson the viewer plays, so it has to outlive the viewer; TearDown deletes the viewer
  // before members are destroyed.
  catalogue::QuestionnaireDocument document;
  // Owned by the fixture through a plain pointer, and null until the draw has succeeded.
  TfrmLessonViewer* viewer = nullptr;
  QStringList boxes;
};

TEST_F(QuestionnaireOnServer, AnsweredGradedAndStored) {
  DrawQuestionnaire();
  ASSERT_NE(viewer, nullptr);
  // An evaluative questionnaire keeps the learner in until it has been evaluated; both ways out
  // start disabled.
  EXPECT_FALSE(viewer->btSalir->isEnabled());
  EXPECT_FALSE(viewer->btSiguiente->isEnabled());
  Answer();
  PressEvaluar();
  ExpectGradedTwoOfThree();
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral(" / ")).toStdString();
  tasks::QuestionsTask& task = QuestionsOf(*viewer);
  EXPECT_TRUE(task.Stored());
  // Two right answers worth 2 and 3 points make 5. With the 5 points of the missed question the
  // maximum is 10, as the score label says.
  EXPECT_EQ(StoredResult(), (std::vector<std::string>{"2", "5"}));
  EXPECT_TRUE(task.Panel()->ScorePanel()->isVisible());
  EXPECT_EQ(task.Panel()->ScoreLabel()->text(), QStringLiteral("Puntaje:\n5 de 10"));
  // With the button gone, a stored result cannot be sent a second time.
  EXPECT_FALSE(task.Panel()->EvaluateButton()->isVisible());
  EXPECT_TRUE(viewer->btSalir->isEnabled());
  // The loading form shown during the exchange must have been removed from the window, not merely
  // left behind it.
  EXPECT_FALSE(viewer->findChild<QWidget*>(QStringLiteral("frmLoading")));
  viewer->grab().save(QStringLiteral(LECTORIO_BINARY_DIR "/cuestionario-evaluado.png"));
}

TEST_F(QuestionnaireOnServer, WithTheServerGoneTheLearnerKeepsTheAnswersAndTriesAgain) {
  DrawQuestionnaire();
  ASSERT_NE(viewer, nullptr);
  Answer();
  // Stopped after the draw and the answers, so that storing the result is the only step that
  // fails.
  ASSERT_TRUE(server->Process().Stop());
  PressEvaluar();
  ExpectGradedTwoOfThree();
  // The failure is told in a single box, and grading has gone ahead all the same.
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0], QString::fromUtf8(tasks::kEvaluationNotSaved));
  tasks::QuestionsTask& task = QuestionsOf(*viewer);
  EXPECT_FALSE(task.Stored());
  // The button stays and the score stays hidden until the result is stored, which is what makes
  // the second attempt below possible.
  EXPECT_TRUE(task.Panel()->EvaluateButton()->isVisible());
  EXPECT_FALSE(task.Panel()->ScorePanel()->isVisible());
  EXPECT_TRUE(viewer->btSalir->isEnabled()) << "a server that stays away must not keep the learner in";
  EXPECT_TRUE(PanelOf("¿Qué teclas copian lo seleccionado?").AnswerControls().at(2)->isChecked());

  // the server is back (the same database); the learner signs in again and
  // presses Evaluar once more
  server = std::make_unique<test::CourseServerProcess>(fs::path(), dir.Path() / "course.db", dir.Path() / "server2.err");
  ASSERT_TRUE(Login(SharedHttpClient(), server->BaseUrl(), LoginRequest{"maria", "Secreto1", "CURSO", ""}).Accepted());
  // The window still holds the address of the stopped server, and the new process may have
  // another.
  viewer->SetServerBaseUrl(server->BaseUrl());
  PressEvaluar();
  // Still the one box from the first attempt, so the second one raised none.
  EXPECT_EQ(boxes.size(), 1);
  EXPECT_TRUE(task.Stored());
  ExpectGradedTwoOfThree();
  // The same figures as in an undisturbed run: the failed attempt left no row of its own and added
  // no points.
  EXPECT_EQ(StoredResult(), (std::vector<std::string>{"2", "5"}));
  EXPECT_EQ(task.Panel()->ScoreLabel()->text(), QStringLiteral("Puntaje:\n5 de 10"));
}

}  // namespace
}  // namespace lectorio::player
