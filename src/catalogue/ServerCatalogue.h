#pragma once
// What the course server adds to the catalogue tree: each lesson's state for
// the signed-in learner (and the scene it resumes at), and the chapters'
// evaluative questionnaire nodes. The tables are the server's datasets; the
// window shows what changes here.
#include <string>
#include <vector>

#include "catalogue/CatalogueTree.h"
#include "server/MemTable.h"

namespace lectorio::catalogue {

// The caption of every evaluative questionnaire node (Windows-1252).
inline constexpr const char* kQuestionnaireCaption = "Cuestionario Evaluativo";

// The part of a chapter caption that two spellings share: what follows the
// first "-" but one character (or all but the first character when there is
// no "-"), in upper case, without surrounding blanks and control characters.
// Windows-1252 in and out.
std::string CaptionKey(const std::string& caption);

// The lesson states of the login answer (named fields MODULO_UUID,
// LESSON_UUID, ARCHIVO; the state in field 1, the resume scene in field 2):
// every lesson node becomes not started (11), in progress (12, resumed at
// the stored scene) or completed (13, resumed at 0).
void ApplyLessonStates(CatalogueTree& tree, MemTable& lessonStates);

// The chapter questionnaires of the login answer (evaluation, module,
// chapter caption, quota): each chapter with a module gets the first record
// of its module whose caption has the chapter's caption key. Every node that
// was in the tree is looked at once. The nodes added, in order.
std::vector<CatalogueNode*> AddLoginQuestionnaires(CatalogueTree& tree, MemTable& chapterQuestionnaires);

// The answer of "Cuestionarios" (named fields MODULO_UUID and CAPITULO;
// evaluation, module and quota in fields 0, 1 and 3): each chapter node gets
// the first record of its module and title. The nodes added, in order.
std::vector<CatalogueNode*> AddListedQuestionnaires(CatalogueTree& tree, MemTable& questionnaires);

}  // namespace lectorio::catalogue
