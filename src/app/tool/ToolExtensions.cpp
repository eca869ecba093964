/*
 * Adds decoded forms of two binary streams to the lesson JSON, the content of a screen resource
 * and the editor data of a typing task, and builds the streams again from that JSON. For printing,
 * a stream is parsed into a document whose fields go through JsonFieldWriter; for packing,
 * JsonFieldReader fills a new document, which is then serialized. InstallToolExtensions has to run
 * before a lesson is opened or packed.
 */
#include "app/tool/ToolExtensions.h"

#include "app/tool/FieldJson.h"
#include "base/Errors.h"
#include "interactivity/EditorKinds.h"
#include "interactivity/InteractivityKinds.h"
#include "screens/ImageTextEdit.h"
#include "screens/InteractiveScreen.h"
#include "screens/ScreenContentCodecImpl.h"

namespace lectorio::tool {

namespace {

// The two version digits after a three-letter stream tag, or null.
ordered_json StreamVersion(const Bytes& stream) {
  // The size test comes first so that indexes 3 and 4 exist; "ABC07" gives 7.
  if (stream.size() < 5 || stream[3] < '0' || stream[3] > '9' || stream[4] < '0' || stream[4] > '9') return nullptr;
  return (stream[3] - '0') * 10 + (stream[4] - '0');
}

// A decoded stream beside its payload; a stream that does not decode is
// shown with its error instead, so that the rest of the lesson still prints.
template <typename Document>
ordered_json DecodedJson(const Bytes& stream) {
  ordered_json j{{"Version", StreamVersion(stream)}};
  try {
    Document doc = Document::FromBytes(stream);
    // With an empty sink, payloads inside the decoded document are described but not written to
    // files.
    PayloadSink none;
    JsonFieldWriter writer(j, none);
    doc.VisitFields(writer);
  } catch (const LectorioError& e) {
    j["Error"] = e.Message();
  }
  return j;
}

// A payload described only by its size does not count as having a file.
bool HasFile(const ordered_json& in, const char* payload) {
  return in.is_object() && in.contains(payload) && in[payload].is_object() && in[payload].contains("File");
}

template <typename Document>
Bytes BuildFromJson(const ordered_json& j, const std::filesystem::path& base, const std::string& where) {
  Document doc;
  JsonFieldReader reader(j, base, where);
  doc.VisitFields(reader);
  return doc.ToBytes(false);
}

}  // namespace

void InstallToolExtensions() {
  interactivity::InstallInteractivityKinds();
  screens::InstallScreenContentCodec();
}

void AddResourceExtras(document::TRecurso& resource, ordered_json& out) {
  if (dynamic_cast<document::TRecursoPantalla*>(&resource) && resource.Content.Size() > 0)
    out["Screen"] = DecodedJson<screens::ScreenDocument>(resource.Content.Data());
}

void AddInteractivityExtras(document::TInteractivity& interactivity, ordered_json& out) {
  if (auto* typing = dynamic_cast<interactivity::TTextWriteInteractivity*>(&interactivity))
    if (!typing->EditorData.empty()) out["Editor"] = DecodedJson<screens::ImageTextEditDocument>(typing->EditorData);
}

void ApplyResourceExtras(const ordered_json& in, const std::filesystem::path& base, const std::string& where,
                         document::TRecurso& resource) {
  if (!dynamic_cast<document::TRecursoPantalla*>(&resource)) return;
  // A payload file wins over the decoded form, which is used only when no file is named.
  if (HasFile(in, "Content") || !in.contains("Screen") || !in["Screen"].is_object()) return;
  Bytes stream = BuildFromJson<screens::ScreenDocument>(in["Screen"], base, where + ".Screen");
  // The new stream is complete before the old content is cleared, so a refusal while building
  // leaves the content alone.
  resource.Content.Clear();
  resource.Content.Write(stream);
  resource.Content.Rewind();
}

void ApplyInteractivityExtras(const ordered_json& in, const std::filesystem::path& base, const std::string& where,
                              document::TInteractivity& interactivity) {
  auto* typing = dynamic_cast<interactivity::TTextWriteInteractivity*>(&interactivity);
  if (!typing || HasFile(in, "EditorData") || !in.contains("Editor") || !in["Editor"].is_object()) return;
  typing->EditorData = BuildFromJson<screens::ImageTextEditDocument>(in["Editor"], base, where + ".Editor");
}

}  // namespace lectorio::tool
