#pragma once
// The lesson document: its scenes, the placements that put shared resources
// on a scene, the resource table, the glossary and image tables, the logo.
// Read from a lesson archive: a password-protected ZIP with the lesson index
// "LESSON.LRESL" and one member per resource ("00000042.LRES").
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Colour.h"
#include "base/DateTime.h"
#include "base/Errors.h"
#include "base/MemoryStream.h"
#include "base/Picture.h"
#include "document/Fuente.h"
#include "document/Glossary.h"
#include "document/Interactivity.h"
#include "document/RecordFields.h"
#include "document/Resources.h"

namespace lectorio::document {

constexpr const char* kLessonIndexMember = "LESSON.LRESL";
constexpr const char* kDownloadErrorMessage = "Error de descarga.";
constexpr const char* kNewerVersionMessage =
    "No se puede visualizar el curso en este momento.\rContacte al administrador.\rCodigo de error: 0001";

// "00000042.LRES" for resource 42 (at least eight digits).
std::string ResourceMemberName(std::int32_t number);

class TLeccion;

class TRecursoEscena {
 public:
  std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool Visible = true;
  std::int32_t ReservedValue = 0;
  std::uint8_t ReservedFlag = 0;
  std::uint8_t ResourceType = 0;
  std::string ResourceId;       // empty when there is no resource
  std::int32_t ResourceNumber = 0;
  // The resource shown; owned by the lesson, shared between placements.
  TRecurso* Resource = nullptr;

  // The stored fields. A placement with no identifier and number 0 is
  // written as having no resource (identifier length -1).
  void Fields(RecordVisitor& visitor);
  // Copies the stored fields and the resource link, but not the type,
  // identifier and number that name the resource.
  void Assign(const TRecursoEscena& source);
};

class TEscena {
 public:
  explicit TEscena(TLeccion* lesson);
  ~TEscena();
  TEscena(const TEscena&) = delete;
  TEscena& operator=(const TEscena&) = delete;

  TLeccion* Lesson() const { return lesson_; }

  std::string Name;
  bool BackStop = true;
  bool WaitForNext = true;
  std::array<std::uint8_t, 8> Reserved1{};
  std::array<std::uint8_t, 8> Reserved2{};
  std::int32_t MaxAttempts = 3;
  TDateTime TimeLimit = 1.0 / 1440;  // one minute
  std::uint8_t ErrorCorner = 0;
  TColor BackgroundColor = clWhite;
  std::int32_t InteractivityLayer = -1;
  std::int32_t PreviousIndex = -1;
  std::int32_t NextIndex = -1;
  std::unique_ptr<TInteractivity> Interactivity;

  TRecursoEscena& AddPlacement();
  int PlacementCount() const { return static_cast<int>(placements_.size()); }
  TRecursoEscena* PlacementAt(int index) const;
  const std::vector<std::unique_ptr<TRecursoEscena>>& Placements() const { return placements_; }

  // The scenes Previous and Next lead to: none for a negative index, else the
  // lesson's scene at that index, looked up once and then kept.
  TEscena* PreviousScene() const;
  TEscena* NextScene() const;

  // Makes this scene a working copy of the source: the stored fields, the
  // placements linked to the same resources, a new interactivity of the same
  // class assigned from the source's.
  void Assign(const TEscena& source);
  void Clear();
  // The stored fields, in stored order; the tool's JSON shows the placements
  // and the task last.
  void Fields(RecordVisitor& visitor);
  // Reads one scene record of the file version. At the end of the stream
  // nothing changes.
  void ReadFromStream(MemoryStream& stream, int version);
  // Writes the scene record in the given version's layout (interactivity
  // records are always in their newest layout).
  void WriteToStream(MemoryStream& stream, int version = kNewestLessonVersion) const;
  // The stored fields by name (the tool's JSON).
  void VisitFields(FieldVisitor& visitor) { VisitFieldsOf(*this, visitor); }

 private:
  TLeccion* lesson_;
  std::vector<std::unique_ptr<TRecursoEscena>> placements_;
  mutable std::optional<TEscena*> previous_, next_;
};

class TLeccion {
 public:
  TLeccion();
  ~TLeccion();
  TLeccion(const TLeccion&) = delete;
  TLeccion& operator=(const TLeccion&) = delete;

  std::string Title;
  std::string Identifier;
  std::uint8_t ScreenMode = 0;  // 0: 800 x 600, 1: 1024 x 768
  lectorio::Picture Logo;       // a JPEG, or empty
  TLessonGlossary Glossary;
  TLessonImages Images;
  TFuente GlossaryFont;
  // The version of the lesson index this document was read from (0 when new).
  int Version = 0;

  // Reads the whole lesson from an archive with the password. Throws
  // LectorioError (archive errors, "Error de descarga.", the newer-version
  // message, "Tamaño de texto inválido.", picture errors, an unknown resource
  // type). `onScene` is called once per scene while resources load, so that
  // a window can keep painting.
  void OpenArchive(const std::string& path, const std::string& password,
                   const std::function<void(int scene, int sceneCount)>& onScene = {});
  // The fields of the lesson index after its header ("lss" and the version
  // in two digits), in stored order; the resources, kept in members of their
  // own, are shown by the tool's JSON between the scenes and the glossary.
  void Fields(RecordVisitor& visitor);
  // The fields by name (the tool's JSON).
  void VisitFields(FieldVisitor& visitor) { VisitFieldsOf(*this, visitor); }
  // Reads the lesson index from a stream at its start; returns the scene count.
  int ReadIndex(MemoryStream& stream);
  // Writes the lesson index in the given version's layout.
  void WriteIndex(MemoryStream& stream, int version = kNewestLessonVersion) const;
  // Writes a whole lesson archive: the index and one member per resource
  // number in use (each written with WriteExact, or WriteCompact).
  void WriteArchive(const std::string& path, const std::string& password, bool compact = false) const;

  TEscena& AddScene();
  void AddResource(std::unique_ptr<TRecurso> resource);
  void Clear();
  TEscena* SceneAt(int index) const;
  int SceneCount() const { return static_cast<int>(scenes_.size()); }
  int IndexOfScene(const TEscena* scene) const;
  TRecurso* FindResourceById(const std::string& identifier) const;
  TRecurso* FindResourceByNumber(std::int32_t number) const;
  const std::vector<std::unique_ptr<TRecurso>>& Resources() const { return resources_; }
  const std::vector<std::unique_ptr<TEscena>>& Scenes() const { return scenes_; }

  // Links every placement to the resource of its number and every flow box to
  // its target scene (what OpenArchive does after reading the members).
  void LinkResources();

 private:
  std::vector<std::unique_ptr<TRecurso>> resources_;
  std::vector<std::unique_ptr<TEscena>> scenes_;
};

}  // namespace lectorio::document
