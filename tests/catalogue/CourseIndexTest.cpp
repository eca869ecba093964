// The course index: hand-written record streams of each version, the gates,
// the tree the reader builds, and the failures of damaged indexes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "base/Limits.h"
#include "base/StreamPrimitives.h"
#include "base/ZipArchive.h"
#include "catalogue/CourseIndex.h"
#include "support/TestSupport.h"

namespace lectorio::catalogue {
namespace {

using test::HexBytes;
using ::testing::ElementsAre;

// Hex of a length-prefixed text.
std::string Str(const std::string& text) {
  // The prefix comes from WriteString, so the hand-written streams need no counted lengths: "2"
  // gives 01 00 00 00 32.
  MemoryStream s;
  WriteString(s, text);
  return test::ToHex(s.Data());
}

// These 12 bytes, two version characters and one reserved byte make a header of 15 bytes, the
// figure the failure tests below depend on.
const std::string kTag = "56 4f 52 4e 5f 43 6f 75 72 63 65 5f";  // VORN_Cource_

// Reads the member's bytes directly, with no archive around them. NoFileTypeIcons leaves an
// external resource with its record kind as NodeKind, as Web:16 shows below.
CourseIndexResult ReadBytes(const Bytes& member) {
  NoFileTypeIcons icons;
  return ReadCourseIndexMember(member, icons);
}

// Node captions and kinds as "caption:kind[children]" for compact checks.
std::string Shape(const std::vector<std::unique_ptr<CatalogueNode>>& nodes) {
  // Siblings are parted by one space and children follow their parent in brackets, by recursion. A
  // chapter A with two lessons gives "A:9[one:10 two:10]".
  std::string out;
  for (const auto& n : nodes) {
    if (!out.empty()) out += ' ';
    out += n->Caption + ":" + std::to_string(n->NodeKind);
    if (!n->Children().empty()) out += "[" + Shape(n->Children()) + "]";
  }
  return out;
}

// The version bytes "XX" are no number and read as 10, so the stream has to leave out what later
// versions store: the tracking byte, the chapter's module id, the lesson id and the lesson's two
// extra texts. As the bytes do not come from the writer, a mistake shared by reader and writer
// would show here.
TEST(CourseIndexBytes, NonNumericVersionReadsAsTen) {
  Bytes member = HexBytes(kTag + " 58 58 00" +                     // "XX", reserved
                          "01 00 00 00 54  00 00 00 00" +           // title "T", second text ""
                          "02 00 00 00 43 31" +                     // course id "C1"
                          "00 00 00 00 00 00 f0 3f  00 01" +        // date 1.0, local no, server yes
                          "04 00 00 00 68 74 74 70" +               // base "http"; no tracking byte
                          "01 00 00 00  03 00 00 00 61 6e 61  02 00 00 00 70 77" +  // ana / pw
                          "01 00 00 00" +                           // one record
                          "09 03 00 00 00 43 61 70  01 00 00 00" +  // chapter "Cap", no module id
                          "0a 02 00 00 00 4c 31  02 00 00 00 4c 31  00 00 00 00" +  // lesson
                          "00  01 00 00 00 00" +                    // no login picture; catalogue size 0
                          "ff ff");                                 // ignored
  CourseIndexResult r = ReadBytes(member);
  ASSERT_TRUE(r.Ok()) << r.Message << " " << r.Detail;
  EXPECT_EQ(r.Version, 10);
  const TCurso& c = *r.Course;
  EXPECT_EQ(c.Title, "T");
  EXPECT_EQ(c.SecondText, "");
  EXPECT_EQ(c.CourseId, "C1");
  // An exact comparison works because 1.0 has an exact double form, the little-endian bytes 00 00
  // 00 00 00 00 f0 3f in the stream.
  EXPECT_EQ(c.CourseDate, 1.0);
  EXPECT_FALSE(c.LocalUsers);
  EXPECT_TRUE(c.UsesServer);
  EXPECT_FALSE(c.ServerTracking);
  EXPECT_EQ(c.BaseUrl, "http/");
  ASSERT_EQ(c.UserCount(), 1);
  EXPECT_EQ(c.User(0)->UserName, "ana");
  EXPECT_EQ(c.User(0)->Password, "pw");
  // An index outside the list, above or below, gives null instead of throwing.
  EXPECT_EQ(c.User(1), nullptr);
  EXPECT_EQ(c.User(-1), nullptr);
  // The two pictures are empty for different reasons: the login picture has a zero presence byte,
  // while the catalogue picture is marked present with size 0.
  EXPECT_TRUE(c.LoginPicture.Empty());
  EXPECT_TRUE(c.CatalogPicture.Empty());
  EXPECT_EQ(Shape(r.Tree.TopLevel()), "Cap:9[L1:10]");
  auto* chapter = r.Tree.TopLevel()[0]->ObjectAs<TCapitulo>();
  ASSERT_NE(chapter, nullptr);
  EXPECT_EQ(chapter->ModuleId, "C1") << "up to version 10 the chapter's module is the course id";
  auto* lesson = r.Tree.TopLevel()[0]->Children()[0]->ObjectAs<TLeccion>();
  ASSERT_NE(lesson, nullptr);
  EXPECT_EQ(lesson->ModuleId, "C1");
  EXPECT_EQ(lesson->LessonId, "");
  EXPECT_EQ(lesson->FileName, "L1");
}

// The record count of three covers the top level only. Cap1 has its own count of two, for the
// lesson and the material nested after it, and each of the other records ends with a child count
// of zero.
TEST(CourseIndexBytes, VersionFourteenReadsEveryGatedField) {
  Bytes member = HexBytes(kTag + " 31 34 07" + Str("Curso") + Str("2") + Str("ID") +
                          "00 00 00 00 00 00 00 00  01 00" + Str("http://h/c/") +
                          "01" +                                   // tracking
                          "00 00 00 00" +                          // no users
                          "03 00 00 00" +                          // three records
                          "09" + Str("M1") + Str("Cap1") + "02 00 00 00" +
                          "  0b" + Str("LID") + Str("Lec") + Str("C:\\x\\Lec.zip") + Str("e1") + Str("e2") +
                          "     00 00 00 00" +
                          "  01" + Str("e1") + Str("e2") + Str("Mat") + Str("guia.pdf") + "05 00 00 00 00" +
                          "10" + Str("") + Str("") + Str("Web") + Str("http://x/") + "01 00 00 00 00" +
                          "04" + Str("Quiz") + Str("a\r\nb\rc\n") + "2a 00 00 00 00 00 00 00" +
                          "00 00");
  CourseIndexResult r = ReadBytes(member);
  ASSERT_TRUE(r.Ok()) << r.Message << " " << r.Detail;
  EXPECT_EQ(r.Version, 14);
  EXPECT_TRUE(r.Course->ServerTracking);
  EXPECT_TRUE(r.Course->LocalUsers);
  EXPECT_EQ(r.Course->BaseUrl, "http://h/c/") << "one ending in / is kept unchanged";
  // The literal is split after \xE1 because the c that follows is a hex digit and would be taken
  // into the escape. The stored title "Mat" does not appear: a material node gets this fixed
  // caption.
  EXPECT_EQ(Shape(r.Tree.TopLevel()), "Cap1:9[Lec:11 Material did\xE1" "ctico:1] Web:16 Quiz:4");
  const auto& chapter = *r.Tree.TopLevel()[0];
  EXPECT_EQ(chapter.ObjectAs<TCapitulo>()->ModuleId, "M1");
  auto* lesson = chapter.Children()[0]->ObjectAs<TLeccion>();
  EXPECT_EQ(lesson->LessonId, "LID");
  EXPECT_EQ(lesson->FileName, "C:\\x\\Lec.zip");
  EXPECT_EQ(lesson->ModuleId, "M1");
  EXPECT_EQ(lesson->ResumeScene, 0);
  auto* materials = chapter.Children()[1]->ObjectAs<TMateriales>();
  EXPECT_THAT(materials->Files, ElementsAre("guia.pdf"));
  EXPECT_EQ(materials->ModuleId, "M1");
  auto* web = r.Tree.TopLevel()[1]->ObjectAs<TRecursoExterno>();
  EXPECT_EQ(web->OpenAsGiven, 1);
  EXPECT_EQ(web->ModuleId, "M1") << "the current chapter is the last one read anywhere";
  auto* quiz = r.Tree.TopLevel()[2]->ObjectAs<TCuestionario>();
  // CR LF, a lone CR and a lone LF each end a line, and the break at the very end adds no empty
  // fourth line.
  EXPECT_THAT(quiz->Contents, ElementsAre("a", "b", "c"));
  EXPECT_EQ(quiz->StoredNumber, 42);
  // With no file-type icon in play, the three picture indexes of every node equal its NodeKind, at
  // the top level and below it.
  for (auto* n : r.Tree.AllNodes()) {
    EXPECT_EQ(n->ImageIndex, n->NodeKind);
    EXPECT_EQ(n->SelectedIndex, n->NodeKind);
    EXPECT_EQ(n->StateIndex, n->NodeKind);
  }
}

// Builds indexes with our writer for the gate and tree cases.
CourseIndexRecord Chapter(std::string module, std::string title, std::vector<CourseIndexRecord> children = {}) {
  // The module id is set whatever the version, so a test can see whether the reader takes it up or
  // falls back to the course id.
  CourseIndexRecord r;
  r.Kind = RecordKinds::Chapter;
  r.ModuleId = std::move(module);
  r.Title = std::move(title);
  r.Children = std::move(children);
  return r;
}
CourseIndexRecord Lesson(std::string title, std::string lessonId = "", std::uint8_t kind = 10) {
  CourseIndexRecord r;
  r.Kind = kind;
  r.Title = std::move(title);
  r.LessonId = std::move(lessonId);
  // Built from r.Title because the title parameter has already been moved from. "Lec" gives
  // "Lec.LEC".
  r.FileName = r.Title + ".LEC";
  r.ExtraText1 = "x1";
  r.ExtraText2 = "x2";
  return r;
}
CourseIndexRecord Material(std::string file, std::vector<CourseIndexRecord> children = {}) {
  CourseIndexRecord r;
  r.Kind = RecordKinds::Material;
  // This title must not turn up in a tree, since material nodes show their fixed caption.
  r.Title = "ignored";
  r.FileName = std::move(file);
  r.Children = std::move(children);
  return r;
}
CourseIndexRecord Unknown(std::uint8_t kind, std::vector<CourseIndexRecord> children = {}) {
  CourseIndexRecord r;
  // Only the kind and the children matter here: the reader makes no node for such a record but
  // still has to read through to what is nested in it.
  r.Kind = kind;
  r.Children = std::move(children);
  return r;
}

CourseIndexContent Content(std::string version, std::vector<CourseIndexRecord> records) {
  // The values are chosen to differ from what the reader falls back to. Tracking is on, so a false
  // after reading means the version has no such field, and "CID" as a chapter's module means its
  // own id was not stored.
  CourseIndexContent c;
  c.VersionText = std::move(version);
  c.Title = "Curso";
  c.CourseId = "CID";
  c.ServerTracking = true;
  c.BaseUrl = "srv";
  c.Records = std::move(records);
  return c;
}

TEST(CourseIndexVersions, GatesOfEachVersion) {
  struct Case {
    std::string version;
    int readAs;
    std::string chapterModule;
    bool tracking;
    std::string lessonId;
  };
  // The table shows where each field begins: the chapter's module id at 11, tracking at 12, the
  // lesson id at 13. Version 20 reads like 14, so a higher number is not refused.
  const Case cases[] = {
      {"ab", 10, "CID", false, ""},  {"10", 10, "CID", false, ""}, {"11", 11, "M", false, ""},
      {"12", 12, "M", true, ""},     {"13", 13, "M", true, "L"},   {"14", 14, "M", true, "L"},
      {"20", 20, "M", true, "L"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    // Every version is given the same "M", "L" and tracking, so any difference in the result comes
    // from the version alone.
    CourseIndexContent content = Content(c.version, {Chapter("M", "Cap", {Lesson("Lec", "L")})});
    CourseIndexResult r = ReadBytes(WriteCourseIndexMember(content));
    ASSERT_TRUE(r.Ok()) << r.Message << " " << r.Detail;
    EXPECT_EQ(r.Version, c.readAs);
    EXPECT_EQ(r.Course->ServerTracking, c.tracking);
    const auto& chapter = *r.Tree.TopLevel().at(0);
    EXPECT_EQ(chapter.ObjectAs<TCapitulo>()->ModuleId, c.chapterModule);
    auto* lesson = chapter.Children().at(0)->ObjectAs<TLeccion>();
    EXPECT_EQ(lesson->LessonId, c.lessonId);
    // The lesson takes its module from the chapter it follows, so for version 10 it too ends up
    // with the course id.
    EXPECT_EQ(lesson->ModuleId, c.chapterModule);
    EXPECT_EQ(lesson->Title, "Lec");
    EXPECT_EQ(lesson->FileName, "Lec.LEC");
  }
}

TEST(CourseIndexVersions, BaseAddressAlwaysEndsWithSlash) {
  // A slash is added only where the address does not already end in one, so "/" stays "/" and the
  // empty address becomes "/".
  const std::map<std::string, std::string> cases = {
      {"", "/"}, {"/", "/"}, {"http://s/app", "http://s/app/"}, {"http://s/app/", "http://s/app/"}};
  for (const auto& [stored, read] : cases) {
    CourseIndexContent content = Content("14", {});
    content.BaseUrl = stored;
    CourseIndexResult r = ReadBytes(WriteCourseIndexMember(content));
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.Course->BaseUrl, read) << stored;
  }
}

TEST(CourseIndexTree, MaterialRunsMergeIntoOneNode) {
  // A material record merges into the last node added when that node is a
  // material node; the children of a merged record go to the top level.
  CourseIndexContent content = Content(
      "14", {Chapter("M", "A", {Material("1.pdf", {Lesson("under-first")}), Material("2.doc"),
                                Material("3.xls", {Lesson("hoisted")})}),
             Chapter("N", "B", {Material("4.pdf")}), Material("5.pdf"), Chapter("P", "C"), Material("6.pdf"),
             Material("7.pdf"), Material("8.pdf")});
  CourseIndexResult r = ReadBytes(WriteCourseIndexMember(content));
  ASSERT_TRUE(r.Ok()) << r.Message;
  const std::string mat = "Material did\xE1" "ctico";
  // 1.pdf opens a node under A. Its lesson is then the last node added, so 2.doc opens a second
  // node, which 3.xls joins. The lesson under 3.xls has no node of its own record to hang from and
  // goes to the top level, which puts B at index 2 and the last material node at index 4.
  EXPECT_EQ(Shape(r.Tree.TopLevel()),
            "A:9[" + mat + ":1[under-first:10] " + mat + ":1] hoisted:10 B:9[" + mat + ":1] C:9 " + mat + ":1");
  auto files = [&](const CatalogueNode& n) { return n.ObjectAs<TMateriales>()->Files; };
  const auto& a = *r.Tree.TopLevel()[0];
  EXPECT_THAT(files(*a.Children()[0]), ElementsAre("1.pdf")) << "its child lesson broke the run";
  EXPECT_THAT(files(*a.Children()[1]), ElementsAre("2.doc", "3.xls"));
  // the material under B was the last node added when 5.pdf came
  EXPECT_THAT(files(*r.Tree.TopLevel()[2]->Children()[0]), ElementsAre("4.pdf", "5.pdf"));
  EXPECT_EQ(r.Tree.TopLevel()[2]->Children()[0]->ObjectAs<TMateriales>()->ModuleId, "N");
  // 6.pdf opens a new node because chapter C was the last one added, and the next two join it.
  EXPECT_THAT(files(*r.Tree.TopLevel()[4]), ElementsAre("6.pdf", "7.pdf", "8.pdf"));
  // These materials are not nested in C, yet they get its module, since the current chapter
  // outlasts its own subtree.
  EXPECT_EQ(r.Tree.TopLevel()[4]->ObjectAs<TMateriales>()->ModuleId, "P");
}

TEST(CourseIndexTree, UnknownKindsHoistTheirChildrenToTheTopLevel) {
  CourseIndexContent content =
      Content("14", {Chapter("M", "A", {Unknown(3, {Lesson("x"), Unknown(200, {Lesson("y")})}), Lesson("z")})});
  CourseIndexResult r = ReadBytes(WriteCourseIndexMember(content));
  ASSERT_TRUE(r.Ok()) << r.Message;
  // Kinds 3 and 200 make no node. Their lessons x and y go to the top level after A, even y, which
  // sat two unknown records deep, while z, a direct child of A, stays in place.
  EXPECT_EQ(Shape(r.Tree.TopLevel()), "A:9[z:10] x:10 y:10");
}

// With no chapter read yet there is no current module, and at version 14 the lesson does not fall
// back to the course id "CID".
TEST(CourseIndexTree, LessonBeforeAnyChapterHasNoModule) {
  CourseIndexContent content = Content("14", {Lesson("first", "L1", 13), Chapter("M", "A")});
  CourseIndexResult r = ReadBytes(WriteCourseIndexMember(content));
  ASSERT_TRUE(r.Ok());
  EXPECT_EQ(r.Tree.TopLevel()[0]->ObjectAs<TLeccion>()->ModuleId, "");
  EXPECT_EQ(r.Tree.TopLevel()[0]->NodeKind, 13) << "the kind byte picks the lesson picture";
}

TEST(CourseIndexTree, ExternalResourcesAskForTheirFileTypeIcon) {
  struct RecordingIcons : FileTypeIconSource {
    std::vector<std::pair<std::string, int>> asked;
    int IconForExtension(const std::string& ext, int fallback) override {
      asked.emplace_back(ext, fallback);
      // Only the upper-case ".PDF" gets 19, so a node of kind 19 from "guia.pdf" shows that the
      // extension was upper-cased before the question.
      return ext == ".PDF" ? 19 : fallback;
    }
  } icons;
  auto external = [](std::uint8_t kind, std::string file) {
    CourseIndexRecord r;
    r.Kind = kind;
    // The title has to be copied before the next line moves the string away.
    r.Title = file;
    r.FileName = std::move(file);
    return r;
  };
  CourseIndexContent content = Content("14", {external(15, "guia.pdf"), external(16, "dir.v2\\LEEME"),
                                              external(17, "Hoja.Xls"), external(15, "otra.Pdf")});
  CourseIndexResult r = ReadCourseIndexMember(WriteCourseIndexMember(content), icons);
  ASSERT_TRUE(r.Ok());
  // The source is asked once per record, in order, with the record's kind as fallback, and a
  // second PDF asks again. In "dir.v2\LEEME" the dot belongs to the folder, so the extension is
  // empty.
  EXPECT_EQ(icons.asked, (std::vector<std::pair<std::string, int>>{{".PDF", 15}, {"", 16}, {".XLS", 17}, {".PDF", 15}}));
  EXPECT_EQ(Shape(r.Tree.TopLevel()), "guia.pdf:19 dir.v2\\LEEME:16 Hoja.Xls:17 otra.Pdf:19");
}

TEST(CourseIndexPrimitives, IndexStringLengthsOfZeroOrLessAreEmpty) {
  // The lengths are little-endian signed numbers: -1, 0, the lowest 32-bit value and 3. After each
  // of the first three the reader must stand right at the next length, or "abc" would not come
  // out.
  MemoryStream s(HexBytes("ff ff ff ff  00 00 00 00  00 00 00 80  03 00 00 00 61 62 63"));
  EXPECT_EQ(ReadIndexString(s), "");
  EXPECT_EQ(s.Position(), 4u) << "only the length is consumed";
  EXPECT_EQ(ReadIndexString(s), "");
  EXPECT_EQ(ReadIndexString(s), "");
  EXPECT_EQ(ReadIndexString(s), "abc");
  std::string big(20000, 'k');  // no 16384 limit here
  MemoryStream b;
  WriteIndexString(b, big);
  // Writing leaves the position at the end, so the stream must go back to the start before
  // reading.
  b.Rewind();
  EXPECT_EQ(ReadIndexString(b), big);
}

TEST(CourseIndexPrimitives, QuestionnaireLinesSplitLikeAStringList) {
  // An empty text has no lines at all, whereas a single break makes one empty line. CR LF counts
  // as one break, but LF CR as two, which leaves an empty line between a and b.
  EXPECT_THAT(SplitLines(""), ElementsAre());
  EXPECT_THAT(SplitLines("a"), ElementsAre("a"));
  EXPECT_THAT(SplitLines("a\r\n"), ElementsAre("a"));
  EXPECT_THAT(SplitLines("a\r\n\r\nb"), ElementsAre("a", "", "b"));
  EXPECT_THAT(SplitLines("\n"), ElementsAre(""));
  EXPECT_THAT(SplitLines("a\n\rb"), ElementsAre("a", "", "b"));
}

TEST(CourseIndexPictures, PresentByteWithSizeZeroReadsNothingMore) {
  CourseIndexContent content = Content("14", {});
  // An empty byte list is a picture that is present with size 0; nullopt is no picture at all. The
  // six closing bytes are therefore 01, a four-byte zero size, and 00 for the absent one.
  content.LoginPicture = Bytes{};
  content.CatalogPicture = std::nullopt;
  Bytes member = WriteCourseIndexMember(content);
  EXPECT_EQ(test::ToHex(Bytes(member.end() - 6, member.end())), "01 00 00 00 00 00");
  CourseIndexResult r = ReadBytes(member);
  ASSERT_TRUE(r.Ok()) << r.Message << r.Detail;
  EXPECT_TRUE(r.Course->LoginPicture.Empty());
}

TEST(CourseIndexPictures, JpegPicturesAreDecoded) {
  // JPEG loses detail, so only format and size are compared, not pixels. Unequal sides, 40 by 30,
  // would reveal swapped dimensions.
  Bytes jpeg = EncodeJpeg(RgbaImage::Filled(40, 30, 10, 200, 30), 90);
  CourseIndexContent content = Content("14", {});
  content.LoginPicture = jpeg;
  content.CatalogPicture = jpeg;
  CourseIndexResult r = ReadBytes(WriteCourseIndexMember(content));
  ASSERT_TRUE(r.Ok()) << r.Message << r.Detail;
  EXPECT_EQ(r.Course->CatalogPicture.Format(), PictureFormat::Jpeg);
  EXPECT_EQ(r.Course->CatalogPicture.Width(), 40);
  EXPECT_EQ(r.Course->LoginPicture.Height(), 30);
}

TEST(CourseIndexFailures, WrongTagOrShortMemberIsAnInvalidFile) {
  // The second member has the right tag but ends before the second version character. The third
  // has the full 15 bytes with one wrong letter in the tag, and the last is long enough but holds
  // no tag. These give InvalidFile, not the Failed that damage after the header gives.
  const std::vector<Bytes> members = {
      {},
      HexBytes(kTag + " 31"),                       // 13 bytes
      HexBytes("56 4f 52 4e 5f 43 6f 75 72 63 65 58 31 34 00"),  // VORN_CourceX
      Bytes(64, 0),
  };
  for (const auto& m : members) {
    CourseIndexResult r = ReadBytes(m);
    EXPECT_EQ(r.Result, CourseIndexResult::Outcome::InvalidFile) << test::ToHex(m);
    EXPECT_EQ(r.Message, "Archivo inválido");
    EXPECT_EQ(r.Course->Title, "Nuevo Curso");
    EXPECT_TRUE(r.Tree.Empty());
  }
}

TEST(CourseIndexFailures, DamagePartWayKeepsWhatWasRead) {
  CourseIndexContent content =
      Content("14", {Chapter("M", "A", {Lesson("one"), Lesson("two")}), Chapter("N", "B", {Lesson("three")})});
  // The cuts start at 15 because anything shorter lacks a whole header and is an invalid file
  // instead. The last two bytes are the flags of the absent pictures, and the loop's longest cut
  // loses both and one byte more, so the child count before them is incomplete.
  Bytes whole = WriteCourseIndexMember(content);
  // Cut inside the second chapter's title and in several other places: never a
  // crash, always a failure with the nodes read before it.
  for (std::size_t cut = 15; cut < whole.size() - 2; ++cut) {
    Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    CourseIndexResult r = ReadBytes(part);
    ASSERT_EQ(r.Result, CourseIndexResult::Outcome::Failed) << "cut at " << cut;
    EXPECT_FALSE(r.Message.empty());
  }
  // the title "B" of the second chapter lies just after the first chapter's subtree
  std::string firstPart = "A:9[one:10 two:10]";
  // The lesson "three" takes 43 bytes and the picture flags 2, so dropping 40 leaves its first 5:
  // the kind byte and the length of its empty lesson id. The read breaks off at its title.
  Bytes part(whole.begin(), whole.end() - 40);
  CourseIndexResult r = ReadBytes(part);
  EXPECT_EQ(r.Result, CourseIndexResult::Outcome::Failed);
  EXPECT_EQ(r.Course->Title, "Curso");
  // Only the start of the shape is compared, because the second chapter lies before the cut and
  // may follow.
  EXPECT_EQ(Shape(r.Tree.TopLevel()).substr(0, firstPart.size()), firstPart);
}

TEST(CourseIndexFailures, LengthsPastTheEndAndBadPictures) {
  {
    // The length bytes ff ff ff 7f stand for 2147483647, with a single byte after them.
    Bytes m = HexBytes(kTag + " 31 34 00 ff ff ff 7f 41");  // title of 2 GB
    CourseIndexResult r = ReadBytes(m);
    EXPECT_EQ(r.Result, CourseIndexResult::Outcome::Failed);
    EXPECT_EQ(r.Message, ReadPastEndError::kMessage);
  }
  {
    CourseIndexContent content = Content("14", {Chapter("M", "A")});
    // Start marker, JFIF header and end marker with no image data between: it looks like a JPEG
    // but cannot be decoded.
    content.CatalogPicture = HexBytes("ff d8 ff e0 00 10 4a 46 49 46 00 01 01 00 00 01 00 01 00 00 ff d9");
    CourseIndexResult r = ReadBytes(WriteCourseIndexMember(content));
    EXPECT_EQ(r.Result, CourseIndexResult::Outcome::Failed);
    EXPECT_EQ(r.Message, PictureError::kMessage);
    EXPECT_EQ(Shape(r.Tree.TopLevel()), "A:9") << "the tree read before the picture stays";
  }
  {
    CourseIndexContent content = Content("14", {});
    // A well-formed picture in another format, so the refusal is about the format and not about
    // damage.
    content.LoginPicture = EncodeBmp(RgbaImage::Filled(2, 2, 1, 2, 3));
    CourseIndexResult r = ReadBytes(WriteCourseIndexMember(content));
    EXPECT_EQ(r.Result, CourseIndexResult::Outcome::Failed) << "the index holds only JPEG pictures";
  }
}

// A member whose tree is one chain of `depth` chapters, each the only child of
// the one before, built by hand: the writer nests as deep as the tree does.
Bytes ChapterChain(int depth) {
  Bytes whole = WriteCourseIndexMember(Content("14", {}));
  // The empty course ends with its record count (0) and two absent pictures.
  Bytes member(whole.begin(), whole.end() - 6);
  const Bytes one = HexBytes("01 00 00 00");
  // Replaces the stripped record count: one top-level chapter, with the rest of the chain inside
  // it.
  member.insert(member.end(), one.begin(), one.end());
  const Bytes chapter = HexBytes("09 00 00 00 00 00 00 00 00 01 00 00 00");  // no module id, no title, one child
  for (int i = 0; i < depth; ++i) member.insert(member.end(), chapter.begin(), chapter.end());
  // Each chapter takes 13 bytes and ends with a child count of one. The last of them loses that
  // count here, and the tail puts a zero in its place. The depth must be at least 1, or this would
  // cut off the record count instead.
  member.resize(member.size() - 4);
  const Bytes tail = HexBytes("00 00 00 00  00 00");  // the last has no child; no pictures
  member.insert(member.end(), tail.begin(), tail.end());
  return member;
}

TEST(CourseIndexFailures, TreeNestingIsBounded) {
  {
    // The limit itself is still accepted; the first refused depth is one more.
    CourseIndexResult r = ReadBytes(ChapterChain(kMaxCatalogueDepth));
    ASSERT_TRUE(r.Ok()) << r.Detail;
    int depth = 0;
    // Each chapter has one child, so following the first node of each level counts the whole
    // chain.
    for (const auto* level = &r.Tree.TopLevel(); !level->empty(); level = &level->front()->Children()) ++depth;
    EXPECT_EQ(depth, kMaxCatalogueDepth);
  }
  // One level more, and a chain deep enough to exhaust the stack of a
  // reader that recursed without a bound: refused as damaged data.
  for (int depth : {kMaxCatalogueDepth + 1, 200000}) {
    CourseIndexResult r = ReadBytes(ChapterChain(depth));
    EXPECT_EQ(r.Result, CourseIndexResult::Outcome::Failed) << depth;
    // Excess depth shares its message with a read past the end, so only the detail tells the two
    // apart. That text has the limit as a literal, while the chain lengths come from
    // kMaxCatalogueDepth, so a changed limit needs both looked at.
    EXPECT_EQ(r.Message, ReadPastEndError::kMessage) << depth;
    EXPECT_THAT(r.Detail, ::testing::HasSubstr("nested deeper than 256 levels")) << depth;
  }
}

TEST(CourseIndexFailures, EmptyCourseOpensWithTheStoredTitle) {
  CourseIndexContent content = Content("14", {});
  CourseIndexResult r = ReadBytes(WriteCourseIndexMember(content));
  ASSERT_TRUE(r.Ok());
  // No records is a valid course and not a failure. The title is the stored one, not the "Nuevo
  // Curso" that a course keeps when its index is refused.
  EXPECT_EQ(r.Course->Title, "Curso");
  EXPECT_TRUE(r.Tree.Empty());
}

}  // namespace
}  // namespace lectorio::catalogue
