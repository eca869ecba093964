/*
 * Puts a filter in front of Qt's message handler, which drops other categories' messages below
 * critical and passes the rest to the handler that was installed before.
 */
#include "platform/Messages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lectorio::platform {

Q_LOGGING_CATEGORY(lcLectorio, "lectorio")

namespace {

QtMessageHandler previousHandler = nullptr;
bool quiet = false;

void FilterQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const bool ours = context.category && std::strcmp(context.category, "lectorio") == 0;
  if (!ours && type != QtCriticalMsg && type != QtFatalMsg) return;
  if (previousHandler) {
    previousHandler(type, context, text);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    std::fflush(stderr);
  }
}

}  // namespace

void QuietLibraryMessages() {
  const char* verbose = std::getenv("LECTORIO_VERBOSE");
  // A variable that is set but empty counts as unset, so the filter is still installed.
  if (verbose && *verbose) return;
  previousHandler = qInstallMessageHandler(FilterQtMessage);
  quiet = true;
}

bool LibraryMessagesQuiet() { return quiet; }

}  // namespace lectorio::platform
