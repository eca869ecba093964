#pragma once
// What the programs tell on their standard error. The libraries under the
// windows and the players complain about things the learner did not cause
// and cannot mend: a runtime folder not set, no sound service running, no
// sound card. Those complaints are kept out of the output unless
// LECTORIO_VERBOSE is set in the environment; the program's own messages
// (category "lectorio"), and Qt's critical and fatal ones, always go out.
#include <QLoggingCategory>

namespace lectorio::platform {

Q_DECLARE_LOGGING_CATEGORY(lcLectorio)

// Installs the filter for Qt's messages and asks for the sound library's
// error printer to be silenced (the media players do that when the first is
// made: the sound library is theirs, loaded with them). Call first thing in
// main, before the application object.
void QuietLibraryMessages();

// Whether QuietLibraryMessages has asked for quiet (LECTORIO_VERBOSE unset).
bool LibraryMessagesQuiet();

}  // namespace lectorio::platform
