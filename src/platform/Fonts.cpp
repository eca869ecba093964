#include "platform/Fonts.h"

#include <QFile>
#include <QFontDatabase>

namespace lectorio::platform {

namespace {
bool registered = false;
}

void RegisterCourseFonts() {
  if (registered) return;
  registered = true;
  for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
    if (QFile::exists(QString::fromLatin1(file))) QFontDatabase::addApplicationFont(QString::fromLatin1(file));
  }
  QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
  QFont::insertSubstitution(QStringLiteral("SansSerif"), QStringLiteral("DejaVu Sans"));
  QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Tahoma"));
}

QString FontFamilyFor(const QString& face) {
  const QString f = face.trimmed().toLower();
  if (f == QLatin1String("arial")) return QStringLiteral("Liberation Sans");
  if (f == QLatin1String("sansserif") || f == QLatin1String("sans serif")) return QStringLiteral("DejaVu Sans");
  if (f == QLatin1String("ms sans serif")) return QStringLiteral("Tahoma");
  return face;
}

QFont CourseFont(const QString& face, int size, bool pixels) {
  QFont font(FontFamilyFor(face));
  if (pixels) font.setPixelSize(size);
  else font.setPointSize(size);
  return font;
}

}  // namespace lectorio::platform
