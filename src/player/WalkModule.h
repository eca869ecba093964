#pragma once
// The course walk (CourseWalk.h) lives in a module of its own,
// lectorio-walk.so, with the test library it sends its input events
// through; the program loads it only when asked for a walk, so that library
// is not loaded at every start.
#include <QObject>
#include <QString>
#include <optional>
#include <ostream>

#include "catalogue/CatalogueWindow.h"
#include "catalogue/LoginWindow.h"
#include "player/PlayerLessonViewer.h"

namespace lectorio::player {

struct WalkEntries {
  // Makes a walk and starts it on the event loop (CourseWalk's constructor
  // and Start); the walk ends the application when done and goes when the
  // object is deleted.
  QObject* (*start)(catalogue::TfrmLectorio* catalogue, PlayerLessonViewer* viewer, const QString* shotDir,
                    int stepMs, std::ostream* out) = nullptr;
  // SignInForWalk.
  void (*signIn)(catalogue::TfrmLectoriologin* login, std::ostream* out) = nullptr;
};

// The module's entries; nothing when it cannot be loaded (a warning says
// why). LECTORIO_WALK_MODULE names another file.
std::optional<WalkEntries> LoadWalkModule();

}  // namespace lectorio::player
