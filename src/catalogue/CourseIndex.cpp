/*
 * Reads and writes the course index, a binary member inside a password-opened zip archive. Reading
 * checks the tag and version, fills the course fields and users, then walks nested records depth
 * first into the catalogue tree, and takes two optional pictures last. The fields carry no names
 * or markers, so reader and writer must agree byte for byte on their order and on the version that
 * introduces each one. Library errors while reading become a failed result that still holds what
 * was read before them, while errors in writing reach the caller.
 */
#include "catalogue/CourseIndex.h"

#include <cstring>

#include "base/Limits.h"
#include "base/StreamPrimitives.h"
#include "base/Text1252.h"
#include "base/ZipArchive.h"

namespace lectorio::catalogue {

// The text is a 32-bit length followed by that many bytes, returned without any character
// conversion. A zero or negative length gives an empty string and consumes nothing after the
// length.
std::string ReadIndexString(MemoryStream& stream) {
  std::int32_t n = ReadInt32(stream);
  if (n <= 0) return {};
  Bytes bytes = ReadBytes(stream, static_cast<std::size_t>(n), "index string");
  return std::string(bytes.begin(), bytes.end());
}

void WriteIndexString(MemoryStream& stream, const std::string& value) { WriteString(stream, value); }

int ParseIndexVersion(const std::string& text) {
  // A decimal number, possibly after blanks and with a sign; anything else
  // counts as version 10.
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Text with no digits, such as two blanks or a lone sign, also counts as version 10.
  if (i == text.size()) return 10;
  int value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 10;
    // "14" gives 1 * 10 + 4 = 14, " 9" gives 9, and "1x" has already returned 10.
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

int CourseIndexContent::EffectiveVersion() const { return ParseIndexVersion(VersionText); }

namespace {

bool Flag(MemoryStream& s) { return ReadUInt8(s) != 0; }

// Reads the tree records and adds their nodes; keeps, for the whole read, the
// chapter read most recently and the last node added.
class RecordReader {
 public:
  RecordReader(MemoryStream& stream, int version, const TCurso& course, CatalogueTree& tree,
               FileTypeIconSource& icons)
      : s_(stream), v_(version), course_(course), tree_(tree), icons_(icons) {}

  // `depth` is the record's level in the tree, 1 at the top.
  void ReadRecord(CatalogueNode* parent, int depth) {
    // Checked before the record's first byte is read, this bounds the recursion whatever the child
    // counts claim. A record exactly at the limit is still accepted.
    if (depth > kMaxCatalogueDepth)
      throw LimitExceededError("catalogue records nested deeper than " + std::to_string(kMaxCatalogueDepth) +
                               " levels at offset " + std::to_string(s_.Position()));
    std::uint8_t kind = ReadUInt8(s_);
    CatalogueNode* added = nullptr;
    if (kind == RecordKinds::Chapter) {
      auto chapter = std::make_unique<TCapitulo>();
      // Before version 11 the record has no module id, so the course's id stands in; the course
      // header must therefore be read before any record.
      chapter->ModuleId = v_ >= 11 ? ReadIndexString(s_) : course_.CourseId;
      chapter->Title = ReadIndexString(s_);
      // Later records take this id in stream order, not from their parent: a lesson that follows a
      // nested chapter gets the nested chapter's id, even when it sits beside that chapter.
      currentModule_ = chapter->ModuleId;
      // The caption is copied first because the call gives the object away, and the order in which
      // arguments are evaluated is not fixed.
      std::string caption = chapter->Title;
      added = &tree_.Add(parent, caption, NodeKinds::Chapter, std::move(chapter));
    } else if (kind >= RecordKinds::LessonFirst && kind <= RecordKinds::LessonLast) {
      auto lesson = std::make_unique<TLeccion>();
      lesson->ModuleId = currentModule_;
      if (v_ >= 13) lesson->LessonId = ReadIndexString(s_);
      lesson->Title = ReadIndexString(s_);
      lesson->FileName = ReadIndexString(s_);
      SkipExtraTexts();
      std::string caption = lesson->Title;
      added = &tree_.Add(parent, caption, kind, std::move(lesson));
    } else if (kind >= RecordKinds::ExternalFirst && kind <= RecordKinds::ExternalLast) {
      auto resource = std::make_unique<TRecursoExterno>();
      resource->ModuleId = currentModule_;
      ReadResourceFields(*resource);
      // The node takes the kind the icon source returns for the upper-cased extension, so it need
      // not equal the record's kind.
      int nodeKind = icons_.IconForExtension(UpperCase1252(ExtractFileExt(resource->FileName)), kind);
      std::string caption = resource->Title;
      added = &tree_.Add(parent, caption, nodeKind, std::move(resource));
    } else if (kind == RecordKinds::Material) {
      // Only the file name is kept from a material record; its title and open flag are read to
      // move the stream on.
      TRecursoExterno scratch;
      ReadResourceFields(scratch);
      // Materials in a row share one node: three consecutive records give one node with three
      // files. The test looks at the last node added anywhere, so the parent plays no part in the
      // merge.
      if (lastAdded_ && lastAdded_->NodeKind == NodeKinds::Material) {
        if (auto* materials = lastAdded_->ObjectAs<TMateriales>()) materials->Files.push_back(scratch.FileName);
      } else {
        auto materials = std::make_unique<TMateriales>();
        materials->Files.push_back(scratch.FileName);
        materials->ModuleId = currentModule_;
        added = &tree_.Add(parent, kMaterialCaption, NodeKinds::Material, std::move(materials));
      }
    } else if (kind == RecordKinds::Questionnaire) {
      auto questionnaire = std::make_unique<TCuestionario>();
      questionnaire->Title = ReadIndexString(s_);
      questionnaire->Contents = SplitLines(ReadIndexString(s_));
      questionnaire->StoredNumber = ReadInt32(s_);
      std::string caption = questionnaire->Title;
      added = &tree_.Add(parent, caption, NodeKinds::Questionnaire, std::move(questionnaire));
    }
    // A merged material or an unknown kind leaves this pointer alone, which lets a run of
    // materials keep finding the same node.
    if (added) lastAdded_ = added;

    // A record that added no node hands the top level to its children.
    std::int32_t children = ReadInt32(s_);
    // Children follow their parent directly in the stream. A zero or negative count reads none.
    for (std::int32_t i = 0; i < children; ++i) ReadRecord(added, depth + 1);
  }

 private:
  // From version 14 two more texts are stored. They are not kept, but must be consumed or every
  // later field would be read from the wrong place.
  void SkipExtraTexts() {
    if (v_ >= 14) {
      ReadIndexString(s_);
      ReadIndexString(s_);
    }
  }

  void ReadResourceFields(TRecursoExterno& r) {
    // Here the extra texts come before the title, whereas in a lesson they follow the file name.
    SkipExtraTexts();
    r.Title = ReadIndexString(s_);
    r.FileName = ReadIndexString(s_);
    r.OpenAsGiven = ReadUInt8(s_);
  }

  MemoryStream& s_;
  int v_;
  const TCurso& course_;
  CatalogueTree& tree_;
  FileTypeIconSource& icons_;
  std::string currentModule_;  // empty until a chapter has been read
  CatalogueNode* lastAdded_ = nullptr;
};

// A zero presence byte ends the field with no size after it. A size of zero or less also gives an
// empty picture; anything else must be a JPEG that decodes.
Picture ReadIndexPicture(MemoryStream& s, const char* what) {
  if (ReadUInt8(s) == 0) return {};
  std::int32_t size = ReadInt32(s);
  if (size <= 0) return {};
  Picture picture = Picture::FromFileBytes(ReadBytes(s, static_cast<std::size_t>(size), what));
  if (picture.Format() != PictureFormat::Jpeg)
    throw PictureError(std::string(what) + " is not a JPEG file");
  picture.Check();  // a damaged JPEG fails here, with the decoder's reason
  return picture;
}

// Fills the result in place, so an exception midway leaves the fields and nodes already read. The
// result's course object must exist beforehand.
void ReadInto(CourseIndexResult& result, const Bytes& member, FileTypeIconSource& icons) {
  const std::size_t tagLength = std::strlen(kCourseIndexTag);
  // The size test comes first so that neither the comparison nor the two version characters reach
  // past the end of the member.
  if (member.size() < tagLength + 2 || std::memcmp(member.data(), kCourseIndexTag, tagLength) != 0) {
    result.Result = CourseIndexResult::Outcome::InvalidFile;
    result.Message = kInvalidFileMessage;
    result.Detail = member.size() < tagLength + 2 ? "index member shorter than 14 bytes"
                                                  : "index member does not start with the course tag";
    return;
  }
  MemoryStream s(member);
  s.Seek(tagLength);
  std::string versionText(reinterpret_cast<const char*>(member.data()) + tagLength, 2);
  s.Seek(tagLength + 2);
  // The version decides which optional fields exist: 11 adds module ids, 12 the tracking flag, 13
  // lesson ids and 14 the extra texts. A version 13 index thus has the first three but no extra
  // texts.
  const int v = ParseIndexVersion(versionText);
  result.Version = v;
  TCurso& c = *result.Course;

  ReadUInt8(s);  // reserved
  c.Title = ReadIndexString(s);
  c.SecondText = ReadIndexString(s);
  c.CourseId = ReadIndexString(s);
  c.CourseDate = ReadDateTime(s);
  c.LocalUsers = Flag(s);
  c.UsesServer = Flag(s);
  c.BaseUrl = ReadIndexString(s);
  // After this the base address always ends in a slash; an empty one becomes "/".
  if (c.BaseUrl.empty() || c.BaseUrl.back() != '/') c.BaseUrl += '/';
  if (v >= 12) c.ServerTracking = Flag(s);
  std::int32_t users = ReadInt32(s);
  c.ClearUsers();
  for (std::int32_t i = 0; i < users; ++i) {
    TCursoUsuario& u = c.AddUser();
    u.UserName = ReadIndexString(s);
    u.Password = ReadIndexString(s);
  }

  // One reader serves all top-level records, since the current module and the last added node
  // carry over from one to the next.
  RecordReader records(s, v, c, result.Tree, icons);
  std::int32_t count = ReadInt32(s);
  for (std::int32_t i = 0; i < count; ++i) records.ReadRecord(nullptr, 1);

  // The pictures come after the records, so a damaged one fails the read with the tree already
  // filled. A bad login picture also keeps the catalogue picture from being read.
  c.LoginPicture = ReadIndexPicture(s, "login picture");
  c.CatalogPicture = ReadIndexPicture(s, "catalogue picture");
}

// Sets only the outcome and its texts; the course and tree stay as they are.
void Fail(CourseIndexResult& result, const std::string& message, const std::string& detail) {
  result.Result = CourseIndexResult::Outcome::Failed;
  result.Message = message;
  result.Detail = detail;
}

}  // namespace

CourseIndexResult ReadCourseIndexMember(const Bytes& member, FileTypeIconSource& icons) {
  // Declared outside the try block so that partly read content survives a failure. On success
  // nothing sets the outcome, which keeps its initial value.
  CourseIndexResult result;
  try {
    ReadInto(result, member, icons);
  } catch (const LectorioError& e) {
    Fail(result, e.Message(), e.Detail());
  } catch (const std::bad_alloc&) {
    Fail(result, ReadPastEndError::kMessage, "out of memory while reading the index");
  }
  return result;
}

CourseIndexResult ReadCourseIndex(const std::string& path, const std::string& password,
                                  FileTypeIconSource& icons) {
  Bytes member;
  try {
    ZipArchive archive = ZipArchive::Open(path, password);
    member = archive.Extract(kIndexMemberName);
  } catch (const LectorioError& e) {
    // When the archive cannot be opened or the member extracted, the result is a fresh one with no
    // index content.
    CourseIndexResult result;
    Fail(result, e.Message(), e.Detail());
    return result;
  }
  return ReadCourseIndexMember(member, icons);
}

// --- Writing ---

namespace {

void WriteFlag(MemoryStream& s, bool value) { WriteUInt8(s, value ? 1 : 0); }

void WriteExtraTexts(MemoryStream& s, int v, const CourseIndexRecord& r) {
  if (v >= 14) {
    WriteIndexString(s, r.ExtraText1);
    WriteIndexString(s, r.ExtraText2);
  }
}

// Mirrors ReadRecord field by field, so a change to one needs the same change in the other. An
// unknown kind writes just its kind and children, which is also what the reader expects.
void WriteRecord(MemoryStream& s, int v, const CourseIndexRecord& r) {
  WriteUInt8(s, r.Kind);
  if (r.Kind == RecordKinds::Chapter) {
    if (v >= 11) WriteIndexString(s, r.ModuleId);
    WriteIndexString(s, r.Title);
  } else if (r.Kind >= RecordKinds::LessonFirst && r.Kind <= RecordKinds::LessonLast) {
    if (v >= 13) WriteIndexString(s, r.LessonId);
    WriteIndexString(s, r.Title);
    WriteIndexString(s, r.FileName);
    WriteExtraTexts(s, v, r);
  } else if (r.Kind == RecordKinds::Material ||
             (r.Kind >= RecordKinds::ExternalFirst && r.Kind <= RecordKinds::ExternalLast)) {
    WriteExtraTexts(s, v, r);
    WriteIndexString(s, r.Title);
    WriteIndexString(s, r.FileName);
    WriteUInt8(s, r.OpenAsGiven);
  } else if (r.Kind == RecordKinds::Questionnaire) {
    WriteIndexString(s, r.Title);
    WriteIndexString(s, r.Text);
    WriteInt32(s, r.StoredNumber);
  }
  WriteInt32(s, static_cast<std::int32_t>(r.Children.size()));
  for (const auto& child : r.Children) WriteRecord(s, v, child);
}

// A picture that is present but empty is written as 1 and size 0, and reads back as no picture.
void WritePictureField(MemoryStream& s, const std::optional<Bytes>& picture) {
  if (!picture) {
    WriteUInt8(s, 0);
    return;
  }
  WriteUInt8(s, 1);
  WriteInt32(s, static_cast<std::int32_t>(picture->size()));
  s.Write(*picture);
}

}  // namespace

Bytes WriteCourseIndexMember(const CourseIndexContent& c) {
  // The reader takes exactly two characters after the tag, so any other length would shift all
  // that follows.
  if (c.VersionText.size() != 2) throw LectorioError("Versión de índice inválida.", "the version must be two characters");
  const int v = c.EffectiveVersion();
  MemoryStream s;
  s.WriteText(kCourseIndexTag);
  s.WriteText(c.VersionText);
  WriteUInt8(s, c.Reserved);
  WriteIndexString(s, c.Title);
  WriteIndexString(s, c.SecondText);
  WriteIndexString(s, c.CourseId);
  WriteDateTime(s, c.CourseDate);
  WriteFlag(s, c.LocalUsers);
  WriteFlag(s, c.UsesServer);
  // Written as given; an address without a final slash gains one when read back.
  WriteIndexString(s, c.BaseUrl);
  if (v >= 12) WriteFlag(s, c.ServerTracking);
  WriteInt32(s, static_cast<std::int32_t>(c.Users.size()));
  for (const auto& u : c.Users) {
    WriteIndexString(s, u.UserName);
    WriteIndexString(s, u.Password);
  }
  WriteInt32(s, static_cast<std::int32_t>(c.Records.size()));
  for (const auto& r : c.Records) WriteRecord(s, v, r);
  WritePictureField(s, c.LoginPicture);
  WritePictureField(s, c.CatalogPicture);
  return s.TakeData();
}

void WriteCourseIndexArchive(const std::string& path, const CourseIndexContent& content,
                             const std::string& password) {
  ZipWriter writer(path, password);
  // The member is built before the commit, so an error in building it leaves the commit undone.
  writer.Add(kIndexMemberName, WriteCourseIndexMember(content));
  writer.Commit();
}

}  // namespace lectorio::catalogue
