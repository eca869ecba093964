#pragma once
// The fonts the courses name. Tahoma comes from Wine's fonts and is
// registered with the application; Arial is drawn with Liberation Sans and
// "SansSerif" with DejaVu Sans.
#include <QFont>
#include <QString>

namespace lectorio::platform {

// Registers the bundled faces and the substitutions. Needs the application
// object; call once at start (later calls do nothing).
void RegisterCourseFonts();

// The family to ask Qt for when a course names `face` (case-insensitive).
QString FontFamilyFor(const QString& face);

// A font of the face in points (or pixels when `pixels` is set).
QFont CourseFont(const QString& face, int size, bool pixels = false);

}  // namespace lectorio::platform
