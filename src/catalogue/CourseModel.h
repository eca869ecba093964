#pragma once
// The catalogue model: the course record, its users, and the objects the
// catalogue tree's nodes hold (chapters, lessons, questionnaires, didactic
// material, external resources). Texts are Windows-1252 bytes as stored.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "base/FileNames.h"
#include "base/Picture.h"

namespace lectorio::catalogue {

// A node's picture index, which also tells what the node is and what
// Visualizar does with it.
namespace NodeKinds {
constexpr int Material = 1;
constexpr int Questionnaire = 4;
constexpr int EvaluativeQuestionnaire = 6;
constexpr int Chapter = 9;
constexpr int Lesson = 10;
constexpr int LessonNotStarted = 11;
constexpr int LessonInProgress = 12;
constexpr int LessonCompleted = 13;
constexpr int ExternalShortcut = 15;
constexpr int ExternalDisc = 16;
constexpr int ExternalPinned = 17;
// The tree's own pictures are 0..18; file-type icons are appended from here.
constexpr int FirstFileTypeIcon = 19;
}  // namespace NodeKinds

// Whether Visualizar acts on a node of this kind.
bool NodeKindCanBeOpened(int nodeKind);
// A lesson's state as a screen reader says it beside its name (UTF-8):
// "Completada", "Iniciada", "No iniciada"; empty for other kinds and for
// lessons of a course whose states are not tracked.
std::string NodeStateDescription(int nodeKind);

class TCursoUsuario {
 public:
  std::string UserName;
  std::string Password;
};

class TCurso {
 public:
  TCurso();
  ~TCurso();

  std::string SecondText;
  std::string Title = "Nuevo Curso";
  TDateTime CourseDate = 0;
  std::string CourseId;
  bool LocalUsers = false;
  bool UsesServer = false;
  std::string BaseUrl;
  Picture LoginPicture;
  Picture CatalogPicture;
  bool ServerTracking = false;

  TCursoUsuario& AddUser();
  // None (nullptr) when the index is outside 0..count-1.
  TCursoUsuario* User(int index) const;
  int UserCount() const { return static_cast<int>(users_.size()); }
  void ClearUsers() { users_.clear(); }

 private:
  std::vector<std::unique_ptr<TCursoUsuario>> users_;
};

// The course of the process; set when the course index has been read.
extern std::unique_ptr<TCurso> CurrentCourse;

// What a catalogue node holds.
class TCatalogueObject {
 public:
  virtual ~TCatalogueObject() = default;
  virtual const char* ClassName() const = 0;
};

class TCapitulo : public TCatalogueObject {
 public:
  const char* ClassName() const override { return "TCapitulo"; }
  std::string Title = "Nuevo Cap\xEDtulo";
  std::string ModuleId;
};

// A lesson entry of the catalogue (not the lesson document).
class TLeccion : public TCatalogueObject {
 public:
  const char* ClassName() const override { return "TLeccion"; }
  std::string Title = "Nueva Lecci\xF3n";
  std::string FileName;
  std::string ModuleId;
  std::string LessonId;
  std::int32_t ResumeScene = 0;
};
// The name the catalogue's code uses, beside the lesson document's.
using LessonEntry = TLeccion;

class TRecursoExterno : public TCatalogueObject {
 public:
  const char* ClassName() const override { return "TRecursoExterno"; }
  std::string Title = "Nuevo Recurso Externo";
  std::string FileName;
  // 1: FileName is opened as it is; anything else: a file of that name in
  // the attachments folder.
  std::uint8_t OpenAsGiven = 0;
  std::string ModuleId;
};

class TCuestionario : public TCatalogueObject {
 public:
  const char* ClassName() const override { return "TCuestionario"; }
  std::string Title = "Nuevo Cuestionario";
  std::vector<std::string> Contents;
  std::int32_t StoredNumber = 0;
};

// Made from the course server's answers, never read from the index.
class TCuestionarioEvaluativo : public TCatalogueObject {
 public:
  const char* ClassName() const override { return "TCuestionarioEvaluativo"; }
  std::int32_t QuestionQuota = 0;
  std::string EvaluationId;
  std::string ModuleId;
};

// The object of a "Material didáctico" node: the files of a run of material
// records, in the order read.
class TMateriales : public TCatalogueObject {
 public:
  const char* ClassName() const override { return "TMateriales"; }
  std::vector<std::string> Files;
  std::string ModuleId;
};

// Splits a text into lines at CR LF, CR or LF; a final line break does not
// make an empty last line.
std::vector<std::string> SplitLines(const std::string& text);


}  // namespace lectorio::catalogue
