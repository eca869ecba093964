#pragma once
// The faces the courses name, on Linux: Wine's Tahoma registered with the
// application, Arial drawn with Liberation Sans, "SansSerif" with DejaVu Sans
// (and the old "MS Sans Serif" default of the markup with Tahoma).
#include <QString>

namespace lectorio {

// Needs the application object; call once at start (later calls do nothing).
// The Qt host calls it too, so a program that only renders needs no call.
void RegisterCourseFonts();

// The family to ask Qt for when a course names `face` (any case).
QString CourseFontFamily(const QString& face);

}  // namespace lectorio
