#pragma once
// JSON of records through their field visitors: one visitor prints a record's
// fields into a JSON object, the other sets them from one.
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/tool/ToolSupport.h"
#include "document/FieldVisitor.h"
#include "document/Interactivity.h"

namespace lectorio::tool {

// Where payloads and pictures are written when inspect is asked to extract
// them: each payload becomes <dir>/<sha256>.<ext> and its JSON gains "File".
struct PayloadSink {
  std::filesystem::path dir;  // empty: nothing is written
  std::string Store(const Bytes& bytes, const std::string& extension) const;
};

class JsonFieldWriter : public document::FieldVisitor {
 public:
  JsonFieldWriter(ordered_json& out, const PayloadSink& sink) : out_(out), sink_(sink) {}
  void Int(const char* name, std::int32_t& v) override { out_[name] = v; }
  void Byte(const char* name, std::uint8_t& v) override { out_[name] = v; }
  void Bool(const char* name, bool& v) override { out_[name] = v; }
  void Real(const char* name, double& v) override { out_[name] = v; }
  void Text(const char* name, std::string& v) override;
  void TextList(const char* name, std::vector<std::string>& v) override;
  void Colour(const char* name, TColor& v) override { out_[name] = v; }
  void Rect(const char* name, TRect& v) override;
  void Payload(const char* name, Bytes& v) override;
  void Payload(const char* name, MemoryStream& v) override;
  void Raw(const char* name, std::uint8_t* data, std::size_t size) override;
  using document::FieldVisitor::Raw;
  void Font(const char* name, document::TFuente& v) override;
  void PictureField(const char* name, Picture& v) override;
  void List(const char* name, document::FieldList& list) override;
  // null, or the task's class, its fields and what the tool adds to them.
  void Task(const char* name, std::unique_ptr<document::TInteractivity>& task) override;
  // Called after each item of a list of this object is printed, with the
  // list's name, the item's index and its JSON, so that the caller can add
  // what it shows beside the item's fields.
  std::function<void(const char* list, std::size_t index, ordered_json& item)> afterItem;

 private:
  ordered_json& out_;
  const PayloadSink& sink_;
};

// Sets fields from a JSON object. A key that is absent leaves the field as it
// is (its default); a key of the wrong type is refused with ToolFailure.
class JsonFieldReader : public document::FieldVisitor {
 public:
  JsonFieldReader(const ordered_json& in, const std::filesystem::path& baseDir, std::string where)
      : in_(in), base_(baseDir), where_(std::move(where)) {}
  void Int(const char* name, std::int32_t& v) override;
  void Byte(const char* name, std::uint8_t& v) override;
  void Bool(const char* name, bool& v) override;
  void Real(const char* name, double& v) override;
  void Text(const char* name, std::string& v) override;
  void TextList(const char* name, std::vector<std::string>& v) override;
  void Colour(const char* name, TColor& v) override;
  void Rect(const char* name, TRect& v) override;
  void Payload(const char* name, Bytes& v) override;
  void Payload(const char* name, MemoryStream& v) override;
  void Raw(const char* name, std::uint8_t* data, std::size_t size) override;
  using document::FieldVisitor::Raw;
  void Font(const char* name, document::TFuente& v) override;
  void PictureField(const char* name, Picture& v) override;
  void List(const char* name, document::FieldList& list) override;
  // A task of the named class with its fields (and what the tool takes in
  // place of them); null or absent leaves the task as it is.
  void Task(const char* name, std::unique_ptr<document::TInteractivity>& task) override;
  // Called after each item of a list is read, with the list's name, the
  // item's index and its JSON.
  std::function<void(const char* list, std::size_t index, const ordered_json& item)> afterItem;

 private:
  const ordered_json* Find(const char* name) const;
  [[noreturn]] void Refuse(const char* name, const std::string& expected) const;
  const ordered_json& in_;
  std::filesystem::path base_;
  std::string where_;
};

ordered_json RectJson(const TRect& r);
// A new task of the named class, or null.
std::unique_ptr<document::TInteractivity> InteractivityOfClass(const std::string& className);
std::string HexOf(const std::uint8_t* data, std::size_t size);

}  // namespace lectorio::tool
