#include "platform/TempFiles.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

namespace lectorio::platform {

namespace {

struct TempState {
  std::mutex mutex;
  std::string folder;        // empty until first use; ends with '/'
  pid_t owner = 0;           // the process that made the folder
  unsigned long counter = 0; // the last number handed out
  QStringList pending;       // files made by NewTempFile, not yet removed
};

TempState& State() {
  static TempState state;
  return state;
}

void RemoveFolderLocked(TempState& s) {
  if (s.folder.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(s.folder, ec);
  s.folder.clear();
  s.pending.clear();
}

// Removes the folder when the process ends normally (return from main or
// exit()). Constructed the first time a folder is made, so it is destroyed
// before the state it uses.
// A copy of the process made by fork() that ends through exit() leaves the
// folder to the process that made it.
struct FolderGuard {
  ~FolderGuard() {
    TempState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.owner == ::getpid()) RemoveFolderLocked(s);
  }
};

const std::string& FolderLocked(TempState& s) {
  if (!s.folder.empty()) return s.folder;
  State();  // the state outlives the guard made below
  static FolderGuard guard;
  // The system's temporary path, links resolved; empty when $TMPDIR names
  // no folder. Nothing else stands in for it (the root of the file system
  // least of all): the program says it has no temporary folder.
  std::string pattern = QFile::encodeName(QDir::tempPath()).toStdString();
  if (pattern.empty())
    throw std::runtime_error("the temporary path " + qEnvironmentVariable("TMPDIR").toStdString() + " is no folder");
  if (pattern.back() != '/') pattern += '/';
  pattern += "lectorio-" + std::to_string(::getpid()) + "-XXXXXX";
  // mkdtemp makes the folder with mode 0700 and a name nobody had
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot create a temporary folder under " + QDir::tempPath().toStdString() + ": " +
                             std::strerror(errno));
  s.folder = pattern + '/';
  s.owner = ::getpid();
  return s.folder;
}

QString MakeLocked(TempState& s, const QString& extension) {
  const std::string folder = FolderLocked(s);
  const std::string ext = QFile::encodeName(extension).toStdString();
  if (ext.find('/') != std::string::npos)
    throw std::runtime_error("a temporary file extension cannot hold a folder: " + ext);
  for (int attempts = 0; attempts < 100000; ++attempts) {
    ++s.counter;
    const std::string path = folder + "zodl_" + std::to_string(s.counter) + ext;
    // O_EXCL: fail rather than open a file (or a link) that is already there
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return QFile::decodeName(path.c_str());
    }
    if (errno != EEXIST)
      throw std::runtime_error("cannot create the temporary file " + path + ": " + std::strerror(errno));
  }
  throw std::runtime_error("no free temporary file name in " + folder);
}

}  // namespace

QString TempFolder() {
  TempState& s = State();
  std::lock_guard lock(s.mutex);
  return QFile::decodeName(FolderLocked(s).c_str());
}

QString MakeTempFileName(const QString& extension) {
  TempState& s = State();
  std::lock_guard lock(s.mutex);
  return MakeLocked(s, extension);
}

QString NewTempFile(const QString& extension) {
  TempState& s = State();
  std::lock_guard lock(s.mutex);
  QString path = MakeLocked(s, extension);
  s.pending.append(path);
  return path;
}

QStringList PendingTempFiles() {
  TempState& s = State();
  std::lock_guard lock(s.mutex);
  return s.pending;
}

int RemoveTempFiles() {
  TempState& s = State();
  std::lock_guard lock(s.mutex);
  int removed = 0;
  for (const QString& path : s.pending)
    if (::unlink(QFile::encodeName(path).constData()) == 0) ++removed;
  s.pending.clear();
  return removed;
}

void RemoveTempFolder() {
  TempState& s = State();
  std::lock_guard lock(s.mutex);
  RemoveFolderLocked(s);
}

}  // namespace lectorio::platform
