#pragma once
// Walks the stored fields of a record by name, so that one description of a
// record serves every place that needs its fields one by one (the JSON of the
// tool prints them and reads them back). A visitor may read the values or
// set them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Colour.h"
#include "base/MemoryStream.h"
#include "base/Picture.h"
#include "base/Rect.h"

namespace lectorio::document {

class TFuente;
class TInteractivity;
class FieldVisitor;

// A list of nested records (questions, answers, multi-editor fields, zones,
// placements).
class FieldList {
 public:
  virtual ~FieldList() = default;
  virtual std::size_t Count() const = 0;
  // The class name of item i ("Class" in JSON); empty for the items of a
  // list that holds one kind of record and shows no class (placements).
  virtual std::string ClassOf(std::size_t index) const = 0;
  virtual void VisitItem(std::size_t index, FieldVisitor& visitor) = 0;
  // Empties the list.
  virtual void Clear() = 0;
  // Appends a new item of the named class; false when the list has no such
  // class. The new item is the last one.
  virtual bool Append(const std::string& className) = 0;
};

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void Int(const char* name, std::int32_t& value) = 0;
  virtual void Byte(const char* name, std::uint8_t& value) = 0;
  virtual void Bool(const char* name, bool& value) = 0;
  // Reals and date-times.
  virtual void Real(const char* name, double& value) = 0;
  // Stored texts (Windows-1252 bytes).
  virtual void Text(const char* name, std::string& value) = 0;
  virtual void TextList(const char* name, std::vector<std::string>& value) = 0;
  virtual void Colour(const char* name, TColor& value) = 0;
  virtual void Rect(const char* name, TRect& value) = 0;
  // Byte payloads.
  virtual void Payload(const char* name, Bytes& value) = 0;
  virtual void Payload(const char* name, MemoryStream& value) = 0;
  // Raw reserved bytes, shown as hex.
  virtual void Raw(const char* name, std::uint8_t* data, std::size_t size) = 0;
  virtual void Font(const char* name, TFuente& value) = 0;
  virtual void PictureField(const char* name, Picture& value) = 0;
  virtual void List(const char* name, FieldList& list) = 0;
  // The task of a scene, null when it has none. Visitors that do not go into
  // scenes need not take it: by default it is not visited.
  virtual void Task(const char* name, std::unique_ptr<TInteractivity>& task) {}

  template <std::size_t N>
  void Raw(const char* name, std::array<std::uint8_t, N>& value) { Raw(name, value.data(), N); }
};

}  // namespace lectorio::document
