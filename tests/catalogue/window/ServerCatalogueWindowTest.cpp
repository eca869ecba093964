// The catalogue of a tracked course against the stand-in course server: the
// login answer's lesson states and chapter questionnaires on the tree, the
// questionnaires listed at the first showing, and a questionnaire node
// opened as a one-scene lesson; what the learner sees when it fails.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>

#include "base/Text1252.h"
#include "catalogue/CatalogueWindow.h"
#include "catalogue/QuestionnaireLesson.h"
#include "catalogue/ServerCatalogue.h"
#include "document/Lesson.h"
#include "document/Resources.h"
#include "interactivity/InteractivityKinds.h"
#include "interactivity/QuestionKinds.h"
#include "platform/MessageBoxes.h"
#include "screens/ScreenContentCodecImpl.h"
#include "server/HttpClient.h"
#include "server/ServerCommands.h"
#include "server/ServerHarness.h"
#include "support/TestSupport.h"

namespace lectorio::catalogue {
namespace {

// Literals in this source are UTF-8, while the captions and titles compared here are Windows-1252
// bytes: "ó" goes in as two bytes and comes out as the single \xF3 that other captions spell by
// hand.
std::string W(const char* utf8) { return Utf8ToWin1252(utf8); }

// What the catalogue handed to the player, read while the lesson lived.
struct Played {
  std::string title, lessonId, moduleId;
  // The defaults from here down are mostly values the questionnaire test does not expect (-1 where
  // it wants 0, true where it wants false), so a field that was not filled in fails its check.
  int startScene = -1;
  bool voice = false;
  bool reported = true;
  int scenes = 0, questions = 0, maxAttempts = -1;
  double timeLimit = -1;
  bool evaluative = false;
  std::string evaluationId;
  std::vector<QRect> placements;
  std::string heading;
};

// Takes the player's place without showing anything. It copies plain values out of the lesson,
// because the reference need not outlive the call, then hands back the outcome the test chose
// beforehand.
struct RecordingViewer : LessonViewer {
  std::vector<Played> played;
  LessonViewOutcome outcome;  // what each viewing ends with
  LessonViewOutcome ViewLesson(document::TLeccion& lesson, int start, bool voice, const std::string& lessonId,
                               const std::string& moduleId, bool reportViewing) override {
    Played p;
    p.title = lesson.Title;
    p.lessonId = lessonId;
    p.moduleId = moduleId;
    p.startScene = start;
    p.voice = voice;
    p.reported = reportViewing;
    p.scenes = lesson.SceneCount();
    // Only the first scene is examined; a lesson without scenes leaves the defaults standing.
    if (document::TEscena* s = lesson.SceneAt(0)) {
      p.maxAttempts = s->MaxAttempts;
      p.timeLimit = s->TimeLimit;
      // A scene with another kind of task, or none, fails the cast and keeps zero questions and an
      // empty evaluation id.
      if (auto* q = dynamic_cast<interactivity::TQuestionsInteractivity*>(s->Interactivity.get())) {
        p.questions = q->QuestionCount();
        p.evaluative = q->Evaluative;
        p.evaluationId = q->EvaluationId;
      }
      for (const auto& placement : s->Placements()) {
        p.placements.emplace_back(placement->Left, placement->Top, placement->Width, placement->Height);
        // With several free texts the last one placed would win.
        if (auto* text = dynamic_cast<document::TRecursoTextoLibre*>(placement->Resource)) p.heading = text->Text;
      }
    }
    played.push_back(p);
    return outcome;
  }
};

// L3 is left out on purpose of the states, to show a lesson the server knows nothing about. EV1
// names its chapter in capitals, with a prefix and a trailing space, yet has to find the caption
// "1 - Introducción"; EV2 carries no module, so the login answer alone does not place it.
const char* kSeed = R"({
  "learners": [{"user": "maria", "password": "Secreto1", "names": "María", "id": "11111111-2222-4333-8444-555555555555"}],
  "lessonStates": [
    {"user": "maria", "module": "M1", "lesson": "L1", "file": "L1.LEC", "state": "E", "scene": 4},
    {"user": "maria", "module": "M1", "lesson": "L2", "file": "L2.LEC", "state": "F", "scene": 0}
  ],
  "questionnaires": [
    {"id": "EV1", "module": "M1", "chapter": "Capítulo 1 - INTRODUCCIÓN ", "quota": 2, "questions": [
      {"key": "A", "text": "uno", "pointsIfCorrect": 1, "answers": [{"text": "sí", "correct": true}, {"text": "no"}]},
      {"key": "B", "text": "dos", "pointsIfCorrect": 1, "answers": [{"text": "sí"}, {"text": "no", "correct": true}]}
    ]},
    {"id": "EV2", "module": "", "chapter": "PRÁCTICA", "quota": 1, "questions": [
      {"key": "C", "text": "tres", "answers": [{"text": "sí", "correct": true}]}
    ]}
  ]
})";

class ServerCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    interactivity::InstallInteractivityKinds();
    screens::InstallScreenContentCodec();
    // The same password encrypts the index below and the lesson a test adds; TearDown takes the
    // variable away again.
    qputenv("LECTORIO_ARCHIVE_PASSWORD", "clave");
    // Boxes are collected rather than shown, so a test can count them. The hook holds this
    // fixture's address and has to be removed before the fixture goes.
    platform::SetMessageBoxHook([this](platform::BoxKind, const QString&, const QString& text) { boxes << text; });
    SharedHttpClient().UseProxy = false;
    // The seed must be on disk before the server process is started with its path.
    test::WriteFileText(dir / "seed.json", kSeed);
    server = std::make_unique<test::CourseServerProcess>(dir / "seed.json", dir / "course.db", dir / "server.err");
    QDir().mkpath(QString::fromStdString((dir / "curso").string()));

    CourseIndexContent c;
    c.Title = "Curso con servidor";
    c.CourseId = "CURSO-1";
    c.UsesServer = c.ServerTracking = true;
    // The address comes from the running server, which is why the server is started before the
    // index is put together.
    c.BaseUrl = server->BaseUrl();
    CourseIndexRecord one = Chapter(W("1 - Introducción"), "M1");
    for (const char* id : {"L1", "L2", "L3"}) {
      CourseIndexRecord lesson;
      // Kind 10 is what the index stores for a lesson; on the tree the same lesson becomes 11, 12
      // or 13 according to its state.
      lesson.Kind = 10;
      lesson.Title = std::string("Lecci\xF3n ") + id;
      lesson.LessonId = id;
      // Only the name is recorded. No lesson archive exists in the course folder until a test
      // writes one.
      lesson.FileName = std::string(id) + ".LEC";
      one.Children.push_back(lesson);
    }
    // The second chapter has an empty module, matching EV2 in the seed.
    c.Records = {one, Chapter(W("Práctica"), "")};
    WriteCourseIndexArchive((dir / "curso" / "Index.DCD").string(), c, "clave");
  }
  void TearDown() override {
    // The window goes first, while the viewer it points to and the box hook are still there.
    delete form;
    platform::SetMessageBoxHook({});
    qunsetenv("LECTORIO_ARCHIVE_PASSWORD");
    // The current course is global and would otherwise carry over into the next test.
    CurrentCourse.reset();
  }
  static CourseIndexRecord Chapter(const std::string& title, const std::string& module) {
    CourseIndexRecord r;
    r.Kind = 9;
    r.Title = title;
    r.ModuleId = module;
    return r;
  }

  void OpenAndSignIn() {
    form = new TfrmLectorio(QString::fromStdString((dir / "curso").string()), &viewer);
    form->FormCreate();
    LoginResult login = Login(SharedHttpClient(), server->BaseUrl(), LoginRequest{"maria", "Secreto1", "CURSO-1", ""});
    ASSERT_TRUE(login.Accepted()) << login.errorMessage;
    // Has to come before the next line, which moves the states and questionnaires out of the login
    // result.
    KeepLearner(SharedHttpClient(), login);
    form->ApplyServerState(std::move(login.lessonStates), std::move(login.chapterQuestionnaires));
  }

  // Searches the catalogue's own nodes and gives the first match in tree order, or null. A caption
  // that repeats under several chapters needs the parent to tell them apart.
  CatalogueNode* Node(const std::string& caption, const CatalogueNode* parent = nullptr) {
    for (CatalogueNode* n : form->Tree().AllNodes())
      if (n->Caption == caption && (!parent || n->Parent() == parent)) return n;
    return nullptr;
  }
  // Looks among the direct children of the chapter's row in the widget, so it proves what is shown
  // and not just what the model holds. The chapter is given in Windows-1252, the child's caption
  // in UTF-8.
  QTreeWidgetItem* ItemUnder(const std::string& chapter, const char* caption) {
    QTreeWidgetItem* parent = form->ItemOf(Node(chapter));
    if (!parent) return nullptr;
    for (int i = 0; i < parent->childCount(); ++i)
      if (parent->child(i)->text(0) == QString::fromUtf8(caption)) return parent->child(i);
    return nullptr;
  }

  // What a screen reader hears of a lesson's row in the tree: its name and
  // its description, through the tree's accessible table.
  QString HeardDescription(const char* caption) {
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(form->Contenidos);
    // The two marker texts keep a missing interface or row distinct from an empty description,
    // which is the right answer for a chapter.
    if (!tree) return QStringLiteral("<sin interfaz>");
    for (int i = 0; i < tree->childCount(); ++i)
      if (QAccessibleInterface* cell = tree->child(i); cell && cell->text(QAccessible::Name) == QString::fromLatin1(caption))
        return cell->text(QAccessible::Description);
    return QStringLiteral("<no está>");
  }

  // Declared first and therefore destroyed last, after the server process whose database and error
  // log lie in this folder.
  test::ScratchDir dir;
  std::unique_ptr<test::CourseServerProcess> server;
  RecordingViewer viewer;
  // Created by each test and deleted in TearDown.
  TfrmLectorio* form = nullptr;
  QStringList boxes;
};

