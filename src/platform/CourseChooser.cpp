/*
 * Picks the course folder to open, from a list of recent ones or a folder dialog, and keeps that
 * list in a text file. ChooseCourse offers the recent folders once, then repeats the folder dialog
 * until a folder passes IsCourseFolder or the learner cancels. RecentCourses holds only its file's
 * path, so each call reads the file afresh. ChooseCourse records nothing itself; Remember is a
 * separate call.
 */
#include "platform/CourseChooser.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "platform/MessageBoxes.h"

namespace lectorio::platform {

namespace {

FolderDialog& Hook() {
  static FolderDialog hook;
  return hook;
}

QString AskForFolder(QWidget* parent, const QString& start) {
  // An empty hook tests false, which leads to the system's dialog.
  if (Hook()) return Hook()(parent, ChooseCourseCaption(), start);
  return QFileDialog::getExistingDirectory(parent, ChooseCourseCaption(), start, QFileDialog::ShowDirsOnly);
}

// What the learner did with the list of recent courses.
enum class ListAnswer { Open, OtherFolder, Cancel };

// Must differ from QDialog's own codes, Rejected (0) and Accepted (1).
constexpr int kOtherFolder = 2;  // the list's result code for "Otra carpeta..."

// The recent courses as a list, the newest selected: Enter or a double click
// opens the one selected, Escape cancels.
ListAnswer AskFromList(const QStringList& courses, QWidget* parent, QString& chosen) {
  QDialog dialog(parent);
  dialog.setWindowTitle(ChooseCourseCaption());
  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel(QStringLiteral("C&ursos abiertos últimamente:"), &dialog);
  layout->addWidget(label);
  auto* list = new QListWidget(&dialog);
  list->setObjectName(QStringLiteral("recentCourses"));
  for (const QString& course : courses) {
    auto* item = new QListWidgetItem(QStringLiteral("%1 — %2").arg(QDir(course).dirName(), course), list);
    // The full path travels with the item, so the answer need not be parsed back out of the text
    // shown.
    item->setData(Qt::UserRole, course);
  }
  list->setCurrentRow(0);
  label->setBuddy(list);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(&dialog);
  QPushButton* open = buttons->addButton(QStringLiteral("&Abrir"), QDialogButtonBox::AcceptRole);
  open->setObjectName(QStringLiteral("openCourse"));
  open->setDefault(true);
  QPushButton* other = buttons->addButton(QStringLiteral("&Otra carpeta…"), QDialogButtonBox::ActionRole);
  other->setObjectName(QStringLiteral("otherFolder"));
  buttons->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // A button with ActionRole sends neither accepted nor rejected, so it has to end the dialog
  // itself.
  QObject::connect(other, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(kOtherFolder); });
  QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
  list->setFocus();
  dialog.resize(560, 300);

  const int result = dialog.exec();
  if (result == kOtherFolder) return ListAnswer::OtherFolder;
  if (result != QDialog::Accepted || !list->currentItem()) return ListAnswer::Cancel;
  chosen = list->currentItem()->data(Qt::UserRole).toString();
  return ListAnswer::Open;
}

}  // namespace

bool IsCourseFolder(const QString& folder) {
  // An empty name is refused first, since QDir would take it for the current directory.
  return !folder.isEmpty() && QFileInfo(QDir(folder).filePath(QLatin1String(kCourseIndexName))).isFile();
}

QString CourseFolderOf(const QString& given) {
  const QFileInfo info(given);
  // "/cursos/uno/index.dcd" gives "/cursos/uno", while a directory that bears the index's name is
  // kept as a folder.
  if (!info.isDir() && info.fileName().compare(QLatin1String(kCourseIndexName), Qt::CaseInsensitive) == 0)
    return info.absolutePath();
  return QDir::cleanPath(info.absoluteFilePath());
}

RecentCourses::RecentCourses(QString file) : file_(std::move(file)) {}

QString RecentCourses::DefaultFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/lectorio/recent-courses");
}

QStringList RecentCourses::Stored() const {
  QFile file(file_);
  // A file that is missing or cannot be opened counts as an empty list.
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList folders;
  // a damaged or foreign file gives at most a few lines' worth
  const QStringList lines = QString::fromUtf8(file.read(64 * 1024)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (const QString& line : lines) {
    const QString folder = line.trimmed();
    // A relative path would depend on the working directory, so it is dropped. Of duplicates the
    // first stays, which is the newest.
    if (QDir::isAbsolutePath(folder) && !folders.contains(folder)) folders << folder;
  }
  return folders;
}

QStringList RecentCourses::Courses() const {
  QStringList courses;
  // Folders without an index are passed over but stay in the file, so a course on an unmounted
  // disk shows up again later. They do not count towards kKept here.
  for (const QString& folder : Stored())
    if (IsCourseFolder(folder) && courses.size() < kKept) courses << folder;
  return courses;
}

bool RecentCourses::Remember(const QString& folder) const {
  const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  // The file holds one folder a line, so a name with a line break would be read back as two.
  if (absolute.contains(QLatin1Char('\n')) || absolute.contains(QLatin1Char('\r'))) return false;
  QStringList folders = Stored();
  // Removing before prepending keeps each folder once: with A, B, C stored, remembering C gives C,
  // A, B.
  folders.removeAll(absolute);
  folders.prepend(absolute);
  while (folders.size() > kKept) folders.removeLast();
  if (!QDir().mkpath(QFileInfo(file_).absolutePath())) return false;
  // The new list replaces the old file only at commit(), which returns false after a failed write
  // and leaves the old list in place.
  QSaveFile file(file_);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(folders.join(QLatin1Char('\n')).toUtf8() + '\n');
  return file.commit();
}

void SetFolderDialogHook(FolderDialog hook) { Hook() = std::move(hook); }

QString ChooseCourseCaption() { return QStringLiteral("Elija la carpeta del curso"); }

QString ChooseCourse(const RecentCourses& recent, QWidget* parent) {
  const QStringList courses = recent.Courses();
  // With "/cursos/uno" opened last, the dialog starts at "/cursos", where its neighbours are
  // likely to be.
  QString start = courses.isEmpty() ? QDir::homePath() : QFileInfo(courses.first()).absolutePath();
  bool offerList = !courses.isEmpty();
  for (;;) {
    QString folder;
    if (offerList) {
      // Cleared before asking, so a folder refused further down leads to the folder dialog and not
      // to the list again.
      offerList = false;
      // "Otra carpeta..." leaves the folder empty: the folder dialog follows
      if (AskFromList(courses, parent, folder) == ListAnswer::Cancel) return {};
    }
    if (folder.isEmpty()) {
      folder = AskForFolder(parent, start);
      if (folder.isEmpty()) return {};
    }
    // Brought to one absolute form before the test, so the folder returned is absolute whichever
    // way it was chosen.
    folder = CourseFolderOf(folder);
    if (IsCourseFolder(folder)) return folder;
    ShowErrorBox(QStringLiteral("No se encuentra el índice del Curso en la carpeta\r%1\rElija la carpeta que contiene %2.")
                     .arg(QDir::toNativeSeparators(folder), QLatin1String(kCourseIndexName)));
    // The next dialog opens at the refused folder, so the learner can go on from there.
    start = folder;
  }
}

}  // namespace lectorio::platform
