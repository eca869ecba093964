#pragma once
// Lesson media: every resource is stored once in the lesson archive, as its
// own member named by its number, and placed on any number of scenes.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/Colour.h"
#include "base/DateTime.h"
#include "base/MemoryStream.h"
#include "base/Picture.h"
#include "document/FieldVisitor.h"
#include "document/RecordFields.h"

namespace lectorio::document {

class TEscena;

// The resource type codes of placements and their classes.
namespace ResourceTypes {
constexpr std::uint8_t Imagen = 1;
constexpr std::uint8_t Video = 2;
constexpr std::uint8_t TextoSonido = 3;
constexpr std::uint8_t TextoLibre = 4;
constexpr std::uint8_t Sonido = 5;
constexpr std::uint8_t Pantalla = 6;
constexpr std::uint8_t Flash = 7;
constexpr std::uint8_t CuadroHint = 8;
constexpr std::uint8_t CuadroFlujo = 9;
}  // namespace ResourceTypes

class TRecurso {
 public:
  TRecurso();
  virtual ~TRecurso() = default;

  virtual const char* ClassName() const = 0;
  virtual std::uint8_t ResourceType() const = 0;
  // One line for lists of resources.
  virtual std::string Describe() const { return {}; }
  // The class's stored fields, once, in stored order (the base part: the
  // number the loader gives, identifier, name, reserved values, content).
  virtual void Fields(RecordVisitor& visitor);
  // The record exactly as held, in the newest layout.
  void WriteExact(MemoryStream& stream) const { WriteFields(*this, stream); }
  // The same layout with bulky pictures re-encoded as JPEG (image and screen).
  void WriteCompact(MemoryStream& stream) const { WriteFields(*this, stream, kNewestLessonVersion, true); }
  // Reads the record of the file version.
  virtual void ReadFromStream(MemoryStream& stream, int version) { ReadFields(*this, stream, version); }
  // Visits every stored field by name, in the order of the JSON of the tool
  // (Number first, then the record's fields).
  void VisitFields(FieldVisitor& visitor) { VisitFieldsOf(*this, visitor); }
  // The payload a record stores: Content, or what the class makes of it;
  // `scratch` holds bytes made for the occasion.
  virtual const Bytes& ContentToStore(bool compact, Bytes& scratch) const { return Content.Data(); }

  // Writes Content to a file and waits (at most one second, checking every
  // 10 ms and calling `pump` in between) until the file has its full size.
  // Throws LectorioError when the file cannot be written.
  void SaveContentToFile(const std::string& path, const std::function<void()>& pump = {}) const;

  std::string Identifier;
  std::string Name;
  std::array<std::uint8_t, 4> ReservedA{};
  std::array<std::uint8_t, 4> ReservedB{};
  std::int32_t Number = 0;  // set by the loader from the member's name
  MemoryStream Content;
  // The payload: Content, or for an image whose picture was decoded from it,
  // the picture's file bytes (the picture keeps the only copy).
  virtual const Bytes& ContentBytes() const { return Content.Data(); }

 protected:
  void BaseFields(RecordVisitor& visitor);
};

class TRecursoVisual : public TRecurso {
 public:
  // The base part, then the visual part.
  void Fields(RecordVisitor& visitor) override;
  std::string Describe() const override;

  std::int32_t ReservedC = 0;
  std::int32_t ReservedD = 0;
  std::int32_t OriginalWidth = 0;
  std::int32_t OriginalHeight = 0;
  std::uint8_t ReservedFlag1 = 0;
  std::uint8_t ReservedFlag2 = 0;

 protected:
  // The reserved values, the original size and the reserved flags; the
  // tool's JSON shows the size first.
  void VisualFields(RecordVisitor& visitor);
};

class TRecursoImagen : public TRecursoVisual {
 public:
  // The format byte and the file name, then the base and visual parts; the
  // picture is made from the content. The format byte and the content are
  // written as the picture held (a bitmap as a JPEG when compact).
  void Fields(RecordVisitor& visitor) override;
  const char* ClassName() const override { return "TRecursoImagen"; }
  std::uint8_t ResourceType() const override { return ResourceTypes::Imagen; }
  void ReadFromStream(MemoryStream& stream, int version) override { ReadRecord(stream, version, true); }
  const Bytes& ContentToStore(bool compact, Bytes& scratch) const override;

  // Reads the record; the picture is decoded now unless `decodePicture` is
  // false, in which case the caller decodes it (the lesson loader does that
  // on another thread while it extracts the next members).
  void ReadRecord(MemoryStream& stream, int version, bool decodePicture);
  const Bytes& ContentBytes() const override;

  std::uint8_t PictureFormat = 0;  // 1 JPEG, 2 bitmap, 3 GIF, 0 none of these
  std::string FileName;
  lectorio::Picture Picture;