TEST_F(ServerCatalogue, TheLoginAnswerShowsLessonStatesAndChapterQuestionnaires) {
  OpenAndSignIn();
  struct Case {
    const char* lesson;
    int kind;
    int resume;
  };
  // Traced from the seed: L1 has state E at scene 4, giving kind 12 and resume scene 4; L2 has
  // state F, giving 13 and 0; L3 has no record, giving 11 and 0.
  for (const Case& c : {Case{"Lecci\xF3n L1", 12, 4}, Case{"Lecci\xF3n L2", 13, 0}, Case{"Lecci\xF3n L3", 11, 0}}) {
    CatalogueNode* node = Node(c.lesson);
    ASSERT_NE(node, nullptr) << c.lesson;
    EXPECT_EQ(node->NodeKind, c.kind) << c.lesson;
    EXPECT_EQ(node->ObjectAs<TLeccion>()->ResumeScene, c.resume) << c.lesson;
    QTreeWidgetItem* item = form->ItemOf(node);
    ASSERT_NE(item, nullptr);
    const QPixmap picture = form->Images().At(c.kind);
    // Compared pixel by pixel, with the same pixel ratio and image format on both sides so that
    // only the drawing can differ.
    EXPECT_EQ(item->icon(0).pixmap(QSize(16, 16), picture.devicePixelRatio()).toImage().convertToFormat(QImage::Format_ARGB32),
              picture.toImage().convertToFormat(QImage::Format_ARGB32))
        << c.lesson;
  }
  // the chapter whose caption key matches gets its questionnaire; the one
  // without a module does not (yet)
  QTreeWidgetItem* questionnaire = ItemUnder(W("1 - Introducción"), "Cuestionario Evaluativo");
  ASSERT_NE(questionnaire, nullptr);
  // The three lessons hold positions 0 to 2, so the questionnaire comes at 3.
  EXPECT_EQ(questionnaire->parent()->indexOfChild(questionnaire), 3) << "the chapter's last child";
  EXPECT_EQ(ItemUnder(W("Práctica"), "Cuestionario Evaluativo"), nullptr);

  // the first showing lists the questionnaires by title: the second chapter's
  form->show();
  // Lets the work queued by the showing run before the tree is looked at.
  QApplication::processEvents();
  EXPECT_NE(ItemUnder(W("Práctica"), "Cuestionario Evaluativo"), nullptr);
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral(" / ")).toStdString();
}

TEST_F(ServerCatalogue, ScreenReadersHearEachLessonsStateAndItsChange) {
  OpenAndSignIn();
  // Rows under a collapsed chapter are absent from the tree's accessible table and would not be
  // found.
  form->Contenidos->expandAll();
  const struct {
    const char* lesson;
    const char* heard;
  } cases[] = {{"Lecci\xF3n L1", "Iniciada"}, {"Lecci\xF3n L2", "Completada"}, {"Lecci\xF3n L3", "No iniciada"}};
  for (const auto& c : cases) EXPECT_EQ(HeardDescription(c.lesson), QString::fromUtf8(c.heard)) << c.lesson;
  // a chapter has no state to tell
  EXPECT_EQ(HeardDescription("1 - Introducci\xF3n"), QString());

  // a lesson viewed to its end is heard completed at once
  document::TLeccion lesson;
  lesson.Title = "L3";
  lesson.AddScene().Name = "Una";
  // The file name must be the one the index gives for L3, and the password the one in the
  // environment.
  lesson.WriteArchive((dir / "curso" / "L3.LEC").string(), "clave");
  // The viewer will report a viewing that reached the end, which is what turns the state to
  // completed.
  viewer.outcome = {true, 0};
  form->Contenidos->setCurrentItem(form->ItemOf(Node("Lecci\xF3n L3")));
  form->btVisualizarClick();
  ASSERT_EQ(viewer.played.size(), 1u);
  EXPECT_EQ(HeardDescription("Lecci\xF3n L3"), QStringLiteral("Completada"));
}

