// inspect-course and the course half of pack.
#include <filesystem>
#include <iostream>

#include "app/tool/ToolSupport.h"
#include "base/StreamPrimitives.h"
#include "base/Text1252.h"
#include "base/FileNames.h"
#include "base/ZipArchive.h"
#include "catalogue/CourseIndex.h"

namespace lectorio::tool {

namespace fs = std::filesystem;
using namespace lectorio::catalogue;

namespace {

// Our own messages are UTF-8; the course's messages carry \r as line break.
std::string ForTerminal(std::string message) {
  // Replacing single bytes is sound in UTF-8, where no byte of a longer character equals \r.
  for (char& c : message)
    if (c == '\r') c = '\n';
  return message;
}

// The first cast that matches decides which fields are shown, so a class derived from another one
// listed here would have to be tested before it. A class with no branch shows only its Class, and
// a node without an object shows null.
ordered_json ObjectJson(const TCatalogueObject* object) {
  if (!object) return nullptr;
  ordered_json j{{"Class", object->ClassName()}};
  if (auto* c = dynamic_cast<const TCapitulo*>(object)) {
    j["Title"] = Text(c->Title);
    j["ModuleId"] = Text(c->ModuleId);
  } else if (auto* l = dynamic_cast<const TLeccion*>(object)) {
    j["Title"] = Text(l->Title);
    j["FileName"] = Text(l->FileName);
    j["ModuleId"] = Text(l->ModuleId);
    j["LessonId"] = Text(l->LessonId);
    j["ResumeScene"] = l->ResumeScene;
  } else if (auto* r = dynamic_cast<const TRecursoExterno*>(object)) {
    j["Title"] = Text(r->Title);
    j["FileName"] = Text(r->FileName);
    j["OpenAsGiven"] = r->OpenAsGiven;
    j["ModuleId"] = Text(r->ModuleId);
  } else if (auto* m = dynamic_cast<const TMateriales*>(object)) {
    ordered_json files = ordered_json::array();
    for (const auto& f : m->Files) files.push_back(Text(f));
    j["Files"] = files;
    j["ModuleId"] = Text(m->ModuleId);
  } else if (auto* q = dynamic_cast<const TCuestionario*>(object)) {
    j["Title"] = Text(q->Title);
    ordered_json lines = ordered_json::array();
    for (const auto& line : q->Contents) lines.push_back(Text(line));
    j["Contents"] = lines;
    j["StoredNumber"] = q->StoredNumber;
  } else if (auto* e = dynamic_cast<const TCuestionarioEvaluativo*>(object)) {
    j["QuestionQuota"] = e->QuestionQuota;
    j["EvaluationId"] = Text(e->EvaluationId);
    j["ModuleId"] = Text(e->ModuleId);
  }
  return j;
}

// Calls itself for the children, so the JSON nests as the catalogue does and keeps its order; a
// node without children gets an empty array.
ordered_json NodesJson(const std::vector<std::unique_ptr<CatalogueNode>>& nodes) {
  ordered_json list = ordered_json::array();
  for (const auto& n : nodes) {
    list.push_back(ordered_json{{"Caption", Text(n->Caption)},
                                {"NodeKind", n->NodeKind},
                                {"Object", ObjectJson(n->Object())},
                                {"Children", NodesJson(n->Children())}});
  }
  return list;
}

}  // namespace

// Accepts the course's folder or the path of the index itself. Everything is read before anything
// is printed, so a failure leaves no partial JSON on the output.
int InspectCourse(const Options& options) {
  if (options.arguments.size() != 1) throw ToolFailure(2, "uso: lectorio-tool inspect-course RUTA");
  fs::path path = options.arguments[0];
  if (fs::is_directory(path)) path /= "Index.DCD";
  if (!fs::exists(path))
    throw ToolFailure(1, "No se encuentra el índice del Curso.\nEl curso no puede ser reproducido.");

  NoFileTypeIcons icons;
  CourseIndexResult r = ReadCourseIndex(path.string(), options.password, icons);
  // Course is dereferenced below, so this test has to come first. The detail, when there is one,
  // follows the message in parentheses on a line of its own.
  if (!r.Ok()) {
    std::string text = ForTerminal(r.Message);
    if (!r.Detail.empty()) text += "\n(" + r.Detail + ")";
    throw ToolFailure(1, text);
  }
  const TCurso& c = *r.Course;
  ordered_json users = ordered_json::array();
  for (int i = 0; i < c.UserCount(); ++i) {
    // Passwords are printed as *** unless options.showSecrets is set; the user names are shown
    // either way.
    users.push_back(ordered_json{{"UserName", Text(c.User(i)->UserName)},
                                 {"Password", options.showSecrets ? Text(c.User(i)->Password) : ordered_json("***")}});
  }
  ordered_json out{{"Version", r.Version},
                   {"Title", Text(c.Title)},
                   {"SecondText", Text(c.SecondText)},
                   {"CourseId", Text(c.CourseId)},
                   {"CourseDate", c.CourseDate},
                   {"LocalUsers", c.LocalUsers},
                   {"UsesServer", c.UsesServer},
                   {"BaseUrl", Text(c.BaseUrl)},
                   {"ServerTracking", c.ServerTracking},
                   {"Users", users},
                   {"LoginPicture", PictureJson(c.LoginPicture)},
                   {"CatalogPicture", PictureJson(c.CatalogPicture)},
                   {"Nodes", NodesJson(r.Tree.TopLevel())}};
  std::cout << out.dump(2) << "\n";
  return 0;
}

// --- pack ---

namespace {

// A missing key and an explicit null look the same to callers: both give a null value. The null is
// static because a reference to it is returned. A loop over it runs zero times, which is why the
// lists below need no test for a missing key.
const ordered_json& Field(const ordered_json& object, const char* name) {
  static const ordered_json null;
  auto it = object.find(name);
  return it == object.end() ? null : *it;
}

// The fallback stands in only for a missing or null entry; an empty text in the JSON counts as
// given and goes through StoredText.
std::string TextField(const ordered_json& object, const char* name, const std::string& fallback = "") {
  const ordered_json& v = Field(object, name);
  if (v.is_null()) return fallback;
  return StoredText(v, name);
}

// Missing or null gives the fallback, while a value of another kind, such as "5" in quotes, is
// refused with the key's name. The range is not looked at here: a caller that has limits must
// check them on a type wide enough to hold the wrong values.
template <typename T>
T NumberField(const ordered_json& object, const char* name, T fallback) {
  const ordered_json& v = Field(object, name);
  if (v.is_null()) return fallback;
  if (!v.is_number()) throw ToolFailure(1, std::string("\"") + name + "\" debe ser un número.");
  return v.get<T>();
}

// Missing or null means false. Only a JSON boolean is accepted otherwise: 1 or "true" ends the
// command.
bool BoolField(const ordered_json& object, const char* name) {
  const ordered_json& v = Field(object, name);
  if (v.is_null()) return false;
  if (!v.is_boolean()) throw ToolFailure(1, std::string("\"") + name + "\" debe ser true o false.");
  return v.get<bool>();
}

// Builds one index record and, through Children, the whole branch under it. An invalid record at
// any depth throws, so no partly built branch reaches the index.
CourseIndexRecord RecordFromJson(const ordered_json& j) {
  if (!j.is_object()) throw ToolFailure(1, "Cada registro de \"Records\" debe ser un objeto.");
  CourseIndexRecord r;
  // Kind is read as an int so that 256 is seen and refused rather than cut down to a byte. The
  // fallback -1 lies outside the range, so a missing Kind is refused by the same test.
  int kind = NumberField<int>(j, "Kind", -1);
  if (kind < 0 || kind > 255) throw ToolFailure(1, "Cada registro necesita \"Kind\" entre 0 y 255.");
  r.Kind = static_cast<std::uint8_t>(kind);
  r.ModuleId = TextField(j, "ModuleId");
  r.LessonId = TextField(j, "LessonId");
  r.Title = TextField(j, "Title");
  r.FileName = TextField(j, "FileName");
  // An array in Contents takes precedence over Text. Every line gets its line break, the last one
  // too: ["a", "b"] becomes a\r\nb\r\n, and an empty array gives an empty text. If Contents is not
  // an array, Text is used.
  if (const auto& contents = Field(j, "Contents"); contents.is_array()) {
    std::string text;
    for (const auto& line : contents) text += StoredText(line, "Contents") + "\r\n";
    r.Text = text;
  } else {
    r.Text = TextField(j, "Text");
  }
  r.StoredNumber = NumberField<std::int32_t>(j, "StoredNumber", 0);
  r.OpenAsGiven = NumberField<std::uint8_t>(j, "OpenAsGiven", 0);
  r.ExtraText1 = TextField(j, "ExtraText1");
  r.ExtraText2 = TextField(j, "ExtraText2");
  for (const auto& child : Field(j, "Children")) r.Children.push_back(RecordFromJson(child));
  return r;
}

// The index holds JPEG pictures; BMP and GIF input is converted.
std::optional<Bytes> IndexPicture(const ordered_json& j, const fs::path& base, const char* name) {
  // No entry means no picture, which is not an error. Relative paths are resolved against base,
  // the folder of the description.
  const ordered_json& v = Field(j, name);
  if (v.is_null()) return std::nullopt;
  Bytes file = ReadPayload(v, base, name);
  try {
    Picture picture = Picture::FromFileBytes(file);
    // A JPEG is passed on byte for byte, since encoding it again would lose quality; other formats
    // are decoded and encoded with JpegQuality.
    if (picture.Format() == PictureFormat::Jpeg) return file;
    return EncodeJpeg(picture.Decode(), JpegQuality);
  } catch (const LectorioError& e) {
    // The key is added to the message because two pictures pass through here and the error alone
    // would not tell which one failed.
    throw ToolFailure(1, std::string("\"") + name + "\": " + e.Message() + " (" + e.Detail() + ")");
  }
}

// A name for a file we write from JSON: one plain path component, as the
// player will look for it.
std::string SafeFileName(const std::string& utf8, const char* what) {
  // The name is joined to the output folder, and a path with folders in it could lead elsewhere.
  // The name is returned unchanged so that the check can stand inside the expression that builds
  // the path.
  if (!IsPlainFileName(utf8))
    throw ToolFailure(1, std::string(what) + ": \"" + utf8 + "\" debe ser un nombre de archivo sin carpetas.");
  return utf8;
}

}  // namespace

// Turns the description into the index's content without writing anything. Every key at this level
// may be missing; Title then becomes Nuevo Curso, and absent lists stay empty.
CourseIndexContent CourseContentFromJson(const ordered_json& spec, const fs::path& base) {
  CourseIndexContent c;
  const ordered_json& version = Field(spec, "Version");
  // The version is stored as two characters, so a number below 10 gets a leading zero: 7 becomes
  // 07 and 12 stays 12. A text is taken as it stands if it is two bytes long, digits or not. With
  // no version, VersionText keeps its initial value.
  if (version.is_number_integer()) {
    int v = version.get<int>();
    if (v < 0 || v > 99) throw ToolFailure(1, "\"Version\" debe estar entre 0 y 99.");
    c.VersionText = (v < 10 ? "0" : "") + std::to_string(v);
  } else if (version.is_string() && version.get<std::string>().size() == 2) {
    c.VersionText = version.get<std::string>();
  } else if (!version.is_null()) {
    throw ToolFailure(1, "\"Version\" debe ser un número o un texto de dos caracteres.");
  }
  c.Reserved = NumberField<std::uint8_t>(spec, "Reserved", 0);
  c.Title = TextField(spec, "Title", "Nuevo Curso");
  c.SecondText = TextField(spec, "SecondText");
  c.CourseId = TextField(spec, "CourseId");
  c.CourseDate = NumberField<double>(spec, "CourseDate", 0.0);
  c.LocalUsers = BoolField(spec, "LocalUsers");
  c.UsesServer = BoolField(spec, "UsesServer");
  c.ServerTracking = BoolField(spec, "ServerTracking");
  c.BaseUrl = TextField(spec, "BaseUrl");
  for (const auto& u : Field(spec, "Users")) {
    TCursoUsuario user;
    user.UserName = TextField(u, "UserName");
    user.Password = TextField(u, "Password");
    c.Users.push_back(user);
  }
  for (const auto& r : Field(spec, "Records")) c.Records.push_back(RecordFromJson(r));
  c.LoginPicture = IndexPicture(spec, base, "LoginPicture");
  c.CatalogPicture = IndexPicture(spec, base, "CatalogPicture");
  return c;
}

// Writes the attachments, then the lessons, then the index. A failure stops at that point and
// leaves in the folder what was already written.
int PackCourse(const Options& options) {
  if (options.arguments.size() != 2) throw ToolFailure(2, "uso: lectorio-tool pack SPEC.json CARPETA");
  fs::path specPath = options.arguments[0];
  fs::path outDir = options.arguments[1];
  Bytes specBytes = ReadWholeFile(specPath);
  // The last argument turns off the parser's exceptions: bad JSON gives a discarded value, tested
  // below. This matters because the parsing is outside the try block.
  ordered_json spec = ordered_json::parse(specBytes.begin(), specBytes.end(), nullptr, false);
  if (spec.is_discarded() || !spec.is_object())
    throw ToolFailure(1, "El archivo " + specPath.string() + " no es un JSON válido.");
  fs::path base = specPath.parent_path();

  try {
    // The content is built before the folder is created, so an error in the records or pictures
    // leaves the disk untouched.
    CourseIndexContent content = CourseContentFromJson(spec, base);
    fs::create_directories(outDir);

    // Attachments first: nothing in the index points at a file we failed to copy.
    const ordered_json& attachments = Field(spec, "Attachments");
    if (!attachments.is_null()) {
      fs::create_directories(outDir / "Adjuntos");
      for (const auto& a : attachments) {
        Bytes data = ReadPayload(a, base, "Attachments");
        // Without a Name, the last part of the path in File is used: docs/guia.pdf is stored as
        // Adjuntos/guia.pdf.
        std::string name = Field(a, "Name").is_string() ? Field(a, "Name").get<std::string>()
                                                         : fs::path(a["File"].get<std::string>()).filename().string();
        WriteWholeFile(outDir / "Adjuntos" / SafeFileName(name, "Attachments"), data);
      }
    }

    // Lesson archives: "Lesson" is the lesson's description, inline or as
    // the path of a JSON file (whose own paths are relative to it).
    for (const auto& l : Field(spec, "Lessons")) {
      // A FileName that is missing or not a text is passed on as an empty name, so SafeFileName
      // judges that case too.
      std::string name = SafeFileName(Field(l, "FileName").is_string() ? Field(l, "FileName").get<std::string>() : "",
                                      "Lessons");
      const ordered_json& lesson = Field(l, "Lesson");
      // A path is resolved against the course description's folder, but the lesson read from it
      // gets its own folder as base. An inline lesson has no file of its own and shares the
      // course's base. The same password goes to every lesson and to the index.
      if (lesson.is_string()) {
        fs::path lessonPath = base / lesson.get<std::string>();
        Bytes text = ReadWholeFile(lessonPath);
        ordered_json parsed = ordered_json::parse(text.begin(), text.end(), nullptr, false);
        if (parsed.is_discarded()) throw ToolFailure(1, "El archivo " + lessonPath.string() + " no es un JSON válido.");
        PackLesson(parsed, lessonPath.parent_path(), (outDir / name).string(), options.password);
      } else if (lesson.is_object()) {
        PackLesson(lesson, base, (outDir / name).string(), options.password);
      } else {
        throw ToolFailure(1, "Lessons: \"" + name + "\" necesita \"Lesson\" (un objeto o la ruta de un JSON).");
      }
    }

    // The index comes last, so it is written only once every attachment and lesson has been.
    WriteCourseIndexArchive((outDir / "Index.DCD").string(), content, options.password);
  } catch (const LectorioError& e) {
    // The three handlers turn library errors into a ToolFailure with code 1, the form in which
    // this command reports its other failures.
    throw ToolFailure(1, e.Message() + (e.Detail().empty() ? "" : " (" + e.Detail() + ")"));
  } catch (const fs::filesystem_error& e) {
    throw ToolFailure(1, std::string("No se puede escribir en la carpeta de salida: ") + e.what());
  } catch (const nlohmann::json::exception& e) {
    // Reached when a value in the description has a kind the code cannot convert. ordered_json
    // throws the same exception class as nlohmann::json, so naming the latter is enough.
    throw ToolFailure(1, std::string("JSON: ") + e.what());
  }
  std::cout << ordered_json{{"Index", (outDir / "Index.DCD").string()}}.dump() << "\n";
  return 0;
}

}  // namespace lectorio::tool
