/*
 * Holds the course of the process and the catalogue's small rules: which nodes open, how a
 * lesson's state reads, how text splits into lines.
 */
#include "catalogue/CourseModel.h"

namespace lectorio::catalogue {

std::unique_ptr<TCurso> CurrentCourse;

std::string NodeStateDescription(int nodeKind) {
  switch (nodeKind) {
    case NodeKinds::LessonCompleted: return "Completada";
    case NodeKinds::LessonInProgress: return "Iniciada";
    case NodeKinds::LessonNotStarted: return "No iniciada";
    default: return {};
  }
}

// Opens 1, 6, 10 to 13 and everything above 14, so file-type icons from 19 on count as external
// resources; 4 and 9 do not open.
bool NodeKindCanBeOpened(int k) {
  return k == NodeKinds::Material || k == NodeKinds::EvaluativeQuestionnaire ||
         (k >= NodeKinds::Lesson && k <= NodeKinds::LessonCompleted) || k > 14;
}

TCurso::TCurso() = default;
TCurso::~TCurso() = default;

TCursoUsuario& TCurso::AddUser() {
  // Each user is allocated separately, so references handed out earlier survive the vector's
  // growth.
  users_.push_back(std::make_unique<TCursoUsuario>());
  return *users_.back();
}

TCursoUsuario* TCurso::User(int index) const {
  if (index < 0 || index >= UserCount()) return nullptr;
  return users_[static_cast<std::size_t>(index)].get();
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0, i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(text.substr(start, i - start));
      // CR LF counts as one break: "a\r\n\r\nb" gives "a", "" and "b".
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace lectorio::catalogue
