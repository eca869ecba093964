/*
 * Builds one warning line per reported error, starting with what was being done, and writes it to
 * the program's log category without added quotes.
 */
#include "platform/ErrorLog.h"

#include "base/Errors.h"
#include "platform/Messages.h"

namespace lectorio::platform {

namespace {
// The length is passed because a string_view need not end in a null byte.
QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
}  // namespace

void LogCaught(std::string_view where, const std::exception& error) {
  qCWarning(lcLectorio).noquote() << Utf8(where) + QStringLiteral(": ") + QString::fromStdString(DescribeError(error));
}

void LogCaughtUnknown(std::string_view where) {
  qCWarning(lcLectorio).noquote() << Utf8(where) + QStringLiteral(": an error of unknown kind");
}

void LogFailure(std::string_view where, std::string_view message, std::string_view detail) {
  QString line = Utf8(where) + QStringLiteral(": ") + Utf8(message);
  // An empty detail leaves out the brackets.
  if (!detail.empty()) line += QStringLiteral(" [") + Utf8(detail) + QLatin1Char(']');
  qCWarning(lcLectorio).noquote() << line;
}

}  // namespace lectorio::platform
