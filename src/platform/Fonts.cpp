/*
 * Registers the course fonts, picks the family for a face a course names and builds fonts from it.
 * RegisterCourseFonts has to run first: it loads Tahoma and a rewritten copy of its bold file, and
 * records in registeredTahomaBold whether that copy was accepted. SetCourseBold reads that flag
 * when choosing between the two Tahoma families, and CourseFontForRatio may then replace the bold
 * one on a scaled screen.
 */
#include "platform/Fonts.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

namespace lectorio::platform {

namespace {

// The application the fonts were registered with: they go with it, and a
// later application of the same process registers them again.
const QCoreApplication* registeredWith = nullptr;

constexpr const char* kTahoma = "/usr/share/wine/fonts/tahoma.ttf";
constexpr const char* kTahomaBold = "/usr/share/wine/fonts/tahomabd.ttf";

// Font files store numbers high byte first. The casts to quint8 keep a byte such as 0x90 from
// being sign-extended where char is signed. Callers check the bounds.
quint16 Get16(const QByteArray& d, qsizetype at) {
  return static_cast<quint16>((static_cast<quint8>(d[at]) << 8) | static_cast<quint8>(d[at + 1]));
}
quint32 Get32(const QByteArray& d, qsizetype at) { return (quint32{Get16(d, at)} << 16) | Get16(d, at + 2); }
void Put16(QByteArray& d, qsizetype at, quint16 v) {
  d[at] = static_cast<char>(v >> 8);
  d[at + 1] = static_cast<char>(v & 0xFF);
}

// Changes the sixth letter of every "Tahoma" in the string to 'B', in the
// one-byte and the UTF-16BE encodings of the name table.
void RenameInPlace(QByteArray& d, qsizetype from, qsizetype length) {
  // One byte replaces another, so the lengths and offsets in the font stay valid. In the wide form
  // each letter takes two bytes, which puts the low byte of the sixth at 11.
  static const QByteArray narrow("Tahoma");
  static const QByteArray wide("\0T\0a\0h\0o\0m\0a", 12);
  QByteArray text = d.mid(from, length);
  for (qsizetype at = 0; (at = text.indexOf(narrow, at)) >= 0; at += narrow.size()) text[at + 5] = 'B';
  for (qsizetype at = 0; (at = text.indexOf(wide, at)) >= 0; at += wide.size()) text[at + 11] = 'B';
  d.replace(from, length, text);
}

bool registeredTahomaBold = false;

}  // namespace

QByteArray AsRegularFaceOfItsOwnFamily(QByteArray d) {
  if (d.size() < 12) return {};
  const quint16 tables = Get16(d, 4);
  // A 12-byte header is followed by 16 bytes per table, so 10 tables need at least 172 bytes.
  if (12 + qsizetype{tables} * 16 > d.size()) return {};
  bool weight = false, names = false;
  for (quint16 i = 0; i < tables; ++i) {
    const qsizetype record = 12 + qsizetype{i} * 16;
    const QByteArray tag = d.mid(record, 4);
    const qsizetype offset = Get32(d, record + 8);
    const qsizetype length = Get32(d, record + 12);
    if (offset < 0 || length < 0 || offset + length > d.size()) return {};
    if (tag == "OS/2" && length >= 64) {
      Put16(d, offset + 4, 400);                         // usWeightClass
      quint16 selection = Get16(d, offset + 62);         // fsSelection
      // Clears bit 5 (bold) and sets bit 6 (regular): 0x20 becomes 0x40.
      selection = static_cast<quint16>((selection & ~0x20) | 0x40);  // not bold, regular
      Put16(d, offset + 62, selection);
      weight = true;
    } else if (tag == "head" && length >= 46) {
      Put16(d, offset + 44, static_cast<quint16>(Get16(d, offset + 44) & ~1));  // macStyle: not bold
    } else if (tag == "name" && length >= 6) {
      const quint16 count = Get16(d, offset + 2);
      const qsizetype strings = offset + Get16(d, offset + 4);
      if (6 + qsizetype{count} * 12 > length) return {};
      for (quint16 k = 0; k < count; ++k) {
        const qsizetype entry = offset + 6 + qsizetype{k} * 12;
        const qsizetype textLength = Get16(d, entry + 8);
        // Text offsets count from the name table's string storage. Entries may share a string; a
        // second pass then finds no "Tahoma" left and changes nothing.
        const qsizetype textAt = strings + Get16(d, entry + 10);
        if (textAt + textLength > offset + length) return {};
        RenameInPlace(d, textAt, textLength);
      }
      names = true;
    }
  }
  // Both the weight and the names must have been handled; a "head" table is not required.
  return weight && names ? d : QByteArray();
}

void RegisterCourseFonts() {
  if (registeredWith == QCoreApplication::instance()) return;
  registeredWith = QCoreApplication::instance();
  if (QFile::exists(QString::fromLatin1(kTahoma))) QFontDatabase::addApplicationFont(QString::fromLatin1(kTahoma));
  registeredTahomaBold = false;
  QFile bold(QString::fromLatin1(kTahomaBold));
  if (bold.open(QIODevice::ReadOnly)) {
    const QByteArray face = AsRegularFaceOfItsOwnFamily(bold.readAll());
    // Set only once Qt has accepted the face (a negative id means failure), so that SetCourseBold
    // does not pick a family that was not loaded.
    registeredTahomaBold = !face.isEmpty() && QFontDatabase::addApplicationFontFromData(face) >= 0;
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

void SetCourseBold(QFont& font, bool bold) {
  font.setBold(bold);
  const QString family = font.family();
  // Without the registered face the font stays Tahoma with its bold flag set. The way back tests
  // only the family name.
  if (bold && registeredTahomaBold && family.compare(QLatin1String("Tahoma"), Qt::CaseInsensitive) == 0)
    font.setFamily(QString::fromLatin1(kTahomaBoldFamily));
  else if (!bold && family == QLatin1String(kTahomaBoldFamily))
    font.setFamily(QStringLiteral("Tahoma"));
}

QFont CourseFontForRatio(const QString& face, int size, bool pixels, bool bold, qreal ratio) {
  QFont font(FontFamilyFor(face));
  if (pixels) font.setPixelSize(size);
  else font.setPointSize(size);
  SetCourseBold(font, bold);
  static const QString kBoldOfItsOwn = QStringLiteral("DejaVu Sans Condensed");
  // Tested after SetCourseBold, which sets the family compared here. At ratio 1.25 bold Tahoma
  // gives way to the condensed face if that is installed; at 1 it stays.
  if (bold && ratio != 1 && font.family() == QLatin1String(kTahomaBoldFamily) &&
      QFontDatabase::hasFamily(kBoldOfItsOwn))
    font.setFamily(kBoldOfItsOwn);
  return font;
}

QFont CourseFont(const QString& face, int size, bool pixels, bool bold) {
  // Without a screen the ratio counts as 1, so the bold family is kept.
  const QScreen* screen = QGuiApplication::primaryScreen();
  return CourseFontForRatio(face, size, pixels, bold, screen ? screen->devicePixelRatio() : 1.0);
}

}  // namespace lectorio::platform
