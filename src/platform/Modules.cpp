/*
 * Works out where a module's file lies and fetches an entry point from it. ModuleFile chooses the
 * path, using InstalledFile for the installed case, and LoadModuleEntry opens it; problems with
 * the chosen file come to light only there, as a logged warning and a null result.
 */
#include "platform/Modules.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

#include "platform/Messages.h"

namespace lectorio::platform {

#ifndef LECTORIO_INSTALLED_MODULE_DIR
#define LECTORIO_INSTALLED_MODULE_DIR "../lib/lectorio"
#endif

QString InstalledFile(const char* relative, const QString& name) {
  // the program's own file, whatever started it and whatever its name
  const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  if (program.isEmpty()) return {};
  // For a program in /opt/app/bin, "../lib/lectorio" leads to /opt/app/lib/lectorio once the path
  // is cleaned.
  const QDir folder(QFileInfo(program).absoluteDir().filePath(QFile::decodeName(relative)));
  const QString candidate = QDir::cleanPath(folder.filePath(name));
  return QFileInfo::exists(candidate) ? candidate : QString();
}

QString ModuleFile(const char* variable, const char* built) {
  const QByteArray forced = qgetenv(variable);
  // The forced path is returned without checking that it exists. An empty variable counts as
  // unset.
  if (!forced.isEmpty()) return QFile::decodeName(forced);
  const QString file = QFile::decodeName(built);
  const QString installed = InstalledFile(LECTORIO_INSTALLED_MODULE_DIR, QFileInfo(file).fileName());
  return installed.isEmpty() ? file : installed;
}

void* LoadModuleEntry(const QString& file, const char* entry, const char* consequence, const char* name) {
  const QByteArray path = QFile::encodeName(file);
  // RTLD_NOW resolves the module's undefined functions at once, so one the program does not export
  // fails here with a warning and not at a later call. RTLD_LOCAL keeps the module's symbols out
  // of lookups by libraries loaded afterwards.
  void* handle = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    qCWarning(lcLectorio).noquote() << QStringLiteral("%1: the %2 cannot be loaded (%3)")
                                           .arg(QLatin1String(consequence), QLatin1String(name),
                                                QString::fromLocal8Bit(::dlerror()));
    return nullptr;
  }
  void* found = ::dlsym(handle, entry);
  if (!found)
    qCWarning(lcLectorio).noquote() << QStringLiteral("%1: %2 is not the %3")
                                           .arg(QLatin1String(consequence), file, QLatin1String(name));
  return found;
}

}  // namespace lectorio::platform
