// The reports of a tracked course's viewings, made by the player around the
// lesson window and stored by the stand-in course server: the scene range,
// completion, nothing for a viewing the catalogue does not report (an
// evaluative questionnaire), and a session that has expired by the time the
// lesson ends.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QTimer>

#include "base/Text1252.h"
#include "catalogue/CourseModel.h"
#include "interactivity/InteractivityKinds.h"
#include "interactivity/QuestionKinds.h"
#include "platform/MessageBoxes.h"
#include "player/LessonViewer.h"
#include "player/PlayerLessonViewer.h"
#include "screens/ScreenContentCodecImpl.h"
#include "server/HttpClient.h"
#include "server/ServerCommands.h"
#include "server/ServerHarness.h"

namespace lectorio::player {
namespace {

// The server's only learner. Play relies on SetUp having signed in with this same user and
// password, so change them in both places.
const char* kSeed = R"({
  "learners": [{"user": "maria", "password": "Secreto1", "names": "María", "id": "11111111-2222-4333-8444-555555555555"}]
})";

class ProgressReports : public ::testing::Test {
 protected:
  // The order matters: the seed file must exist before the server process is started with it, and
  // the login needs the server's address. If the login is refused, the fatal assertion ends SetUp
  // and the test body is skipped, but TearDown still runs.
  void SetUp() override {
    interactivity::InstallInteractivityKinds();
    screens::InstallScreenContentCodec();
    // The hook writes into a member of this fixture, so it must be taken away again before the
    // fixture is destroyed.
    platform::SetMessageBoxHook([this](platform::BoxKind, const QString&, const QString& text) { boxes << text; });
    test::WriteFileText(dir / "seed.json", kSeed);
    server = std::make_unique<test::CourseServerProcess>(dir / "seed.json", dir / "course.db", dir / "server.err");
    SharedHttpClient().UseProxy = false;
    LoginResult login = Login(SharedHttpClient(), server->BaseUrl(), LoginRequest{"maria", "Secreto1", "CURSO", ""});
    ASSERT_TRUE(login.Accepted()) << login.errorMessage;
    KeepLearner(SharedHttpClient(), login);
    catalogue::CurrentCourse = std::make_unique<catalogue::TCurso>();
    catalogue::CurrentCourse->ServerTracking = true;
    catalogue::CurrentCourse->UsesServer = true;
    catalogue::CurrentCourse->BaseUrl = server->BaseUrl();
    // Scene indexes run from 0 to 7, so every start and target used by the tests exists.
    for (int i = 0; i < 8; ++i) lesson.AddScene().Name = "Escena " + std::to_string(i);
  }
  // The current course and the hook live outside the fixture and would otherwise reach into the
  // next test.
  void TearDown() override {
    catalogue::CurrentCourse.reset();
    platform::SetMessageBoxHook({});
  }

  // Plays the lesson from `start`, visiting the scenes given, and leaves.
  catalogue::LessonViewOutcome Play(int start, std::vector<int> visits, const std::string& lessonId = "L3",
                                    bool reported = true) {
    // The outcome comes back from ViewLesson itself, so the visits have to be driven from inside
    // that call.
    PlayerLessonViewer player;
    player.OnWindowShown = [visits](DrivenLesson& driven) {
      auto& w = dynamic_cast<TfrmLessonViewer&>(driven.Window());
      // The zero timer puts the visits off until the event loop runs. The targets are captured by
      // value because the callback has returned by then, and the window as context cancels the
      // timer if it is destroyed first.
      QTimer::singleShot(0, &w, [&w, visits] {
        for (int target : visits) {
          w.FlowBoxClick(target);
          for (int i = 0; i < 5; ++i) QApplication::processEvents();
        }
        // A click on a disabled button does nothing, and the scene's task may hold this one
        // disabled, so it is enabled by force.
        w.btSalir->setEnabled(true);
        w.btSalir->click();
      });
    };
    return player.ViewLesson(lesson, start, false, lessonId, "M1", reported);
  }

