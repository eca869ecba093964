#pragma once
// File types from the desktop's MIME database and icon theme: for an
// extension, whether a type is registered for it, its description and its
// icons. The generic "unknown" type counts as not registered.
#include <QIcon>
#include <QString>

namespace lectorio::platform {

struct FileTypeInfo {
  bool registered = false;
  QString mimeType;      // e.g. "application/pdf"
  QString description;   // the readable name of the type
  QIcon icon;            // from the icon theme, with a generic icon of the type's family as fallback;
                         // looked up when first drawn (null then when the theme has neither)
};

// `extension` with or without its leading dot, any letter case.
FileTypeInfo LookUpFileTypeByExtension(const QString& extension);

}  // namespace lectorio::platform
