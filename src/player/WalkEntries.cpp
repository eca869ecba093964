// The entries of the walk's module (lectorio-walk): the program finds them
// by name (WalkLoader.cpp) and takes everything else the walk needs from
// itself, as it exports its symbols.
#include <QTimer>

#include "player/CourseWalk.h"

extern "C" __attribute__((visibility("default"))) QObject* lectorio_start_course_walk(
    lectorio::catalogue::TfrmLectorio* catalogue, lectorio::player::PlayerLessonViewer* viewer, const QString* shotDir,
    int stepMs, std::ostream* out) {
  auto* walk = new lectorio::player::CourseWalk(*catalogue, *viewer, *shotDir, stepMs, *out);
  QTimer::singleShot(0, walk, [walk] { walk->Start(); });
  return walk;
}

extern "C" __attribute__((visibility("default"))) void lectorio_sign_in_for_walk(
    lectorio::catalogue::TfrmLectoriologin* login, std::ostream* out) {
  lectorio::player::SignInForWalk(*login, *out);
}