TEST_F(ServerCatalogue, AQuestionnaireNodeIsPlayedAsALessonOfOneScene) {
  OpenAndSignIn();
  QTreeWidgetItem* item = ItemUnder(W("1 - Introducción"), "Cuestionario Evaluativo");
  ASSERT_NE(item, nullptr);
  form->Contenidos->setCurrentItem(item);
  ASSERT_TRUE(form->btVisualizar->isEnabled());
  form->btVisualizarClick();
  ASSERT_EQ(viewer.played.size(), 1u);
  // This reference stays valid only while nothing more is appended to the list; the later attempts
  // in this test play nothing.
  const Played& p = viewer.played[0];
  EXPECT_EQ(p.title, W("1 - Introducción"));
  EXPECT_EQ(p.startScene, 0);
  EXPECT_TRUE(p.voice);
  EXPECT_EQ(p.lessonId, "");
  EXPECT_EQ(p.moduleId, "M1");
  EXPECT_FALSE(p.reported) << "a questionnaire stores its own result: no viewing is reported";
  EXPECT_EQ(p.scenes, 1);
  EXPECT_TRUE(p.evaluative);
  EXPECT_FALSE(p.evaluationId.empty());
  EXPECT_EQ(p.questions, 2);
  EXPECT_EQ(p.maxAttempts, 0);
  EXPECT_EQ(p.timeLimit, 0);
  EXPECT_EQ(p.placements, (std::vector<QRect>{QRect(9, 2, 791, 489), QRect(187, 30, 403, 32)}));
  EXPECT_EQ(p.heading, kQuestionnaireHeading);
  EXPECT_TRUE(form->btVisualizar->isEnabled());
  EXPECT_EQ(form->LoadingWindow(), nullptr);

  // a questionnaire the server does not know: its message, nothing played
  Node(kQuestionnaireCaption)->ObjectAs<TCuestionarioEvaluativo>()->EvaluationId = "NO-EXISTE";
  form->btVisualizarClick();
  EXPECT_EQ(viewer.played.size(), 1u);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0], QStringLiteral("El cuestionario no se encuentra disponible.\nEl cuestionario no existe."));
  EXPECT_TRUE(form->btVisualizar->isEnabled());

  // the server gone: the transport's reason after the same first line
  boxes.clear();
  // From here the request fails in transport instead of being answered with an error, and only the
  // start of the text is fixed.
  ASSERT_TRUE(server->Process().Stop());
  form->btVisualizarClick();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("El cuestionario no se encuentra disponible.\nNo se ha podido consultar al servidor. ")))
      << boxes[0].toStdString();
  EXPECT_EQ(viewer.played.size(), 1u);
}

TEST_F(ServerCatalogue, AServerThatIsDownAtTheFirstShowingAddsNothingAndSaysNothing) {
  form = new TfrmLectorio(QString::fromStdString((dir / "curso").string()), &viewer);
  form->FormCreate();
  // Stopped after the window is built but before it is shown, so the listing at the first showing
  // is what meets the dead server.
  ASSERT_TRUE(server->Process().Stop());
  form->show();
  QApplication::processEvents();
  EXPECT_EQ(Node(kQuestionnaireCaption), nullptr);
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ServerCatalogue, LeavingWhileTheServerAnswersPlaysNothing) {
  OpenAndSignIn();
  // The window must be visible first, or the later check that it is hidden would prove nothing.
  form->show();
  QTreeWidgetItem* item = ItemUnder(W("1 - Introducción"), "Cuestionario Evaluativo");
  ASSERT_NE(item, nullptr);
  form->Contenidos->setCurrentItem(item);
  // the learner presses Salir while the questions are on their way
  bool closed = false;
  // Runs in place of the client's normal wait. It has to keep processing events until the request
  // is finished, otherwise the answer could not arrive; the flag limits the click to the first
  // wait.
  SharedHttpClient().SetWaitHook([&](const std::function<bool()>& finished) {
    if (!closed) {
      closed = true;
      form->btSalir->click();
    }
    while (!finished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  });
  form->btVisualizarClick();
  // The hook refers to a local variable of this test, so it is removed before that variable goes.
  SharedHttpClient().SetWaitHook({});
  // Shows that a request was really under way; without it the empty list could mean the button did
  // nothing.
  EXPECT_TRUE(closed);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(viewer.played.empty());
  EXPECT_EQ(form->LoadingWindow(), nullptr);
}

}  // namespace
}  // namespace lectorio::catalogue
