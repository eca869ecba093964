// Choosing the course when the player is given none: the folder a command
// line names, the recent courses kept in the learner's settings, and the
// questions asked (the list of recent courses, driven with keys and
// clicks; the system's folder dialog, answered by the test through its hook).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "platform/CourseChooser.h"
#include "platform/MessageBoxes.h"
#include "support/TestSupport.h"

namespace lectorio::platform {
namespace {

namespace fs = std::filesystem;

QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

// A folder holding a course index (its content is not read here).
fs::path MakeCourse(const test::ScratchDir& dir, const std::string& name) {
  fs::create_directories(dir / name);
  test::WriteFileText(dir / name / "Index.DCD", "x");
  return dir / name;
}

TEST(CourseFolder, TheCommandLineNamesTheFolderOrItsIndex) {
  test::ScratchDir dir;
  const fs::path course = MakeCourse(dir, "curso");
  test::WriteFileText(course / "Leccion01.LEC", "x");
  fs::create_directories(dir / "INDEX.DCD");  // a folder of that name is a folder
  struct Case {
    fs::path given;
    fs::path folder;
  };
  const Case cases[] = {
      {course, course},
      {course / "Index.DCD", course},
      {course / "index.dcd", course},  // as the file manager's glob matches it
      {course / "Leccion01.LEC", course / "Leccion01.LEC"},
      {course / "." / "sub" / "..", course},
      {dir / "INDEX.DCD", dir / "INDEX.DCD"},
  };
  for (const Case& c : cases) EXPECT_EQ(CourseFolderOf(Q(c.given)), Q(c.folder)) << c.given;

  // a relative path is taken from the current folder
  const QString saved = QDir::currentPath();
  QDir::setCurrent(Q(dir.Path()));
  EXPECT_EQ(CourseFolderOf(QStringLiteral("curso/Index.DCD")), Q(course));
  QDir::setCurrent(saved);

  EXPECT_TRUE(IsCourseFolder(Q(course)));
  EXPECT_FALSE(IsCourseFolder(Q(dir.Path())));
  EXPECT_FALSE(IsCourseFolder(Q(dir / "INDEX.DCD")));
  EXPECT_FALSE(IsCourseFolder(QString()));
}

TEST(RecentCourses, NewestFirstOnceEachAtMostEightAndOnlyCourses) {
  test::ScratchDir dir;
  const RecentCourses recent(Q(dir / "config" / "lectorio" / "recent-courses"));
  EXPECT_TRUE(recent.Courses().isEmpty()) << "no file yet";

  std::vector<fs::path> courses;
  for (int i = 0; i < 10; ++i) courses.push_back(MakeCourse(dir, "curso" + std::to_string(i)));
  ASSERT_TRUE(recent.Remember(Q(courses[0])));
  ASSERT_TRUE(recent.Remember(Q(courses[1])));
  ASSERT_TRUE(recent.Remember(Q(courses[0] / "sub" / "..")));  // the same folder again goes first, once
  EXPECT_EQ(recent.Courses(), (QStringList{Q(courses[0]), Q(courses[1])}));

  for (int i = 2; i < 10; ++i) ASSERT_TRUE(recent.Remember(Q(courses[i])));
  QStringList expected;
  for (int i = 9; i >= 2; --i) expected << Q(courses[i]);
  EXPECT_EQ(recent.Courses(), expected) << "the eight newest";

  // a course that went away (a medium taken out) is not offered, the others stay
  fs::remove(courses[5] / "Index.DCD");
  expected.removeAll(Q(courses[5]));
  EXPECT_EQ(recent.Courses(), expected);

  // another object on the same file sees the same
  EXPECT_EQ(RecentCourses(recent.File()).Courses(), expected);
}

TEST(RecentCourses, ADamagedFileOrOneThatCannotBeWrittenDoesNoHarm) {
  test::ScratchDir dir;
  const fs::path course = MakeCourse(dir, "curso");
  const fs::path file = dir / "recent-courses";
  test::WriteFileText(file, "relativo/curso\n\n   \n" + course.string() + "\r\n" + course.string() + "\n\x01\x02");
  EXPECT_EQ(RecentCourses(Q(file)).Courses(), QStringList{Q(course)});

  // its folder is a file: nothing can be written there
  test::WriteFileText(dir / "bloqueo", "x");
  const RecentCourses blocked(Q(dir / "bloqueo" / "recent-courses"));
  EXPECT_FALSE(blocked.Remember(Q(course)));
  EXPECT_TRUE(blocked.Courses().isEmpty());

  // a folder whose name has a line break is not kept (it would read as two)
  const RecentCourses recent(Q(dir / "otro" / "recent-courses"));
  EXPECT_FALSE(recent.Remember(Q(dir / "dos\nlineas")));
  EXPECT_TRUE(recent.Courses().isEmpty());
}

// The questions the chooser asks, answered by the test: the folder dialog
// through its hook, message boxes through theirs.
class ChooseCourseTest : public ::testing::Test {
 protected:
  struct Asked {
    QString caption;
    QString start;
  };

