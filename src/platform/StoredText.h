#pragma once
// Stored texts are Windows-1252 bytes; the windows show and take QStrings.
#include <QString>
#include <string>
#include <string_view>

#include "base/Text1252.h"

namespace lectorio::platform {

inline QString FromStored(std::string_view stored) { return QString::fromStdString(Win1252ToUtf8(stored)); }
inline std::string ToStored(const QString& text) { return Utf8ToWin1252(text.toStdString()); }

}  // namespace lectorio::platform
