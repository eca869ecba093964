// What the course server's tables do to the catalogue tree: lesson states
// and resume scenes, chapter questionnaires matched by caption key or by
// title, and the walk over the chapters that adds nodes as it goes.
#include <gtest/gtest.h>

#include "base/Text1252.h"
#include "catalogue/ServerCatalogue.h"

namespace lectorio::catalogue {
namespace {

// Builds small catalogue trees and in-memory server tables by hand, runs the catalogue's update
// functions over them and checks the nodes that result. Helpers add chapters and lessons to a tree
// and turn rows of text into a table; one more reads the questionnaires back out as short strings.
// Each test finishes its tree before it hands over the table, since the functions under test
// change the tree in place. Accented literals are converted to Windows-1252 first, the encoding in
// which captions, titles and table texts are compared.
std::string W(const char* utf8) { return Utf8ToWin1252(utf8); }

// An omitted title falls back to the caption. Tests hold on to the returned reference while they
// add further nodes, so a node must keep its address as the tree grows.
CatalogueNode& AddChapter(CatalogueTree& tree, const std::string& caption, const std::string& module,
                          const std::string& title = "") {
  auto chapter = std::make_unique<TCapitulo>();
  chapter->ModuleId = module;
  chapter->Title = title.empty() ? caption : title;
  return tree.Add(nullptr, caption, NodeKinds::Chapter, std::move(chapter));
}

// The lesson id doubles as the caption, so lessons of different modules may show the same caption
// under one chapter.
CatalogueNode& AddLesson(CatalogueTree& tree, CatalogueNode& chapter, const std::string& module,
                         const std::string& lessonId, std::int32_t resume = 0) {
  auto lesson = std::make_unique<TLeccion>();
  lesson->ModuleId = module;
  lesson->LessonId = lessonId;
  lesson->ResumeScene = resume;
  return tree.Add(&chapter, lessonId, NodeKinds::Lesson, std::move(lesson));
}

// A table of text fields (and integer fields where named) with records.
MemTable Table(const std::vector<std::pair<std::string, FieldType>>& fields,
               const std::vector<std::vector<std::string>>& rows) {
  MemTable t;
  for (const auto& [name, type] : fields) t.AddField(name, type, type == FieldType::String ? 100 : 0);
  t.CreateTable();
  for (const auto& row : rows) {
    t.Append();
    // A row may be shorter than the field list; the fields left over are not set. Text for an
    // integer field must be a number, because std::stoi throws otherwise.
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (t.Field(static_cast<int>(i)).type == FieldType::Integer) t.SetInteger(static_cast<int>(i), std::stoi(row[i]));
      else t.SetString(static_cast<int>(i), row[i]);
    }
    t.Post();
  }
  return t;
}

MemTable LessonStates(const std::vector<std::vector<std::string>>& rows) {
  return Table({{"MODULO_UUID", FieldType::String},
                {"ESTADO", FieldType::String},
                {"ESCENA", FieldType::Integer},
                {"LESSON_UUID", FieldType::String},
                {"ARCHIVO", FieldType::String}},
               rows);
}

MemTable ChapterQuestionnaires(const std::vector<std::vector<std::string>>& rows) {
  return Table({{"EVALUACION_UUID", FieldType::String},
                {"MODULO_UUID", FieldType::String},
                {"CAPITULO", FieldType::String},
                {"CANTIDAD", FieldType::Integer}},
               rows);
}

// Gives one string per questionnaire in tree order, such as "Uno>EV1/m1/4": chapter caption,
// evaluation, module, quota. Kind, caption and position under the parent are checked on the way.
std::vector<std::string> QuestionnaireNodes(const CatalogueTree& tree) {
  std::vector<std::string> out;
  for (CatalogueNode* node : tree.AllNodes()) {
    auto* q = node->ObjectAs<TCuestionarioEvaluativo>();
    if (!q) continue;
    EXPECT_EQ(node->NodeKind, NodeKinds::EvaluativeQuestionnaire);
    EXPECT_EQ(node->Caption, kQuestionnaireCaption);
    EXPECT_EQ(node->Parent()->Children().back().get(), node) << "added as the chapter's last child";
    out.push_back(node->Parent()->Caption + ">" + q->EvaluationId + "/" + q->ModuleId + "/" +
                  std::to_string(q->QuestionQuota));
  }
  return out;
}

TEST(CaptionKeys, TwoSpellingsOfAChapterShareTheirKey) {
  struct Case {
    const char* caption;
    const char* key;
  };
  // The key starts after the first dash, skips one character, loses trailing blanks and is put in
  // capitals. The skipped character need not be a space: "1 -Introducción" loses its I, and
  // "a-b-c" skips the b and keeps "-C". Without a dash the first character is the one skipped, so
  // "XIntroducción" loses its X.
  for (const Case& c : {Case{"1 - Introducción", "INTRODUCCIÓN"}, Case{"Capítulo 1 - INTRODUCCIÓN ", "INTRODUCCIÓN"},
                        Case{"1 -Introducción", "NTRODUCCIÓN"}, Case{"XIntroducción", "INTRODUCCIÓN"},
                        Case{"2 - Año\t", "AÑO"}, Case{"", ""}, Case{"-", ""}, Case{"a-b-c", "-C"}}) {
    EXPECT_EQ(CaptionKey(W(c.caption)), W(c.key)) << c.caption;
  }
}

TEST(LessonStates, EachLessonShowsItsStateAndResumesWhereItWasLeft) {
  CatalogueTree tree;
  CatalogueNode& chapter = AddChapter(tree, "1 - Uno", "M1");
  CatalogueNode& started = AddLesson(tree, chapter, "M1", "L-started", 9);
  CatalogueNode& finished = AddLesson(tree, chapter, "M1", "L-finished", 5);
  CatalogueNode& unknown = AddLesson(tree, chapter, "M1", "L-missing", 3);
  CatalogueNode& odd = AddLesson(tree, chapter, "M1", "L-odd", 2);
  CatalogueNode& otherModule = AddLesson(tree, chapter, "M2", "L-started", 1);
  // Rows match on module and lesson id together, in any letter case: "m1" with "l-STARTED" finds
  // the lesson of M1, while the one with the same id in M2 stays unmatched.
  MemTable states = LessonStates({{"m1", "E", "4", "l-STARTED", "a.lec"},
                                  {"M1", "F", "7", "L-finished", "b.lec"},
                                  {"M1", "X", "6", "L-odd", "c.lec"}});
  ApplyLessonStates(tree, states);
  struct Case {
    CatalogueNode* node;
    int kind;
    int resume;
  };
  // E gives kind 12 and takes the table's scene, 9 becoming 4. F gives 13 and goes back to scene
  // 0, whatever the row's 7 says. A missing row or an unknown letter gives 11 and keeps the scene
  // the lesson had.
  for (const Case& c : {Case{&started, 12, 4}, Case{&finished, 13, 0}, Case{&unknown, 11, 3}, Case{&odd, 11, 2},
                        Case{&otherModule, 11, 1}}) {
    EXPECT_EQ(c.node->NodeKind, c.kind) << c.node->Caption;
    EXPECT_EQ(c.node->ImageIndex, c.kind);
    EXPECT_EQ(c.node->SelectedIndex, c.kind);
    EXPECT_EQ(c.node->StateIndex, c.kind);
    EXPECT_EQ(c.node->ObjectAs<TLeccion>()->ResumeScene, c.resume) << c.node->Caption;
  }
  EXPECT_EQ(chapter.NodeKind, NodeKinds::Chapter);

  // a table without the named fields (a malformed answer) leaves every
  // lesson not started, without failing
  MemTable bare = Table({{"X", FieldType::String}}, {{"E"}});
  // The first pass left this lesson at 12, so the check also shows that an old state does not
  // survive a new table.
  ApplyLessonStates(tree, bare);
  EXPECT_EQ(started.NodeKind, NodeKinds::LessonNotStarted);
}

TEST(LoginQuestionnaires, ChaptersMatchByModuleAndCaptionKeyAndTheLastIsNotSkipped) {
  CatalogueTree tree;
  CatalogueNode& one = AddChapter(tree, W("1 - Introducción"), "M1");
  AddLesson(tree, one, "M1", "L1");
  CatalogueNode& two = AddChapter(tree, W("2 - Práctica"), "M2");
  AddChapter(tree, W("3 - Sin módulo"), "");
  CatalogueNode& four = AddChapter(tree, W("4 - Repaso"), "M4");
  // The row with the wrong module comes first on purpose: a matching caption is not enough, and
  // the search must go on to the next row.
  MemTable table = ChapterQuestionnaires({
      {"EV-wrong-module", "M9", W("Capítulo 1 - INTRODUCCIÓN "), "2"},
      {"EV1", "M1", W("Capítulo 1 - INTRODUCCIÓN "), "3"},
      {"EV1b", "M1", W("1 - Introducción"), "9"},  // a second match is not used
      {"EV2", "M2", W("Tema 2 - PRÁCTICA"), "1"},
      {"EV3", "", W("3 - Sin módulo"), "1"},  // a chapter without a module gets nothing
      {"EV4", "M4", W("4 - repaso"), "5"},
  });
  const std::vector<CatalogueNode*> added = AddLoginQuestionnaires(tree, table);
  // An assertion that stops the test, because the lines below index three entries.
  ASSERT_EQ(added.size(), 3u);
  EXPECT_EQ(added[0]->Parent(), &one);
  EXPECT_EQ(added[1]->Parent(), &two);
  EXPECT_EQ(added[2]->Parent(), &four);
  EXPECT_EQ(QuestionnaireNodes(tree),
            (std::vector<std::string>{W("1 - Introducción") + ">EV1/M1/3", W("2 - Práctica") + ">EV2/M2/1",
                                      W("4 - Repaso") + ">EV4/M4/5"}));
  // a table too narrow to read adds nothing
  MemTable narrow = Table({{"A", FieldType::String}}, {{"EV"}});
  EXPECT_TRUE(AddLoginQuestionnaires(tree, narrow).empty());
}

TEST(ListedQuestionnaires, ChaptersMatchByModuleAndTitleWithoutRegardToCase) {
  CatalogueTree tree;
  // Caption and title differ here, so a match can come only from the title. "Otra cosa" shares M2
  // with the second chapter but not its title, and adds nothing.
  CatalogueNode& one = AddChapter(tree, "Uno", "M1", W("Introducción"));
  AddChapter(tree, "Dos", "M2", W("Práctica"));
  CatalogueNode& three = AddChapter(tree, "Tres", "M3", "Repaso");
  MemTable table = Table({{"EVALUACION_UUID", FieldType::String},
                          {"MODULO_UUID", FieldType::String},
                          {"CAPITULO", FieldType::String},
                          {"CANTIDAD", FieldType::Integer}},
                         {{"EV1", "m1", W("INTRODUCCIÓN"), "4"},
                          {"EV2", "M2", W("Otra cosa"), "1"},
                          {"EV3", "M3", "repaso", "2"}});
  const std::vector<CatalogueNode*> added = AddListedQuestionnaires(tree, table);
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0]->Parent(), &one);
  EXPECT_EQ(added[1]->Parent(), &three);
  // the module stored is the server's spelling
  EXPECT_EQ(QuestionnaireNodes(tree), (std::vector<std::string>{"Uno>EV1/m1/4", "Tres>EV3/M3/2"}));
}

}  // namespace
}  // namespace lectorio::catalogue
