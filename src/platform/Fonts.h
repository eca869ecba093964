#pragma once
// The fonts the courses name. Tahoma comes from Wine's fonts and is
// registered with the application; Arial is drawn with Liberation Sans and
// "SansSerif" with DejaVu Sans.
//
// Wine's bold Tahoma has the advances of a bold face but outlines of the
// regular weight, so Qt, finding a true bold face, draws it thin. It is
// registered under a family of its own as a regular face instead, and bold
// Tahoma is asked of that family: Qt then thickens its outlines, which gives
// the bold face's widths and a bold stroke.
#include <QByteArray>
#include <QFont>
#include <QString>

namespace lectorio::platform {

// Registers the bundled faces and the substitutions. Needs the application
// object; call once at start (later calls with the same application do
// nothing).
void RegisterCourseFonts();

// The family to ask Qt for when a course names `face` (case-insensitive).
QString FontFamilyFor(const QString& face);

// A font of the face in points (or pixels when `pixels` is set), bold when
// asked. Always make bold course fonts here or with SetCourseBold.
QFont CourseFont(const QString& face, int size, bool pixels = false, bool bold = false);

// Makes a course font bold or not (for Tahoma, the family changes too).
void SetCourseBold(QFont& font, bool bold);

// The family bold Tahoma is drawn with.
inline constexpr const char* kTahomaBoldFamily = "TahomB";

// The bytes of a TrueType font made into a regular face of the family named
// like its own with its sixth letter changed to 'B' ("Tahoma" gives
// "TahomB"): weight 400, not bold in its style bits. Empty when the bytes
// are not a font whose tables can be read.
QByteArray AsRegularFaceOfItsOwnFamily(QByteArray font);

}  // namespace lectorio::platform