  void SetUp() override {
    SetFolderDialogHook([this](QWidget*, const QString& caption, const QString& start) {
      asked_.push_back({caption, start});
      if (answers_.empty()) return QString();
      const QString answer = answers_.front();
      answers_.erase(answers_.begin());
      return answer;
    });
    SetMessageBoxHook([this](BoxKind kind, const QString&, const QString& text) {
      if (kind == BoxKind::Error) errors_ << text;
    });
  }
  void TearDown() override {
    SetFolderDialogHook(nullptr);
    SetMessageBoxHook(nullptr);
  }

  // Once the list of recent courses shows, hands it to `act` (with the list
  // in it); fails the test when none shows within two seconds.
  void WhenTheListShows(std::function<void(QDialog&, QListWidget&)> act) {
    auto* poll = new QTimer(qApp);
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, waited, act = std::move(act), this] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      auto* list = dialog ? dialog->findChild<QListWidget*>(QStringLiteral("recentCourses")) : nullptr;
      if (list) {
        poll->deleteLater();
        listShown_ = true;
        // a list the answer did not close would wait for ever: closed here
        QTimer::singleShot(3000, dialog, [dialog] {
          if (dialog->isVisible()) {
            ADD_FAILURE() << "the list is still open after the answer";
            dialog->reject();
          }
        });
        act(*dialog, *list);
      } else if (++*waited > 200) {
        poll->deleteLater();
      }
    });
    poll->start(10);
  }

  QStringList Items(const QListWidget& list) const {
    QStringList folders;
    for (int i = 0; i < list.count(); ++i) folders << list.item(i)->data(Qt::UserRole).toString();
    return folders;
  }

  test::ScratchDir dir_;
  RecentCourses recent_{Q(dir_ / "config" / "recent-courses")};
  std::vector<QString> answers_;
  std::vector<Asked> asked_;
  QStringList errors_;
  bool listShown_ = false;
};

TEST_F(ChooseCourseTest, WithNoRecentCourseTheFolderDialogAsksAtOnce) {
  const fs::path course = MakeCourse(dir_, "curso");
  // the folder itself, and the index the learner may pick instead
  for (const fs::path& answer : {course, course / "Index.DCD"}) {
    asked_.clear();
    answers_ = {Q(answer)};
    EXPECT_EQ(ChooseCourse(recent_), Q(course)) << answer;
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].caption, QStringLiteral("Elija la carpeta del curso"));
    EXPECT_EQ(asked_[0].start, QDir::homePath());
  }
  EXPECT_FALSE(listShown_);
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join(QLatin1Char('|')).toStdString();
}

