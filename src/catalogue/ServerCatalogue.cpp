/*
 * Merges the server's tables into an existing catalogue tree. ApplyLessonStates changes lesson
 * nodes in place, while the two Add functions hang questionnaire nodes under matching chapters and
 * return them. All of them move the cursor of the table they are given, so a caller cannot rely on
 * its position afterwards.
 */
#include "catalogue/ServerCatalogue.h"

#include <QString>
#include <algorithm>

#include "base/Text1252.h"
#include "platform/ErrorLog.h"
#include "platform/StoredText.h"

namespace lectorio::catalogue {

namespace {

using platform::FromStored;

// Blanks and control characters off both ends.
QString Trimmed(QString text) {
  int begin = 0, end = static_cast<int>(text.size());
  while (begin < end && text.at(begin).unicode() <= 0x20) ++begin;
  while (end > begin && text.at(end - 1).unicode() <= 0x20) --end;
  // Text made up only of blanks ends with begin equal to end and gives an empty string.
  return text.mid(begin, end - begin);
}

CatalogueNode& AddQuestionnaireNode(CatalogueTree& tree, CatalogueNode& chapter, const std::string& evaluationId,
                                    const std::string& moduleId, std::int32_t quota) {
  auto questionnaire = std::make_unique<TCuestionarioEvaluativo>();
  questionnaire->EvaluationId = evaluationId;
  questionnaire->ModuleId = moduleId;
  questionnaire->QuestionQuota = quota;
  return tree.Add(&chapter, kQuestionnaireCaption, NodeKinds::EvaluativeQuestionnaire, std::move(questionnaire));
}

}  // namespace

// "Tema 1 - Suelos" has its hyphen at 7, so the text from 9 on gives "SUELOS"; "3 Suelos" loses
// its first character and gives the same key. A caption with nothing after the hyphen gives an
// empty key, which equals any other empty key.
std::string CaptionKey(const std::string& caption) {
  const QString text = FromStored(caption);
  const qsizetype hyphen = text.indexOf(QLatin1Char('-'));
  const QString rest = hyphen >= 0 ? text.mid(hyphen + 2) : text.mid(1);
  return Utf8ToWin1252(Trimmed(rest.toUpper()).toStdString());
}

void ApplyLessonStates(CatalogueTree& tree, MemTable& lessonStates) {
  try {
    lessonStates.AddIndex("M", "MODULO_UUID;ARCHIVO");
    lessonStates.SetIndexName("M");
  } catch (const LectorioError& e) {
    // a table without those fields: its order does not matter to what follows
    platform::LogCaught("ordering the lesson states", e);
  }
  for (CatalogueNode* node : tree.AllNodes()) {
    auto* lesson = node->ObjectAs<LessonEntry>();
    if (!lesson) continue;
    // Stays in force when the table has no record for the lesson or holds a state other than "F"
    // or "E"; ResumeScene is then left as it was.
    int kind = NodeKinds::LessonNotStarted;
    // Fields 1 and 2 are read below, hence the count. A successful Locate also makes the found
    // record the current one, which those reads depend on.
    if (lessonStates.FieldCount() > 2 && lessonStates.Locate("MODULO_UUID;LESSON_UUID", {lesson->ModuleId, lesson->LessonId})) {
      const std::string state = lessonStates.AsString(1);
      if (state == "F") {
        kind = NodeKinds::LessonCompleted;
        lesson->ResumeScene = 0;
      } else if (state == "E") {
        kind = NodeKinds::LessonInProgress;
        // A negative stored scene becomes 0.
        lesson->ResumeScene = std::max(lessonStates.AsInteger(2), 0);
      }
    }
    node->SetKind(kind);
  }
}

std::vector<CatalogueNode*> AddLoginQuestionnaires(CatalogueTree& tree, MemTable& chapterQuestionnaires) {
  std::vector<CatalogueNode*> added;
  // Fields 0 to 3 are read below; a narrower table adds nothing.
  if (chapterQuestionnaires.FieldCount() < 4) return added;
  // the nodes as they were: the ones added here are never looked at
  for (CatalogueNode* node : tree.AllNodes()) {
    auto* chapter = node->ObjectAs<TCapitulo>();
    if (!chapter || chapter->ModuleId.empty()) continue;
    const std::string key = CaptionKey(node->Caption);
    for (chapterQuestionnaires.First(); !chapterQuestionnaires.Eof(); chapterQuestionnaires.Next()) {
      if (chapterQuestionnaires.AsString(1) != chapter->ModuleId) continue;
      if (CaptionKey(chapterQuestionnaires.AsString(2)) != key) continue;
      added.push_back(&AddQuestionnaireNode(tree, *node, chapterQuestionnaires.AsString(0), chapter->ModuleId,
                                            chapterQuestionnaires.AsInteger(3)));
      // Stops at the first match, so duplicate records do not give a chapter two questionnaires.
      break;
    }
  }
  return added;
}

std::vector<CatalogueNode*> AddListedQuestionnaires(CatalogueTree& tree, MemTable& questionnaires) {
  std::vector<CatalogueNode*> added;
  if (questionnaires.FieldCount() < 4) return added;
  const std::vector<CatalogueNode*> nodes = tree.AllNodes();
  // Chapters are visited from last to first over a list taken before any node is added; the
  // reversal at the end puts the result back in tree order.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    CatalogueNode* node = *it;
    auto* chapter = node->ObjectAs<TCapitulo>();
    if (node->NodeKind != NodeKinds::Chapter || !chapter) continue;
    // Compares the stored title exactly, not by CaptionKey as the login questionnaires do.
    if (!questionnaires.Locate("MODULO_UUID;CAPITULO", {chapter->ModuleId, chapter->Title})) continue;
    added.push_back(&AddQuestionnaireNode(tree, *node, questionnaires.AsString(0), questionnaires.AsString(1),
                                          questionnaires.AsInteger(3)));
  }
  std::reverse(added.begin(), added.end());
  return added;
}

}  // namespace lectorio::catalogue