  // The format byte of a picture kind (JPEG 1, bitmap 2, GIF 3, else 0).
  static std::uint8_t FormatByteOf(const lectorio::Picture& picture);
};

class TRecursoPantalla : public TRecursoVisual {
 public:
  const char* ClassName() const override { return "TRecursoPantalla"; }
  std::uint8_t ResourceType() const override { return ResourceTypes::Pantalla; }
  // A screen stored with a bitmap background is kept with JPEG pictures.
  void ReadFromStream(MemoryStream& stream, int version) override;
  const Bytes& ContentToStore(bool compact, Bytes& scratch) const override;

  // A copy of the screen's background picture, taken when it is read.
  lectorio::Picture Snapshot;
};

// Video, Flash and sound share the media fields. Video and Flash store the
// same record; this shared part is not a resource class of its own, and
// neither of the two is a kind of the other.
class TRecursoVisualMedia : public TRecursoVisual {
 public:
  // The base and visual parts, then the media fields.
  void Fields(RecordVisitor& visitor) override;

  std::uint8_t MediaFlag = 0;
  std::string FileName;
  TDateTime MediaTime = 0;
};

class TRecursoVideo : public TRecursoVisualMedia {
 public:
  const char* ClassName() const override { return "TRecursoVideo"; }
  std::uint8_t ResourceType() const override { return ResourceTypes::Video; }
};

class TRecursoFlash : public TRecursoVisualMedia {
 public:
  const char* ClassName() const override { return "TRecursoFlash"; }
  std::uint8_t ResourceType() const override { return ResourceTypes::Flash; }
};

class TRecursoSonido : public TRecurso {
 public:
  // The base part, then the media fields.
  void Fields(RecordVisitor& visitor) override;
  const char* ClassName() const override { return "TRecursoSonido"; }
  std::uint8_t ResourceType() const override { return ResourceTypes::Sonido; }
  std::string Describe() const override;

  std::uint8_t MediaFlag = 0;
  std::string FileName;
  TDateTime MediaTime = 0;
};

class TRecursoVisualTexto : public TRecursoVisual {
 public:
  // The base and visual parts, the opacity, colour and text; the border from
  // version 26 on.
  void Fields(RecordVisitor& visitor) override;
  std::string Describe() const override;

  std::int32_t Opacity = 50;  // percent
  TColor BackColor = clWhite;
  std::string Text;           // mini-HTML markup
  TColor BorderColor = 255;   // red when the file predates the field
  std::uint8_t BorderWidth = 0;
};

class TRecursoTextoLibre : public TRecursoVisualTexto {
 public:
  const char* ClassName() const override { return "TRecursoTextoLibre"; }
  std::uint8_t ResourceType() const override { return ResourceTypes::TextoLibre; }
};

class TRecursoTextoSonido : public TRecursoVisualTexto {
 public:
  // The text's fields, then from version 33 on the sound's file name and
  // bytes (an older record leaves them as they are).
  void Fields(RecordVisitor& visitor) override;
  const char* ClassName() const override { return "TRecursoTextoSonido"; }
  std::uint8_t ResourceType() const override { return ResourceTypes::TextoSonido; }

  std::string SoundFileName;
  MemoryStream Sound;
};

class TRecursoCuadroHint : public TRecursoVisual {
 public:
  void Fields(RecordVisitor& visitor) override;
  const char* ClassName() const override { return "TRecursoCuadroHint"; }
  std::uint8_t ResourceType() const override { return ResourceTypes::CuadroHint; }

  std::string HintText;
  TColor LineColor = 0;
};

class TRecursoCuadroFlujo : public TRecursoVisual {
 public:
  void Fields(RecordVisitor& visitor) override;
  const char* ClassName() const override { return "TRecursoCuadroFlujo"; }
  std::uint8_t ResourceType() const override { return ResourceTypes::CuadroFlujo; }

  std::int32_t TargetSceneIndex = 0;
  std::int32_t FlowValue = 0;
  TEscena* TargetScene = nullptr;  // resolved by the loader
};

// A new, empty resource of the class a type code names; null for other codes.
std::unique_ptr<TRecurso> NewResourceOfType(std::uint8_t type);

// "Tamaño: 1.234,50kb": bytes / 1024 with digit grouping and two decimals.
// The separators default to those of the current numeric locale.
std::string FormatKilobytes(double bytes, char decimalSeparator = 0, char thousandSeparator = 0);

// Decodes picture bytes that must be of the given kind; the whole picture is
// decoded so that a damaged one fails here. Throws PictureError.
lectorio::Picture LoadPictureOfKind(PictureFormat kind, Bytes file);

}  // namespace lectorio::document