TEST_F(ChooseCourseTest, AFolderWithoutIndexIsSaidSoAndAskedAgainFromThere) {
  const fs::path course = MakeCourse(dir_, "curso");
  fs::create_directories(dir_ / "vacia");
  answers_ = {Q(dir_ / "vacia"), Q(course)};
  EXPECT_EQ(ChooseCourse(recent_), Q(course));
  ASSERT_EQ(asked_.size(), 2u);
  EXPECT_EQ(asked_[1].start, Q(dir_ / "vacia")) << "asked again where the learner was";
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_TRUE(errors_[0].startsWith(QStringLiteral("No se encuentra el índice del Curso"))) << errors_[0].toStdString();
  EXPECT_TRUE(errors_[0].contains(Q(dir_ / "vacia"))) << errors_[0].toStdString();
}

TEST_F(ChooseCourseTest, CancellingTheFolderDialogChoosesNothing) {
  fs::create_directories(dir_ / "vacia");
  // at once, and after a folder without index
  for (const std::vector<QString>& answers : {std::vector<QString>{}, std::vector<QString>{Q(dir_ / "vacia")}}) {
    asked_.clear();
    answers_ = answers;
    EXPECT_EQ(ChooseCourse(recent_), QString());
    EXPECT_EQ(asked_.size(), answers.size() + 1);
  }
}

TEST_F(ChooseCourseTest, TheRecentCoursesComeFirstAndEnterOpensTheNewest) {
  const fs::path older = MakeCourse(dir_, "antiguo");
  const fs::path newer = MakeCourse(dir_, "nuevo");
  ASSERT_TRUE(recent_.Remember(Q(older)));
  ASSERT_TRUE(recent_.Remember(Q(newer)));
  QStringList shown;
  WhenTheListShows([&](QDialog& dialog, QListWidget& list) {
    shown = Items(list);
    // the keys go to the list at once
    ASSERT_EQ(dialog.focusWidget(), &list);
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
  });
  EXPECT_EQ(ChooseCourse(recent_), Q(newer));
  EXPECT_TRUE(listShown_);
  EXPECT_EQ(shown, (QStringList{Q(newer), Q(older)}));
  EXPECT_TRUE(asked_.empty()) << "no folder dialog";
}

TEST_F(ChooseCourseTest, TheArrowKeysPickAnotherRecentCourse) {
  const fs::path older = MakeCourse(dir_, "antiguo");
  const fs::path newer = MakeCourse(dir_, "nuevo");
  ASSERT_TRUE(recent_.Remember(Q(older)));
  ASSERT_TRUE(recent_.Remember(Q(newer)));
  WhenTheListShows([](QDialog& dialog, QListWidget& list) {
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("openCourse")), Qt::LeftButton);
  });
  EXPECT_EQ(ChooseCourse(recent_), Q(older));
}

TEST_F(ChooseCourseTest, AnotherFolderStartsBesideTheNewestCourse) {
  const fs::path newer = MakeCourse(dir_, "cursos/nuevo");
  const fs::path elsewhere = MakeCourse(dir_, "otro");
  ASSERT_TRUE(recent_.Remember(Q(newer)));
  // "Otra carpeta..." by a click, and by its key from the list
  const std::function<void(QDialog&, QListWidget&)> ways[] = {
      [](QDialog& dialog, QListWidget&) {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("otherFolder")), Qt::LeftButton);
      },
      [](QDialog& dialog, QListWidget& list) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(&list, Qt::Key_O, Qt::AltModifier);
      },
  };
  for (const auto& way : ways) {
    asked_.clear();
    answers_ = {Q(elsewhere)};
    WhenTheListShows(way);
    EXPECT_EQ(ChooseCourse(recent_), Q(elsewhere));
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].start, Q(dir_ / "cursos"));
  }
}

TEST_F(ChooseCourseTest, EscapeOnTheListChoosesNothing) {
  ASSERT_TRUE(recent_.Remember(Q(MakeCourse(dir_, "curso"))));
  WhenTheListShows([](QDialog&, QListWidget& list) { QTest::keyClick(&list, Qt::Key_Escape); });
  EXPECT_EQ(ChooseCourse(recent_), QString());
  EXPECT_TRUE(listShown_);
  EXPECT_TRUE(asked_.empty());
}

}  // namespace
}  // namespace lectorio::platform
