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

// The hook must be set before VisitFields, which triggers it. It finds the resource again by
// index, so the printed list and lesson.Resources() must share one order.
ordered_json LessonJson(TLeccion& lesson, const PayloadSink& sink) {
  ordered_json out = ordered_json::object();
  JsonFieldWriter writer(out, sink);
  // A resource shows beside its fields what the tool decodes of its content.
  writer.afterItem = [&](const char* list, std::size_t index, ordered_json& item) {
    if (std::string(list) == "Resources") AddResourceExtras(*lesson.Resources().at(index), item);
  };
  lesson.VisitFields(writer);
  return out;
}

// ToolFailure carries 2 for wrong usage and 1 for a lesson that cannot be found or opened. The
// extensions are installed first because OpenArchive needs them.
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
    // Carriage returns become newlines, so that on a terminal the lines do not overwrite each
    // other.
    for (char& c : text)
      if (c == '\r') c = '\n';
    throw ToolFailure(1, text + (e.Detail().empty() ? "" : "\n(" + e.Detail() + ")"));
  }
  PayloadSink sink;
  if (!options.payloadDir.empty()) {
    sink.dir = options.payloadDir;
    // The directory has to exist before LessonJson stores payloads in it.
    fs::create_directories(sink.dir);
  }
  std::cout << LessonJson(lesson, sink).dump(2) << "\n";
  return 0;
}

// --- pack ---

namespace {

// Tries types 1 to 9 and returns the first new resource whose class name matches, or null.
std::unique_ptr<TRecurso> ResourceOfClass(const std::string& cls) {
  for (int type = 1; type <= 9; ++type) {
    auto candidate = NewResourceOfType(static_cast<std::uint8_t>(type));
    if (candidate && cls == candidate->ClassName()) return candidate;
  }
  return nullptr;
}

// A missing member is one shared null, so optional sections need no test: null has size 0 and a
// loop over it does nothing. Otherwise the result refers into j, without a copy, and is valid only
// while j is.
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
      // Cleared first, so a format other than 1, 2 or 3 ends with no picture.
      image->Picture.Clear();
      if (kind != PictureFormat::None) image->Picture = LoadPictureOfKind(kind, image->Content.TakeData());
    } else if (auto* screen = dynamic_cast<TRecursoPantalla*>(&r)) {
      // A screen without content has nothing to inspect and keeps its snapshot.
      if (screen->Content.Size() > 0) screen->Snapshot = GetScreenContentCodec().Inspect(screen->Content.Data()).background;
    }
  } catch (const LectorioError& e) {
    throw ToolFailure(1, where + ": " + e.Message() + " (" + e.Detail() + ")");
  }
}

}  // namespace

// Builds the whole lesson in memory and writes the archive last, so a refused description stops
// before WriteArchive. Resources come before scenes because placements look them up by number.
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
  // An empty logo passes; only one that is present has to be a JPEG.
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
    // Placements find resources by number, so numbers must be positive and unique. The lesson
    // holds only earlier resources here: with 1, 2, 1 the third is refused.
    if (resource->Number <= 0) throw ToolFailure(1, where + ": \"Number\" debe ser mayor que 0.");
    if (lesson.FindResourceByNumber(resource->Number))
      throw ToolFailure(1, where + ": el número " + std::to_string(resource->Number) + " está repetido.");
    // Order matters: this may build the content from decoded JSON, and the pictures are then
    // derived from that content. The move into the lesson comes last, since it gives the resource
    // away.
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
    // A placement names its resource by type, identifier and number; what
    // the description left out is filled from the resource.
    reader.afterItem = [&](const char* list, std::size_t k, const ordered_json& pj) {
      if (std::string(list) != "Placements") return;
      TRecursoEscena& p = *scene.PlacementAt(static_cast<int>(k));
      // Without a positive number there is no resource to look up, and the placement stays as
      // read.
      if (p.ResourceNumber <= 0) return;
      TRecurso* r = lesson.FindResourceByNumber(p.ResourceNumber);
      if (!r)
        throw ToolFailure(1, where + ".Placements[" + std::to_string(k) + "]: no hay recurso número " +
                                 std::to_string(p.ResourceNumber) + ".");
      // Tests the JSON and not the field, where a default would look like a given value. A
      // placement giving just number 3 takes its type and identifier from resource 3.
      if (!Member(pj, "ResourceType").is_number()) p.ResourceType = r->ResourceType();
      if (!Member(pj, "ResourceId").is_string()) p.ResourceId = r->Identifier;
    };
    // The hook runs inside this call, after each placement's own fields are set.
    scene.VisitFields(reader);
  }

  // Each entry is added empty, then filled.
  for (const auto& g : Member(spec, "Glossary")) {
    JsonFieldReader gr(g, base, "Glossary");
    lesson.Glossary.AddEntry(-1, {}, {}).VisitFields(gr);
  }
  const auto& images = Member(spec, "Images");
  for (std::size_t i = 0; i < images.size(); ++i) {
    JsonFieldReader ir(images[i], base, "Images[" + std::to_string(i) + "]");
    lesson.Images.ItemAt(static_cast<int>(i))->VisitFields(ir);
  }
  try {
    lesson.WriteArchive(archivePath, password);
  } catch (const LectorioError& e) {
    throw ToolFailure(1, e.Message() + " (" + e.Detail() + ")");
  }
}

}  // namespace lectorio::tool
