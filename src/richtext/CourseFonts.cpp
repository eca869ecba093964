#include "richtext/CourseFonts.h"

#include "platform/Fonts.h"

namespace lectorio {

// The faces are the platform's; the renderer only names them.
void RegisterCourseFonts() { platform::RegisterCourseFonts(); }

QString CourseFontFamily(const QString& face) { return platform::FontFamilyFor(face); }

}  // namespace lectorio
