// Temporary files of the process: names, the counter, exclusive creation,
// the private folder and its removal.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/TempFiles.h"
#include "support/TestSupport.h"

namespace lectorio::platform {
namespace {

namespace fs = std::filesystem;

fs::path PathOf(const QString& path) { return fs::path(path.toStdString()); }

std::string ReadText(const fs::path& path) {
  const auto bytes = test::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The counter in a name "zodl_<counter><extension>".
long CounterOf(const QString& path, const QString& extension) {
  const QString name = QFileInfo(path).fileName();
  EXPECT_TRUE(name.startsWith(QStringLiteral("zodl_"))) << name.toStdString();
  EXPECT_TRUE(name.endsWith(extension)) << name.toStdString();
  bool ok = false;
  const long n = name.mid(5, name.size() - 5 - extension.size()).toLong(&ok);
  EXPECT_TRUE(ok) << name.toStdString();
  return n;
}

TEST(TempFiles, PrivateFolderIsOursAloneUnderTheTempPath) {
  const QString folder = TempFolder();
  EXPECT_TRUE(folder.endsWith(QLatin1Char('/')));
  EXPECT_TRUE(folder.startsWith(QDir::tempPath() + QLatin1Char('/'))) << folder.toStdString();
  EXPECT_NE(QDir::cleanPath(folder), QDir::cleanPath(QDir::tempPath()));
  struct stat st {};
  ASSERT_EQ(::lstat(folder.toLocal8Bit().constData(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, ::getuid());
  EXPECT_EQ(TempFolder(), folder) << "the folder is made once";
}

TEST(TempFiles, NamesCarryTheCounterAndTheExtensionAsGiven) {
  struct Case {
    const char* extension;
  };
  const Case cases[] = {{".MP3"}, {".swf"}, {".wmv"}, {""}, {".tar.gz"}};
  long previous = -1;
  for (const auto& c : cases) {
    const QString extension = QString::fromUtf8(c.extension);
    const QString path = NewTempFile(extension);
    SCOPED_TRACE(path.toStdString());
    EXPECT_EQ(QFileInfo(path).absolutePath() + QLatin1Char('/'), TempFolder());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^zodl_[1-9][0-9]*") + QRegularExpression::escape(extension) +
                                   QStringLiteral("$"))
                    .match(QFileInfo(path).fileName())
                    .hasMatch());
    const long n = CounterOf(path, extension);
    // one counter for every extension, going up by one when nothing is in the way
    if (previous >= 0) EXPECT_EQ(n, previous + 1);
    previous = n;
    // made, empty, and readable by its owner only
    struct stat st {};
    ASSERT_EQ(::lstat(path.toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
  }
  EXPECT_GE(RemoveTempFiles(), 5);
}

TEST(TempFiles, NamesThatExistAreSkippedAndLeftAlone) {
  const QString first = NewTempFile(QStringLiteral(".wav"));
  const long n = CounterOf(first, QStringLiteral(".wav"));
  const QString folder = TempFolder();
  // the next two names are taken: a file of someone else's and a link
  const fs::path planted = PathOf(folder + QStringLiteral("zodl_%1.wav").arg(n + 1));
  const fs::path link = PathOf(folder + QStringLiteral("zodl_%1.wav").arg(n + 2));
  test::ScratchDir scratch;
  const fs::path target = scratch / "target.txt";
  test::WriteFileText(planted, "keep me");
  test::WriteFileText(target, "link target");
  fs::create_symlink(target, link);

  const QString next = NewTempFile(QStringLiteral(".wav"));
  EXPECT_EQ(CounterOf(next, QStringLiteral(".wav")), n + 3);
  EXPECT_EQ(RemoveTempFiles(), 2);
  EXPECT_EQ(ReadText(planted), "keep me");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadText(target), "link target");
  fs::remove(planted);
  fs::remove(link);
}

TEST(TempFiles, RemovalTakesOnlyTheRememberedFiles) {
  RemoveTempFiles();
  const QString a = NewTempFile(QStringLiteral(".mp4"));
  const QString b = NewTempFile(QStringLiteral(".MP3"));
  const QString c = NewTempFile(QStringLiteral(".swf"));
  const QString kept = MakeTempFileName(QStringLiteral(".jpg"));
  EXPECT_EQ(PendingTempFiles(), (QStringList{a, b, c}));
  test::WriteFileText(PathOf(a), "video bytes");
  fs::remove(PathOf(b));  // gone already: not counted
  EXPECT_EQ(RemoveTempFiles(), 2);
  for (const QString& gone : {a, b, c}) EXPECT_FALSE(fs::exists(PathOf(gone))) << gone.toStdString();
  EXPECT_TRUE(fs::exists(PathOf(kept)));
  EXPECT_TRUE(PendingTempFiles().isEmpty());
  EXPECT_EQ(RemoveTempFiles(), 0);
  EXPECT_TRUE(QFileInfo(TempFolder()).isDir()) << "the folder stays for the next scene";
  fs::remove(PathOf(kept));
}

TEST(TempFiles, AnExtensionCannotLeaveTheFolder) {
  const QStringList before = PendingTempFiles();
  EXPECT_THROW(NewTempFile(QStringLiteral("/../escape")), std::runtime_error);
  EXPECT_THROW(MakeTempFileName(QStringLiteral(".a/b")), std::runtime_error);
  EXPECT_EQ(PendingTempFiles(), before);
  EXPECT_FALSE(QFileInfo::exists(TempFolder() + QStringLiteral("escape")));
}

TEST(TempFiles, RemovingTheFolderTakesEverythingAndANewOneComesNext) {
  const QString folder = TempFolder();
  const QString remembered = NewTempFile(QStringLiteral(".avi"));
  const QString loose = MakeTempFileName(QStringLiteral(".avi"));
  const long n = CounterOf(loose, QStringLiteral(".avi"));
  RemoveTempFolder();
  EXPECT_FALSE(fs::exists(PathOf(folder)));
  EXPECT_FALSE(fs::exists(PathOf(remembered)));
  EXPECT_TRUE(PendingTempFiles().isEmpty());
  const QString after = NewTempFile(QStringLiteral(".avi"));
  EXPECT_NE(TempFolder(), folder);
  EXPECT_TRUE(fs::exists(PathOf(after)));
  EXPECT_GT(CounterOf(after, QStringLiteral(".avi")), n) << "the counter belongs to the process";
  RemoveTempFiles();
}

// A temporary path that names no folder (missing, or below a plain file)
// leaves the process without a temporary folder: an error, and no folder
// made anywhere else in its place.
TEST(TempFiles, ATemporaryPathThatIsNoFolderIsAnError) {
  test::ScratchDir scratch;
  test::WriteFileText(scratch / "archivo", "no es una carpeta");
  for (const fs::path& bad : {scratch / "no-existe", scratch / "archivo", scratch / "archivo" / "tmp"}) {
    SCOPED_TRACE(bad.string());
    RemoveTempFolder();
    {
      test::EnvironmentScope env;
      env.Set("TMPDIR", bad.string());
      EXPECT_THROW(TempFolder(), std::runtime_error);
      EXPECT_THROW(NewTempFile(QStringLiteral(".mp4")), std::runtime_error);
      EXPECT_TRUE(PendingTempFiles().isEmpty());
    }
    RemoveTempFolder();
  }
  // once the path is a folder again, the folder is made in it
  EXPECT_TRUE(TempFolder().startsWith(QDir::tempPath() + QStringLiteral("/lectorio-")));
}

// The note the child leaves for its parent: the child runs this test again
// from the start in a new process, so the name comes from the parent's id.
fs::path NoteForParent(pid_t parent) {
  return fs::temp_directory_path() / ("lectorio-temp-folder-of-" + std::to_string(parent));
}

TEST(TempFilesDeathTest, TheFolderGoesWhenTheProcessEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process with a folder of its own
  const fs::path note = NoteForParent(::getpid());
  fs::remove(note);
  EXPECT_EXIT(
      {
        const QString folder = TempFolder();
        const QString file = NewTempFile(QStringLiteral(".MP3"));
        // a forked copy that ends normally does not take the folder with it
        const pid_t copy = ::fork();
        if (copy == 0) std::exit(0);
        int status = 0;
        ::waitpid(copy, &status, 0);
        const bool kept = QFileInfo(folder).isDir() && QFileInfo::exists(file);
        test::WriteFileText(NoteForParent(::getppid()), folder.toStdString() + (kept ? "\nkept" : "\nlost"));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  ASSERT_TRUE(fs::exists(note));
  const std::string text = ReadText(note);
  fs::remove(note);
  const auto newline = text.find('\n');
  ASSERT_NE(newline, std::string::npos);
  const std::string folder = text.substr(0, newline);
  EXPECT_EQ(text.substr(newline + 1), "kept") << "the copy's exit left the folder alone";
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(folder, TempFolder().toStdString()) << "the child had a folder of its own";
  EXPECT_FALSE(fs::exists(folder)) << folder;
}

}  // namespace
}  // namespace lectorio::platform
