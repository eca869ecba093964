#include "platform/FileTypes.h"

#include "platform/LazyIcon.h"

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
  // looked up in the theme only when the icon is first drawn
  info.icon = LazyIcon([name = type.iconName(), generic = type.genericIconName()] {
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull()) icon = QIcon::fromTheme(generic);
    return icon;
  });
  return info;
}

}  // namespace lectorio::platform
