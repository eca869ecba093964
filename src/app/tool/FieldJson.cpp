/*
 * Turns records into JSON and back through visitors: a record's VisitFields passes its fields with
 * their names, and the writer prints a value under that key while the reader sets it from the same
 * key. Nested records, list items and tasks get an inner visitor over their own JSON object, so
 * the walk recurses with the data. The writer shares one payload sink throughout; the reader hands
 * down the base directory and a growing path for its error messages. Refused input ends the walk
 * with ToolFailure.
 */
#include "app/tool/FieldJson.h"

#include "base/Errors.h"
#include "base/Text1252.h"
#include "document/Fuente.h"
#include "app/tool/ToolExtensions.h"

namespace lectorio::tool {

namespace fs = std::filesystem;

// The name is the hash of the bytes, so equal payloads with the same extension share one file,
// written once. Callers test dir first, because an empty one would give a path relative to the
// working directory.
std::string PayloadSink::Store(const Bytes& bytes, const std::string& extension) const {
  std::string name = Sha256Hex(bytes) + extension;
  fs::path target = dir / name;
  if (!fs::exists(target)) WriteWholeFile(target, bytes);
  return (dir / name).string();
}

// High four bits first: the byte 0xA7 gives "a7". The reader's Raw expects this same two digits
// per byte.
std::string HexOf(const std::uint8_t* data, std::size_t size) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < size; ++i) {
    s += digits[data[i] >> 4];
    s += digits[data[i] & 15];
  }
  return s;
}

ordered_json RectJson(const TRect& r) {
  return ordered_json{{"Left", r.Left}, {"Top", r.Top}, {"Right", r.Right}, {"Bottom", r.Bottom}};
}

namespace {
std::string ExtensionOf(PictureFormat f) {
  switch (f) {
    case PictureFormat::Jpeg: return ".jpg";
    case PictureFormat::Bmp: return ".bmp";
    case PictureFormat::Gif: return ".gif";
    default: return ".bin";
  }
}
}  // namespace

// --- writer ---

void JsonFieldWriter::Text(const char* name, std::string& v) { out_[name] = tool::Text(v); }

void JsonFieldWriter::TextList(const char* name, std::vector<std::string>& v) {
  ordered_json list = ordered_json::array();
  for (const auto& s : v) list.push_back(tool::Text(s));
  out_[name] = list;
}

void JsonFieldWriter::Rect(const char* name, TRect& v) { out_[name] = RectJson(v); }

void JsonFieldWriter::Payload(const char* name, Bytes& v) {
  ordered_json j = PayloadJson(v);
  if (!sink_.dir.empty()) j["File"] = sink_.Store(v, ".bin");
  out_[name] = j;
}

void JsonFieldWriter::Payload(const char* name, MemoryStream& v) {
  Bytes copy = v.Data();
  Payload(name, copy);
}

void JsonFieldWriter::Raw(const char* name, std::uint8_t* data, std::size_t size) { out_[name] = HexOf(data, size); }

void JsonFieldWriter::Font(const char* name, document::TFuente& v) {
  out_[name] = ordered_json{{"Class", "TFuente"},
                            {"BackColor", v.BackColor},
                            {"Font",
                             {{"Name", tool::Text(v.Font.Name)},
                              {"Size", v.Font.Size},
                              {"Color", v.Font.Color},
                              {"Bold", v.Font.Bold},
                              {"Italic", v.Font.Italic},
                              {"Underline", v.Font.Underline}}}};
}

void JsonFieldWriter::PictureField(const char* name, Picture& v) {
  ordered_json j = PictureJson(v);
  // A null must stay null here: indexing it with "File" would turn it into an object.
  if (!j.is_null() && !sink_.dir.empty()) j["File"] = sink_.Store(v.FileBytes(), ExtensionOf(v.Format()));
  out_[name] = j;
}

// Creates a task for each code from 0 to Last until a class name matches, passing over codes that
// give null. The int counter would let the loop end even if Last were 255.
std::unique_ptr<document::TInteractivity> InteractivityOfClass(const std::string& cls) {
  for (int code = 0; code <= document::InteractivityCodes::Last; ++code) {
    auto candidate = document::CreateInteractivity(static_cast<std::uint8_t>(code));
    if (candidate && cls == candidate->ClassName()) return candidate;
  }
  return nullptr;
}