  std::vector<std::vector<std::string>> Rows(const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    // Opened for writing because the expired session test also deletes through this helper.
    if (sqlite3_open_v2((dir / "course.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        // A DELETE is carried out by the first step, which yields no row, so the result is empty.
        while (sqlite3_step(st) == SQLITE_ROW) {
          std::vector<std::string> row;
          for (int i = 0; i < sqlite3_column_count(st); ++i) {
            // SQLite converts numbers to text here, which is why the tests compare with "4" and
            // not 4. A NULL column comes as a null pointer.
            const unsigned char* t = sqlite3_column_text(st, i);
            row.push_back(t ? reinterpret_cast<const char*>(t) : "(null)");
          }
          rows.push_back(row);
        }
      } else {
        ADD_FAILURE() << sqlite3_errmsg(db);
      }
      // The statement has to be finalized before the connection is closed; after a failed prepare
      // it is null, which SQLite accepts.
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
  }
  std::vector<std::vector<std::string>> Viewings() {
    // The end time is reduced to "1" or "0", so the expected rows do not depend on the clock.
    return Rows("SELECT lesson, module, completed, first_scene, last_scene, ended IS NOT NULL FROM viewings ORDER BY rowid");
  }

  // Declared before the server, hence destroyed after it: the server's database and error file lie
  // in this folder.
  test::ScratchDir dir;
  std::unique_ptr<test::CourseServerProcess> server;
  document::TLeccion lesson;
  QStringList boxes;
};

TEST_F(ProgressReports, EachViewingIsStoredWithTheRangeOfScenesSeen) {
  // opened at scene 4 and left there; then back to 2 and on to 6
  catalogue::LessonViewOutcome first = Play(4, {});
  EXPECT_FALSE(first.fCompleted);
  EXPECT_EQ(first.fLastSceneReached, 4);
  Play(4, {2, 6}, "L4");
  // The second viewing starts at 4, goes down to 2 and up to 6, so its range widens both ways to 2
  // and 6.
  EXPECT_EQ(Viewings(), (std::vector<std::vector<std::string>>{{"L3", "M1", "0", "4", "4", "1"},
                                                               {"L4", "M1", "0", "2", "6", "1"}}));
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral(" / ")).toStdString();
}

TEST_F(ProgressReports, AViewingTheCatalogueDoesNotReportLeavesNothingOnTheServer) {
  // an evaluative questionnaire stores its own result
  auto questions = std::make_unique<interactivity::TQuestionsInteractivity>();
  questions->Evaluative = true;
  lesson.SceneAt(0)->Interactivity = std::move(questions);
  Play(0, {}, "L-questionnaire", false);
  Play(1, {0}, "L-ends-there", false);  // neither report, wherever it starts and ends
  EXPECT_TRUE(Viewings().empty());
  // Shows that the server and the session do work, so the empty table above is due to the flag
  // alone.
  Play(1, {}, "L-reported");  // the same lesson reported: both
  EXPECT_EQ(Viewings(), (std::vector<std::vector<std::string>>{{"L-reported", "M1", "0", "1", "1", "1"}}));
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral(" / ")).toStdString();
}

TEST_F(ProgressReports, ASessionThatExpiredIsToldAndTheCatalogueKeepsTheProgress) {
  // The client still holds its learner; only the server has forgotten the session.
  Rows("DELETE FROM sessions");
  catalogue::LessonViewOutcome outcome = Play(0, {5});
  EXPECT_EQ(outcome.fLastSceneReached, 5) << "the catalogue still learns how far the learner went";
  EXPECT_TRUE(Viewings().empty());
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0], QString::fromUtf8(kViewingNotStored) + QStringLiteral("\nNo hay una sesión iniciada."));

  // the server gone: the transport's reason
  boxes.clear();
  // The boxes were cleared first, so the count below belongs to this viewing alone.
  ASSERT_TRUE(server->Process().Stop());
  Play(0, {});
  ASSERT_EQ(boxes.size(), 1);
  // Only the start is compared, as the transport's own reason follows it.
  EXPECT_TRUE(boxes[0].startsWith(QString::fromUtf8(kViewingNotStored) +
                                  QStringLiteral("\nNo se ha podido consultar al servidor. ")))
      << boxes[0].toStdString();
}

}  // namespace
}  // namespace lectorio::player
