#include "platform/FileTypes.h"

#include <QMimeDatabase>

namespace lectorio::platform {

FileTypeInfo LookUpFileTypeByExtension(const QString& extension) {
  // Outside a desktop session no theme is set; the standard one serves.
  if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
    QIcon::setThemeName(QStringLiteral("Adwaita"));
  FileTypeInfo info;
  QString ext = extension.startsWith('.') ? extension.mid(1) : extension;
  if (ext.isEmpty()) return info;
  QMimeDatabase db;
  QMimeType type = db.mimeTypeForFile(QStringLiteral("x.") + ext.toLower(), QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault()) return info;
  info.registered = true;
  info.mimeType = type.name();
  info.description = type.comment();
  QIcon icon = QIcon::fromTheme(type.iconName());
  if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
  info.icon = icon;
  return info;
}

}  // namespace lectorio::platform