void JsonFieldWriter::List(const char* name, document::FieldList& list) {
  ordered_json items = ordered_json::array();
  for (std::size_t i = 0; i < list.Count(); ++i) {
    // Items of a list of one kind of record show no class.
    std::string cls = list.ClassOf(i);
    ordered_json item = cls.empty() ? ordered_json::object() : ordered_json{{"Class", cls}};
    // The inner writer has no afterItem, so the hook runs for this object's lists but not for
    // lists nested in their items.
    JsonFieldWriter inner(item, sink_);
    list.VisitItem(i, inner);
    // Runs before push_back, which copies the item: a key added later would be missing from the
    // output.
    if (afterItem) afterItem(name, i, item);
    items.push_back(item);
  }
  out_[name] = items;
}

void JsonFieldWriter::Task(const char* name, std::unique_ptr<document::TInteractivity>& task) {
  if (!task) {
    out_[name] = nullptr;
    return;
  }
  // Class goes in first, and ordered_json keeps that order; the reader needs it to choose the task
  // to create.
  ordered_json j{{"Class", task->ClassName()}};
  JsonFieldWriter writer(j, sink_);
  task->VisitFields(writer);
  AddInteractivityExtras(*task, j);
  out_[name] = j;
}

// --- reader ---

const ordered_json* JsonFieldReader::Find(const char* name) const {
  // A non-object input, an absent key and an explicit null all give nullptr, so the setters leave
  // the field alone. The pointer leads into the caller's JSON, which must outlive the reader.
  if (!in_.is_object()) return nullptr;
  auto it = in_.find(name);
  if (it == in_.end() || it->is_null()) return nullptr;
  return &*it;
}

// Does not return, so setters need no else after a failed check. The message starts with the path,
// such as Scenes[0].Placements[2].
void JsonFieldReader::Refuse(const char* name, const std::string& expected) const {
  throw ToolFailure(1, where_ + ": \"" + name + "\" debe ser " + expected + ".");
}

void JsonFieldReader::Int(const char* name, std::int32_t& v) {
  if (const auto* j = Find(name)) {
    if (!j->is_number_integer()) Refuse(name, "un número entero");
    // Read as 64 bits so that the range test sees 2147483648 and refuses it, where a 32-bit read
    // would lose the excess.
    std::int64_t x = j->get<std::int64_t>();
    if (x < INT32_MIN || x > INT32_MAX) Refuse(name, "un entero de 32 bits");
    v = static_cast<std::int32_t>(x);
  }
}

void JsonFieldReader::Byte(const char* name, std::uint8_t& v) {
  if (const auto* j = Find(name)) {
    if (!j->is_number_integer() || j->get<std::int64_t>() < 0 || j->get<std::int64_t>() > 255)
      Refuse(name, "un número entre 0 y 255");
    v = static_cast<std::uint8_t>(j->get<int>());
  }
}

void JsonFieldReader::Bool(const char* name, bool& v) {
  if (const auto* j = Find(name)) {
    if (!j->is_boolean()) Refuse(name, "true o false");
    v = j->get<bool>();
  }
}

void JsonFieldReader::Real(const char* name, double& v) {
  if (const auto* j = Find(name)) {
    if (!j->is_number()) Refuse(name, "un número");
    v = j->get<double>();
  }
}

void JsonFieldReader::Text(const char* name, std::string& v) {
  if (const auto* j = Find(name)) v = StoredText(*j, where_ + "." + name);
}

void JsonFieldReader::TextList(const char* name, std::vector<std::string>& v) {
  if (const auto* j = Find(name)) {
    if (!j->is_array()) Refuse(name, "una lista de textos");
    // A given list replaces the old one: an empty array empties it, while an absent key keeps it.
    v.clear();
    for (const auto& item : *j) v.push_back(StoredText(item, where_ + "." + name));
  }
}

void JsonFieldReader::Colour(const char* name, TColor& v) {
  if (const auto* j = Find(name)) {
    if (!j->is_number_integer() || j->get<std::int64_t>() < 0 || j->get<std::int64_t>() > 0xFFFFFFFFll)
      Refuse(name, "un color (entero sin signo de 32 bits)");
    v = static_cast<TColor>(j->get<std::int64_t>());
  }
}

void JsonFieldReader::Rect(const char* name, TRect& v) {
  if (const auto* j = Find(name)) {
    if (!j->is_object()) Refuse(name, "{\"Left\", \"Top\", \"Right\", \"Bottom\"}");
    // A side left out keeps its current value.
    JsonFieldReader inner(*j, base_, where_ + "." + name);
    inner.Int("Left", v.Left);
    inner.Int("Top", v.Top);
    inner.Int("Right", v.Right);
    inner.Int("Bottom", v.Bottom);
  }
}

void JsonFieldReader::Payload(const char* name, Bytes& v) {
  if (const auto* j = Find(name)) {
    if (!j->is_object() || !j->contains("File")) {
      // A payload printed by inspect without its file carries only its size:
      // an empty one needs no file.
      if (j->is_object() && j->contains("Size") && (*j)["Size"] == 0) {
        v.clear();
        return;
      }
      Refuse(name, "{\"File\": \"ruta\"}");
    }
    v = ReadPayload(*j, base_, where_ + "." + name);
  }
}

