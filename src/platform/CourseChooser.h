#pragma once
// Choosing the course to play when the program is not told one and none is
// beside it: the courses opened last first, then the desktop's folder
// dialog, until a folder with a course index is chosen or the learner gives
// up. A test can answer the folder dialog itself (SetFolderDialogHook).
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace lectorio::platform {

// The name of the course index in a course's folder.
inline constexpr const char* kCourseIndexName = "Index.DCD";

// Whether the folder holds a course index.
bool IsCourseFolder(const QString& folder);

// The course folder a command line names: the folder itself, or the folder
// of a course index named by its file (the name in any letter case, as the
// file manager matches it), as an absolute path.
QString CourseFolderOf(const QString& given);

// The courses opened last, newest first, kept one folder a line in a file of
// the learner's settings (by default recent-courses in the program's folder
// of the XDG configuration, ~/.config/lectorio).
class RecentCourses {
 public:
  static constexpr int kKept = 8;

  explicit RecentCourses(QString file = DefaultFile());
  static QString DefaultFile();

  // The remembered folders that still hold a course, newest first.
  QStringList Courses() const;
  // Puts the folder first (once), keeping at most kKept; false when the file
  // cannot be written (the course opens all the same).
  bool Remember(const QString& folder) const;

  const QString& File() const { return file_; }

 private:
  QStringList Stored() const;
  QString file_;
};

// The folder dialog: (parent, caption, starting folder) -> the folder chosen,
// or an empty string when the learner cancels.
using FolderDialog = std::function<QString(QWidget* parent, const QString& caption, const QString& start)>;
// While set, ChooseCourse calls this instead of the system's folder dialog.
void SetFolderDialogHook(FolderDialog hook);

// The caption of the folder dialog and the title of the list of courses.
QString ChooseCourseCaption();

// Asks for a course: the list of recent courses first, when there are any
// (Enter opens the one selected; "Otra carpeta..." goes on to the folder
// dialog), then the folder dialog, starting at the last course's parent
// folder. A folder without a course index is said so and asked again. The
// course's folder, or an empty string when the learner cancels.
QString ChooseCourse(const RecentCourses& recent, QWidget* parent = nullptr);

}  // namespace lectorio::platform
