#pragma once
// The lesson an evaluative questionnaire is played as: one scene with the
// questionnaire's backdrop, its heading and the questions the course server
// drew, graded and stored by the player.
#include <functional>
#include <memory>
#include <string>

#include "base/Picture.h"
#include "document/Lesson.h"
#include "document/Resources.h"
#include "server/MemTable.h"

namespace lectorio::catalogue {

// The heading of every evaluative questionnaire (mini-HTML).
inline constexpr const char* kQuestionnaireHeading =
    "<font name=\"SansSerif\"><font size=\"16\"><b><font color=\"#000080\">CUESTIONARIO EVALUATIVO</font></b></font></font>";

struct QuestionnaireDocument {
  std::unique_ptr<document::TLeccion> lesson;
  // Placed on the scene but kept out of the lesson's resource table; it
  // lives as long as the lesson.
  std::unique_ptr<document::TRecursoTextoLibre> heading;
};

// Builds the lesson from the questions (key, text, explanation, points if
// right, points if wrong, "C" for a click question, picture, area left,
// top, width, height) and the answers (question key, text, "T" when right)
// of a "Cuestionario" answer. `title` is the chapter's caption; `backdrop`
// may be empty. `onQuestion` runs before each question (a window repaints).
// Throws PictureError for a question picture that is not a JPEG.
QuestionnaireDocument BuildQuestionnaireLesson(MemTable& questions, MemTable* answers, const std::string& evaluationId,
                                               const std::string& title, const Picture& backdrop,
                                               const std::function<void()>& onQuestion = {});

}  // namespace lectorio::catalogue
