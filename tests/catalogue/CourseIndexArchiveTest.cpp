// Reading Index.DCD from its archive: the password, the member, damage.
#include <gtest/gtest.h>

#include "base/ZipArchive.h"
#include "catalogue/CourseIndex.h"
#include "support/TestSupport.h"

namespace lectorio::catalogue {
namespace {

// Writes a one-chapter course to a password-protected archive and reads it back by path, then
// gives the reader archives that it must refuse. The bytes of a good archive serve as raw material
// for the damaged and the cut copy. A refused read must still hand back a default course, an empty
// tree and a message.
CourseIndexContent SmallCourse() {
  CourseIndexContent c;
  c.Title = "Archivado";
  CourseIndexRecord chapter;
  chapter.Kind = RecordKinds::Chapter;
  chapter.Title = "Uno";
  c.Records.push_back(chapter);
  return c;
}

TEST(CourseIndexArchive, ReadsTheIndexMemberWithThePassword) {
  test::ScratchDir dir;
  std::string path = (dir / "Index.DCD").string();
  WriteCourseIndexArchive(path, SmallCourse(), "pw");
  NoFileTypeIcons icons;
  CourseIndexResult r = ReadCourseIndex(path, "pw", icons);
  ASSERT_TRUE(r.Ok()) << r.Message << r.Detail;
  EXPECT_EQ(r.Course->Title, "Archivado");
  EXPECT_EQ(r.Tree.TopLevel().size(), 1u);
}

TEST(CourseIndexArchive, FailuresLeaveTheDefaultsAndAMessage) {
  test::ScratchDir dir;
  std::string good = (dir / "good.DCD").string();
  WriteCourseIndexArchive(good, SmallCourse(), "pw");
  {
    ZipWriter w((dir / "nomember.DCD").string(), "pw");
    w.Add("index", WriteCourseIndexMember(SmallCourse()));  // the name must match exactly
    w.Commit();
  }
  Bytes damaged = test::ReadFileBytes(good);
  // XOR with a nonzero value is sure to change each byte it touches. The first 40 bytes and the
  // second half of the file stay as written, so the end record of the ZIP survives.
  for (std::size_t i = 40; i < damaged.size() / 2; ++i) damaged[i] ^= 0x5A;
  test::WriteFileBytes(dir / "damaged.DCD", damaged);
  Bytes truncated = test::ReadFileBytes(good);
  // Half the length drops the end of the file, where a ZIP keeps its directory.
  truncated.resize(truncated.size() / 2);
  test::WriteFileBytes(dir / "truncated.DCD", truncated);

  struct Case {
    std::string file, password;
  };
  // Nothing writes absent.DCD, so the last case is a missing file.
  const Case cases[] = {{"good.DCD", "wrong"},  {"nomember.DCD", "pw"}, {"damaged.DCD", "pw"},
                        {"truncated.DCD", "pw"}, {"absent.DCD", "pw"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " / " + c.password);
    NoFileTypeIcons icons;
    CourseIndexResult r = ReadCourseIndex((dir / c.file).string(), c.password, icons);
    EXPECT_EQ(r.Result, CourseIndexResult::Outcome::Failed);
    EXPECT_FALSE(r.Message.empty());
    // The course is set even on failure, so callers can read it without a null check.
    EXPECT_EQ(r.Course->Title, "Nuevo Curso");
    EXPECT_TRUE(r.Tree.Empty());
    EXPECT_EQ(r.Message.find("pw"), std::string::npos);
    EXPECT_EQ(r.Detail.find("wrong"), std::string::npos) << "the password never shows in a message";
  }
}

}  // namespace
}  // namespace lectorio::catalogue
