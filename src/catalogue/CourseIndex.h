#pragma once
// The course index: a password-protected ZIP archive whose member "Index" is
// a record stream with the course header, its users, the tree of chapters,
// lessons, questionnaires, didactic material and external resources, and two
// background pictures. Versions 10 to 14 and later are read; fields a version
// added are read only from that version on.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/MemoryStream.h"
#include "catalogue/CatalogueTree.h"
#include "catalogue/CourseModel.h"

namespace lectorio::catalogue {

constexpr const char* kCourseIndexTag = "VORN_Cource_";
constexpr const char* kIndexMemberName = "Index";
// Messages are UTF-8, as every message of the program; node captions are
// Windows-1252 like the stored titles beside them.
constexpr const char* kInvalidFileMessage = "Archivo inválido";
constexpr const char* kMaterialCaption = "Material did\xE1" "ctico";

// The record kinds of the tree.
namespace RecordKinds {
constexpr std::uint8_t Material = 1;
constexpr std::uint8_t Questionnaire = 4;
constexpr std::uint8_t Chapter = 9;
constexpr std::uint8_t LessonFirst = 10;
constexpr std::uint8_t LessonLast = 13;
constexpr std::uint8_t ExternalFirst = 15;
constexpr std::uint8_t ExternalLast = 17;
}  // namespace RecordKinds

// Chooses the picture of an external resource node from the extension of its
// file name (upper case, dot included); answers the fallback when the file
// type has no icon.
class FileTypeIconSource {
 public:
  virtual ~FileTypeIconSource() = default;
  virtual int IconForExtension(const std::string& extension, int fallback) = 0;
};

// Knows no file types: every extension gets the fallback picture.
class NoFileTypeIcons : public FileTypeIconSource {
 public:
  int IconForExtension(const std::string&, int fallback) override { return fallback; }
};

// The index string: a 32-bit length N (0 or less is the empty string) and N
// bytes, without the 16384 limit of the lesson strings. A length past the end
// of the data is a damaged index (ReadPastEndError).
std::string ReadIndexString(MemoryStream& stream);
void WriteIndexString(MemoryStream& stream, const std::string& value);

struct CourseIndexResult {
  enum class Outcome {
    Ok,
    // Wrong tag or a member shorter than 14 bytes: "Archivo inválido";
    // the course keeps its defaults and the tree stays empty.
    InvalidFile,
    // The read stopped part-way (archive, password, damaged data, picture);
    // the course and the tree keep what was read before.
    Failed,
  };

  std::unique_ptr<TCurso> Course = std::make_unique<TCurso>();
  CatalogueTree Tree;
  int Version = 0;  // the version the records were read with
  Outcome Result = Outcome::Ok;
  std::string Message;  // the message to show, UTF-8
  std::string Detail;   // why, for tools and logs

  bool Ok() const { return Result == Outcome::Ok; }
};

// Reads Index.DCD at `path` with the password.
CourseIndexResult ReadCourseIndex(const std::string& path, const std::string& password,
                                  FileTypeIconSource& icons);
// Reads the member's bytes already in memory.
CourseIndexResult ReadCourseIndexMember(const Bytes& member, FileTypeIconSource& icons);

// --- Writing, for packing courses and for tests ---

// One tree record to write. Which fields are written depends on Kind and on
// the version of the index.
struct CourseIndexRecord {
  std::uint8_t Kind = 0;
  std::string ModuleId;     // chapter, version 11 on
  std::string LessonId;     // lesson, version 13 on
  std::string Title;
  std::string FileName;     // lesson, material, external resource
  std::string Text;         // questionnaire
  std::int32_t StoredNumber = 0;  // questionnaire
  std::uint8_t OpenAsGiven = 0;   // material, external resource
  // The two strings that version 14 added to lessons, materials and external
  // resources; readers skip them.
  std::string ExtraText1, ExtraText2;
  std::vector<CourseIndexRecord> Children;
};

struct CourseIndexContent {
  // The two characters after the tag: normally the version in two digits;
  // anything that is not a number is read as version 10.
  std::string VersionText = "14";
  std::uint8_t Reserved = 0;
  std::string Title, SecondText, CourseId;
  TDateTime CourseDate = 0;
  bool LocalUsers = false, UsesServer = false, ServerTracking = false;
  std::string BaseUrl;  // written as given
  std::vector<TCursoUsuario> Users;
  std::vector<CourseIndexRecord> Records;
  // nullopt: no picture; an empty vector: present with size 0.
  std::optional<Bytes> LoginPicture, CatalogPicture;

  // The version a reader takes from VersionText.
  int EffectiveVersion() const;
};

// The version a reader takes from the two characters after the tag.
int ParseIndexVersion(const std::string& twoCharacters);

Bytes WriteCourseIndexMember(const CourseIndexContent& content);
void WriteCourseIndexArchive(const std::string& path, const CourseIndexContent& content,
                             const std::string& password);

}  // namespace lectorio::catalogue
