/*
 * Opening goes through a handler that can be swapped at run time, with the desktop as the
 * fallback, and each folder query has a fallback path for when Qt returns nothing.
 */
#include "platform/Shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUrl>

namespace lectorio::platform {

namespace {
// The static is created on first use, so the handler can be set from code that runs during static
// initialisation.
std::function<void(const QString&)>& Handler() {
  static std::function<void(const QString&)> handler;
  return handler;
}

bool HasScheme(const QString& target) {
  // "C:\..." style names are not schemes; a scheme has two letters or more.
  int colon = target.indexOf(':');
  // Covers indexOf's -1 too, so a name without a colon is treated as a path; "mailto:a" has its
  // colon at 6 and goes on.
  if (colon < 2) return false;
  for (int i = 0; i < colon; ++i) {
    QChar c = target[i];
    if (!(c.isLetterOrNumber() || c == '+' || c == '-' || c == '.')) return false;
  }
  return true;
}
}  // namespace

void OpenWithDefaultHandler(const QString& target) {
  if (Handler()) {
    Handler()(target);
    return;
  }
  QUrl url = HasScheme(target) ? QUrl(target) : QUrl::fromLocalFile(target);
  QDesktopServices::openUrl(url);
}

void SetOpenHandler(std::function<void(const QString&)> handler) { Handler() = std::move(handler); }

QString DocumentsFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return folder.isEmpty() ? QDir::homePath() : folder;
}

QString MountPointOf(const QString& path) {
  QStorageInfo info(path);
  QString root = info.isValid() ? info.rootPath() : QString();
  return root.isEmpty() ? QStringLiteral("/") : root;
}

}  // namespace lectorio::platform
