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
// asked, for the program's own windows on the primary screen. Always make
// bold course fonts here or with SetCourseBold.
QFont CourseFont(const QString& face, int size, bool pixels = false, bool bold = false);
// The same for a screen of pixel ratio `ratio`. Bold Tahoma is a face made
// bold by emboldening its outlines, which the toolkit does only for text it
// draws unscaled: on a scaled screen a window's bold Tahoma would come out
// plain, so there it takes a face that is bold of its own, of about the
// same widths. (Lesson texts keep Tahoma: they draw it unscaled at any
// ratio, and their layout must not move.)
QFont CourseFontForRatio(const QString& face, int size, bool pixels, bool bold, qreal ratio);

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
