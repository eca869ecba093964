#include "platform/Modules.h"

#include <QByteArray>
#include <QFile>
#include <dlfcn.h>

#include "platform/Messages.h"

namespace lectorio::platform {

QString ModuleFile(const char* variable, const char* built) {
  const QByteArray forced = qgetenv(variable);
  if (!forced.isEmpty()) return QFile::decodeName(forced);
  return QFile::decodeName(built);
}

void* LoadModuleEntry(const QString& file, const char* entry, const char* consequence, const char* name) {
  const QByteArray path = QFile::encodeName(file);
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
