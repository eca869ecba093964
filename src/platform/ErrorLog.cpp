#include "platform/ErrorLog.h"

#include "base/Errors.h"
#include "platform/Messages.h"

namespace lectorio::platform {

namespace {
QString Where(std::string_view where) { return QString::fromUtf8(where.data(), static_cast<qsizetype>(where.size())); }
}  // namespace

void LogCaught(std::string_view where, const std::exception& error) {
  qCWarning(lcLectorio).noquote() << Where(where) + QStringLiteral(": ") + QString::fromStdString(DescribeError(error));
}

void LogCaughtUnknown(std::string_view where) {
  qCWarning(lcLectorio).noquote() << Where(where) + QStringLiteral(": an error of unknown kind");
}

}  // namespace lectorio::platform
