#pragma once
// The base of every task kind a scene can carry. The lesson document only
// needs the stored side (read, write, copy); the kinds themselves live in the
// interactivity library, which installs the factory that turns a stored type
// code into an object.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/Colour.h"
#include "base/Errors.h"
#include "base/MemoryStream.h"
#include "base/Rect.h"
#include "document/FieldVisitor.h"
#include "document/RecordFields.h"

namespace lectorio::document {

constexpr const char* kInvalidAssignmentMessage = "Asignacion invalida";

// The type codes of the scene record.
namespace InteractivityCodes {
constexpr std::uint8_t None = 0;
constexpr std::uint8_t Control = 1;
constexpr std::uint8_t Clic = 2;
constexpr std::uint8_t TwoClic = 3;
constexpr std::uint8_t List = 4;
constexpr std::uint8_t NumEditor = 5;
constexpr std::uint8_t TextEditor = 6;
constexpr std::uint8_t TextWrite = 7;
constexpr std::uint8_t Questions = 8;
constexpr std::uint8_t MultiEditor = 9;
constexpr std::uint8_t KeyPress = 10;
constexpr std::uint8_t DragAndDropVideo = 11;
constexpr std::uint8_t Last = 11;
}  // namespace InteractivityCodes

// A task's stored record: what the scene file holds of it, read, written
// and copied. Records are plain data; what the learner sees and does with a
// task is played by the lesson window's task controls.
class TInteractivity {
 public:
  virtual ~TInteractivity() = default;

  virtual std::uint8_t TypeCode() const = 0;
  virtual const char* ClassName() const = 0;
  // The kind's stored fields, once, in stored order.
  virtual void Fields(RecordVisitor& visitor) = 0;
  // Reads the kind's record as the file version stores it.
  void ReadFromStream(MemoryStream& stream, int version) { ReadFields(*this, stream, version); }
  // Writes the kind's record in the newest layout.
  void WriteToStream(MemoryStream& stream) const { WriteFields(*this, stream); }
  // Copies every stored field from an interactivity of the same class; any
  // other class throws LectorioError("Asignacion invalida").
  virtual void Assign(const TInteractivity& source) = 0;
  // A new object of exactly this class with its defaults.
  virtual std::unique_ptr<TInteractivity> NewOfSameClass() const = 0;
  // Visits every stored field by its stored name, in record order (for the
  // tool's JSON).
  void VisitFields(FieldVisitor& visitor) { VisitFieldsOf(*this, visitor); }
};

// Throws the error of an assignment between different classes.
[[noreturn]] void ThrowInvalidAssignment(const TInteractivity& target, const TInteractivity& source);

using InteractivityFactory = std::function<std::unique_ptr<TInteractivity>(std::uint8_t code)>;

// Installed once by the interactivity library (InstallInteractivityKinds).
void SetInteractivityFactory(InteractivityFactory factory);
// The object for a stored type code, or null for a code no kind has. Throws
// LectorioError when no factory was installed.
std::unique_ptr<TInteractivity> CreateInteractivity(std::uint8_t code);

}  // namespace lectorio::document