void JsonFieldReader::Payload(const char* name, MemoryStream& v) {
  // The key is tested first so that an absent one leaves the stream alone. The bytes go to a local
  // before Clear, so a refused payload does not empty the stream.
  if (Find(name)) {
    Bytes bytes;
    Payload(name, bytes);
    v.Clear();
    v.Write(bytes);
    v.Rewind();
  }
}

void JsonFieldReader::Raw(const char* name, std::uint8_t* data, std::size_t size) {
  if (const auto* j = Find(name)) {
    // Checking the length first keeps the indexes below in range: a field of 4 bytes needs exactly
    // 8 characters.
    if (!j->is_string() || j->get<std::string>().size() != size * 2) Refuse(name, std::to_string(size) + " bytes en hexadecimal");
    const std::string& hex = j->get_ref<const std::string&>();
    for (std::size_t i = 0; i < size; ++i) {
      auto digit = [&](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        Refuse(name, "hexadecimal");
      };
      // "2F" gives 2 * 16 + 15 = 47; both letter cases are accepted.
      data[i] = static_cast<std::uint8_t>(digit(hex[2 * i]) * 16 + digit(hex[2 * i + 1]));
    }
  }
}

void JsonFieldReader::Font(const char* name, document::TFuente& v) {
  if (const auto* j = Find(name)) {
    if (!j->is_object()) Refuse(name, "un objeto TFuente");
    JsonFieldReader inner(*j, base_, where_ + "." + name);
    inner.Colour("BackColor", v.BackColor);
    if (const auto* f = inner.Find("Font")) {
      JsonFieldReader font(*f, base_, where_ + "." + name + ".Font");
      font.Text("Name", v.Font.Name);
      font.Int("Size", v.Font.Size);
      font.Colour("Color", v.Font.Color);
      font.Bool("Bold", v.Font.Bold);
      font.Bool("Italic", v.Font.Italic);
      font.Bool("Underline", v.Font.Underline);
    }
  }
}

void JsonFieldReader::PictureField(const char* name, Picture& v) {
  const auto* j = Find(name);
  if (!j) return;
  if (!j->is_object() || !j->contains("File")) return;  // pictures made from other fields are rebuilt by their owner
  Bytes file = ReadPayload(*j, base_, where_ + "." + name);
  // Decoding errors are rethrown with the field's path, so that the user learns which picture
  // failed.
  try {
    v = Picture::FromFileBytes(std::move(file));
    v.Check();
  } catch (const LectorioError& e) {
    throw ToolFailure(1, where_ + "." + name + ": " + e.Message() + " (" + e.Detail() + ")");
  }
}

void JsonFieldReader::List(const char* name, document::FieldList& list) {
  const auto* j = Find(name);
  if (!j) return;
  if (!j->is_array()) Refuse(name, "una lista");
  // Starting from an empty list keeps each item's index equal to its JSON index, which users of
  // afterItem rely on.
  list.Clear();
  for (std::size_t i = 0; i < j->size(); ++i) {
    const auto& item = (*j)[i];
    std::string cls = item.is_object() && item.contains("Class") && item["Class"].is_string()
                          ? item["Class"].get<std::string>()
                          : "";
    std::string where = where_ + "." + name + "[" + std::to_string(i) + "]";
    if (!list.Append(cls)) throw ToolFailure(1, where + ": clase desconocida \"" + cls + "\".");
    JsonFieldReader inner(item, base_, where);
    // Append has already created the item by its class; the inner reader now fills that last item.
    // Keys left out keep the new item's defaults.
    list.VisitItem(list.Count() - 1, inner);
    if (afterItem) afterItem(name, i, item);
  }
}

void JsonFieldReader::Task(const char* name, std::unique_ptr<document::TInteractivity>& task) {
  const auto* j = Find(name);
  if (!j) return;
  const std::string where = where_ + "." + name;
  std::string cls = j->is_object() && j->contains("Class") && (*j)["Class"].is_string() ? (*j)["Class"].get<std::string>() : "";
  // Replaces a task already present, so the fields start from the defaults of a new object.
  task = InteractivityOfClass(cls);
  if (!task) throw ToolFailure(1, where + ": clase desconocida \"" + cls + "\".");
  JsonFieldReader reader(*j, base_, where);
  task->VisitFields(reader);
  // Runs after the fields, so that a stream built from decoded JSON is not overwritten by the
  // payload field.
  ApplyInteractivityExtras(*j, base_, where, *task);
}

}  // namespace lectorio::tool
