// inspect-lesson and the lesson half of pack.
#include <filesystem>
#include <iostream>

#include "app/tool/FieldJson.h"
#include "app/tool/ToolSupport.h"
#include "app/tool/ToolExtensions.h"
#include "base/StreamPrimitives.h"
#include "document/Lesson.h"
#include "document/ScreenContent.h"

namespace lectorio::tool {

namespace fs = std::filesystem;
using namespace lectorio::document;

namespace {

ordered_json PlacementJson(const TRecursoEscena& p) {
  return ordered_json{{"Left", p.Left},
                      {"Top", p.Top},
                      {"Width", p.Width},
                      {"Height", p.Height},
                      {"Visible", p.Visible},
                      {"ReservedValue", p.ReservedValue},
                      {"ReservedFlag", p.ReservedFlag},
                      {"ResourceType", p.ResourceType},
                      {"ResourceId", Text(p.ResourceId)},
                      {"ResourceNumber", p.ResourceNumber}};
}

ordered_json InteractivityJson(TInteractivity* interactivity, const PayloadSink& sink) {
  if (!interactivity) return nullptr;
  ordered_json j{{"Class", interactivity->ClassName()}};
  JsonFieldWriter writer(j, sink);
  interactivity->VisitFields(writer);
  AddInteractivityExtras(*interactivity, j);
  return j;
}

ordered_json SceneJson(const TEscena& s, const PayloadSink& sink) {
  ordered_json placements = ordered_json::array();
  for (const auto& p : s.Placements()) placements.push_back(PlacementJson(*p));
  return ordered_json{{"Name", Text(s.Name)},
                      {"BackStop", s.BackStop},
                      {"WaitForNext", s.WaitForNext},
                      {"Reserved1", HexOf(s.Reserved1.data(), s.Reserved1.size())},
                      {"Reserved2", HexOf(s.Reserved2.data(), s.Reserved2.size())},
                      {"MaxAttempts", s.MaxAttempts},
                      {"TimeLimit", s.TimeLimit},
                      {"BackgroundColor", s.BackgroundColor},
                      {"ErrorCorner", s.ErrorCorner},
                      {"InteractivityLayer", s.InteractivityLayer},
                      {"PreviousIndex", s.PreviousIndex},
                      {"NextIndex", s.NextIndex},
                      {"Placements", placements},
                      {"Interactivity", InteractivityJson(s.Interactivity.get(), sink)}};
}

ordered_json ResourceJson(TRecurso& r, const PayloadSink& sink) {
  ordered_json j{{"Class", r.ClassName()}};
  JsonFieldWriter writer(j, sink);
  r.VisitFields(writer);
  AddResourceExtras(r, j);
  return j;
}

}  // namespace

ordered_json LessonJson(TLeccion& lesson, const PayloadSink& sink) {
  ordered_json scenes = ordered_json::array();
  for (const auto& s : lesson.Scenes()) scenes.push_back(SceneJson(*s, sink));
  ordered_json resources = ordered_json::array();
  for (const auto& r : lesson.Resources()) resources.push_back(ResourceJson(*r, sink));
  ordered_json glossary = ordered_json::array();
  for (int i = 0; i < lesson.Glossary.EntryCount(); ++i) {
    const auto& e = lesson.Glossary.EntryAt(i);
    glossary.push_back(ordered_json{{"Number", e.Number}, {"Term", Text(e.Term)}, {"Definition", Text(e.Definition)}});
  }
  ordered_json images = ordered_json::array();
  for (int i = 0; i < lesson.Images.ImageCount(); ++i) {
    auto* item = lesson.Images.ItemAt(i);
    ordered_json j{{"Number", item->Number}};
    JsonFieldWriter writer(j, sink);
    writer.PictureField("Picture", item->Picture);
    images.push_back(j);
  }
  ordered_json out{{"Version", lesson.Version},
                   {"Identifier", Text(lesson.Identifier)},
                   {"Title", Text(lesson.Title)},
                   {"ScreenMode", lesson.ScreenMode}};
  JsonFieldWriter writer(out, sink);
  writer.PictureField("Logo", lesson.Logo);
  out["Scenes"] = scenes;
  out["Resources"] = resources;
  out["Glossary"] = glossary;
  out["Images"] = images;
  return out;
}

int InspectLesson(const Options& options) {
  if (options.arguments.size() != 1) throw ToolFailure(2, "uso: lectorio-tool inspect-lesson ARCHIVO");
  InstallToolExtensions();
  const std::string path = options.arguments[0];
  if (!fs::is_regular_file(path)) throw ToolFailure(1, "No se encuentra la lección " + path);
  TLeccion lesson;
  try {
    lesson.OpenArchive(path, options.password);
  } catch (const LectorioError& e) {
    std::string text = e.Message();
    for (char& c : text)
      if (c == '\r') c = '\n';
    throw ToolFailure(1, text + (e.Detail().empty() ? "" : "\n(" + e.Detail() + ")"));
  }
  PayloadSink sink;
  if (!options.payloadDir.empty()) {
    sink.dir = options.payloadDir;
    fs::create_directories(sink.dir);
  }
  std::cout << LessonJson(lesson, sink).dump(2) << "\n";
  return 0;
}

// --- pack ---

namespace {

std::unique_ptr<TInteractivity> InteractivityOfClass(const std::string& cls) {
  for (int code = 0; code <= InteractivityCodes::Last; ++code) {
    auto candidate = CreateInteractivity(static_cast<std::uint8_t>(code));
    if (candidate && cls == candidate->ClassName()) return candidate;
  }
  return nullptr;
}

std::unique_ptr<TRecurso> ResourceOfClass(const std::string& cls) {
  for (int type = 1; type <= 9; ++type) {
    auto candidate = NewResourceOfType(static_cast<std::uint8_t>(type));
    if (candidate && cls == candidate->ClassName()) return candidate;
  }
  return nullptr;
}

const ordered_json& Member(const ordered_json& j, const char* name) {
  static const ordered_json null;
  if (!j.is_object()) return null;
  auto it = j.find(name);
  return it == j.end() ? null : *it;
}

// Pictures that are made from a resource's content are made again here, as
// reading the resource would make them.
void DerivePictures(TRecurso& r, const std::string& where) {
  try {
    if (auto* image = dynamic_cast<TRecursoImagen*>(&r)) {
      PictureFormat kind = image->PictureFormat == 1   ? PictureFormat::Jpeg
                           : image->PictureFormat == 2 ? PictureFormat::Bmp
                           : image->PictureFormat == 3 ? PictureFormat::Gif
                                                       : PictureFormat::None;
      image->Picture.Clear();
      if (kind != PictureFormat::None) image->Picture = LoadPictureOfKind(kind, image->Content.TakeData());
    } else if (auto* screen = dynamic_cast<TRecursoPantalla*>(&r)) {
      if (screen->Content.Size() > 0) screen->Snapshot = GetScreenContentCodec().Inspect(screen->Content.Data()).background;
    }
  } catch (const LectorioError& e) {
    throw ToolFailure(1, where + ": " + e.Message() + " (" + e.Detail() + ")");
  }
}

}  // namespace

void PackLesson(const ordered_json& spec, const fs::path& base, const std::string& archivePath,
                const std::string& password) {
  InstallToolExtensions();
  if (!spec.is_object()) throw ToolFailure(1, "La descripción de la lección debe ser un objeto JSON.");
  TLeccion lesson;
  JsonFieldReader top(spec, base, "Lesson");
  top.Text("Identifier", lesson.Identifier);
  top.Text("Title", lesson.Title);
  top.Byte("ScreenMode", lesson.ScreenMode);
  top.PictureField("Logo", lesson.Logo);
  if (!lesson.Logo.Empty() && lesson.Logo.Format() != PictureFormat::Jpeg)
    throw ToolFailure(1, "Lesson.Logo: el logotipo debe ser un JPEG.");

  const auto& resources = Member(spec, "Resources");
  for (std::size_t i = 0; i < resources.size(); ++i) {
    std::string where = "Resources[" + std::to_string(i) + "]";
    const auto& rj = resources[i];
    std::string cls = Member(rj, "Class").is_string() ? Member(rj, "Class").get<std::string>() : "";
    auto resource = ResourceOfClass(cls);
    if (!resource) throw ToolFailure(1, where + ": clase de recurso desconocida \"" + cls + "\".");
    JsonFieldReader reader(rj, base, where);
    resource->VisitFields(reader);
    if (resource->Number <= 0) throw ToolFailure(1, where + ": \"Number\" debe ser mayor que 0.");
    if (lesson.FindResourceByNumber(resource->Number))
      throw ToolFailure(1, where + ": el número " + std::to_string(resource->Number) + " está repetido.");
    ApplyResourceExtras(rj, base, where, *resource);
    DerivePictures(*resource, where);
    lesson.AddResource(std::move(resource));
  }

  const auto& scenes = Member(spec, "Scenes");
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    std::string where = "Scenes[" + std::to_string(i) + "]";
    const auto& sj = scenes[i];
    TEscena& scene = lesson.AddScene();
    JsonFieldReader reader(sj, base, where);
    reader.Text("Name", scene.Name);
    reader.Bool("BackStop", scene.BackStop);
    reader.Bool("WaitForNext", scene.WaitForNext);
    reader.Raw("Reserved1", scene.Reserved1);
    reader.Raw("Reserved2", scene.Reserved2);
    reader.Int("MaxAttempts", scene.MaxAttempts);
    reader.Real("TimeLimit", scene.TimeLimit);
    reader.Colour("BackgroundColor", scene.BackgroundColor);
    reader.Byte("ErrorCorner", scene.ErrorCorner);
    reader.Int("InteractivityLayer", scene.InteractivityLayer);
    reader.Int("PreviousIndex", scene.PreviousIndex);
    reader.Int("NextIndex", scene.NextIndex);
    const auto& placements = Member(sj, "Placements");
    for (std::size_t k = 0; k < placements.size(); ++k) {
      TRecursoEscena& p = scene.AddPlacement();
      JsonFieldReader pr(placements[k], base, where + ".Placements[" + std::to_string(k) + "]");
      pr.Int("Left", p.Left);
      pr.Int("Top", p.Top);
      pr.Int("Width", p.Width);
      pr.Int("Height", p.Height);
      pr.Bool("Visible", p.Visible);
      pr.Int("ReservedValue", p.ReservedValue);
      pr.Byte("ReservedFlag", p.ReservedFlag);
      pr.Byte("ResourceType", p.ResourceType);
      pr.Text("ResourceId", p.ResourceId);
      pr.Int("ResourceNumber", p.ResourceNumber);
      if (p.ResourceNumber > 0) {
        TRecurso* r = lesson.FindResourceByNumber(p.ResourceNumber);
        if (!r)
          throw ToolFailure(1, where + ".Placements[" + std::to_string(k) + "]: no hay recurso número " +
                                   std::to_string(p.ResourceNumber) + ".");
        // A placement names its resource by type, identifier and number; fill
        // what the description left out from the resource.
        if (!Member(placements[k], "ResourceType").is_number()) p.ResourceType = r->ResourceType();
        if (!Member(placements[k], "ResourceId").is_string()) p.ResourceId = r->Identifier;
      }
    }
    const auto& ij = Member(sj, "Interactivity");
    if (!ij.is_null()) {
      std::string cls = Member(ij, "Class").is_string() ? Member(ij, "Class").get<std::string>() : "";
      scene.Interactivity = InteractivityOfClass(cls);
      if (!scene.Interactivity) throw ToolFailure(1, where + ".Interactivity: clase desconocida \"" + cls + "\".");
      JsonFieldReader ir(ij, base, where + ".Interactivity");
      scene.Interactivity->VisitFields(ir);
      ApplyInteractivityExtras(ij, base, where + ".Interactivity", *scene.Interactivity);
    }
  }

  for (const auto& g : Member(spec, "Glossary")) {
    std::int32_t number = -1;
    std::string term, definition;
    JsonFieldReader gr(g, base, "Glossary");
    gr.Int("Number", number);
    gr.Text("Term", term);
    gr.Text("Definition", definition);
    lesson.Glossary.AddEntry(number, term, definition);
  }
  const auto& images = Member(spec, "Images");
  for (std::size_t i = 0; i < images.size(); ++i) {
    auto* item = lesson.Images.ItemAt(static_cast<int>(i));
    JsonFieldReader ir(images[i], base, "Images[" + std::to_string(i) + "]");
    ir.Int("Number", item->Number);
    ir.PictureField("Picture", item->Picture);
  }
  try {
    lesson.WriteArchive(archivePath, password);
  } catch (const LectorioError& e) {
    throw ToolFailure(1, e.Message() + " (" + e.Detail() + ")");
  }
}

}  // namespace lectorio::tool
