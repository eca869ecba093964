#pragma once
// The player as the catalogue calls it: opens the lesson window modally and
// reports how far the learner went, to the catalogue and, for a tracked
// course, to the course server.
#include <functional>
#include <string>

#include "catalogue/CatalogueWindow.h"
#include "document/Lesson.h"

namespace lectorio::player {

class DrivenLesson;

// What the learner is told when the server did not keep the report of a
// viewing (the server's or the transport's reason follows on a new line).
inline constexpr const char* kViewingNotStored =
    "No se ha podido registrar en el servidor el avance de esta lección: el catálogo lo muestra, pero el servidor "
    "no lo tiene. Si la sesión ha vencido, vuelva a ingresar al Lectorio.";

class PlayerLessonViewer : public catalogue::LessonViewer {
 public:
  // Runs when a lesson window has been shown, before its first scene.
  std::function<void(DrivenLesson&)> OnWindowShown;

  catalogue::LessonViewOutcome ViewLesson(document::TLeccion& lesson, int startScene, bool showVoiceButton,
                                          const std::string& lessonId, const std::string& moduleId,
                                          bool reportViewing) override;
};

}  // namespace lectorio::player
