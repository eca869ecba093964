/*
 * Turns a parsed JSON seed into rows of the course store. Small typed readers fetch each field,
 * supplying a default when it is absent and throwing StoreError when its type is wrong. Learners
 * are written first, then lesson states, which look their learner up by login, then questionnaires
 * with their questions and answers. It all runs inside one store transaction that is committed as
 * the last step, so an exception on the way leaves before the commit.
 */
#include "app/course-server/SeedImport.h"

#include <fstream>
#include <iterator>

#include "base/Text1252.h"

namespace lectorio::courseserver {

using nlohmann::json;

namespace {

// A missing key and an explicit null both give the fallback. The key is tested with contains()
// first because operator[] on a const json must not be used with a key that is not there.
std::string Str(const json& object, const char* key, const std::string& fallback = {}) {
  if (!object.contains(key) || object[key].is_null()) return fallback;
  if (!object[key].is_string()) throw StoreError(std::string("\"") + key + "\" must be a text");
  return object[key].get<std::string>();
}

std::int32_t Int(const json& object, const char* key, std::int32_t fallback = 0) {
  if (!object.contains(key) || object[key].is_null()) return fallback;
  if (!object[key].is_number_integer()) throw StoreError(std::string("\"") + key + "\" must be an integer");
  return object[key].get<std::int32_t>();
}

bool Bool(const json& object, const char* key, bool fallback = false) {
  if (!object.contains(key) || object[key].is_null()) return fallback;
  if (!object[key].is_boolean()) throw StoreError(std::string("\"") + key + "\" must be true or false");
  return object[key].get<bool>();
}

// Returns a reference, either into the seed or to one shared empty array, so callers can loop over
// it without copying. Unlike the scalar readers it rejects an explicit null: only a missing key
// counts as an empty list.
const json& List(const json& object, const char* key) {
  static const json empty = json::array();
  if (!object.contains(key)) return empty;
  if (!object[key].is_array()) throw StoreError(std::string("\"") + key + "\" must be a list");
  return object[key];
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw StoreError("cannot read " + path.string());
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Learner LearnerOf(const json& l) {
  if (!l.is_object()) throw StoreError("each learner must be an object");
  Learner learner;
  learner.login = Str(l, "user");
  if (learner.login.empty()) throw StoreError("a learner has no \"user\"");
  learner.passwordHash = Str(l, "passwordHash");
  learner.formPasswordHash = Str(l, "formPasswordHash");
  if (l.contains("password")) {
    // Passwords arrive in the clear only here and are kept as salted hashes:
    // one of the password as typed (message login, Windows-1252 bytes as the
    // client sends them) and one in lower case (the form login lowers it).
    std::string typed = Utf8ToWin1252(Str(l, "password"));
    // A clear password replaces both hashes, even if the seed also gave "passwordHash" or
    // "formPasswordHash".
    learner.passwordHash = HashPassword(typed);
    learner.formPasswordHash = HashPassword(LowerCase1252(typed));
  }
  if (learner.passwordHash.empty())
    throw StoreError("learner " + learner.login + " has neither \"password\" nor \"passwordHash\"");
  // With only "passwordHash" given, the form login is checked against that same hash.
  if (learner.formPasswordHash.empty()) learner.formPasswordHash = learner.passwordHash;
  learner.id = Str(l, "id");
  learner.treatment = Str(l, "treatment");
  learner.names = Str(l, "names");
  learner.surnames = Str(l, "surnames");
  learner.number = Int(l, "number");
  return learner;
}

}  // namespace

void ImportSeed(CourseStore& store, const json& seed, const std::filesystem::path& baseDir) {
  if (!seed.is_object()) throw StoreError("the seed must be a JSON object");
  CourseStore::Transaction transaction(store);
  for (const auto& l : List(seed, "learners")) store.PutLearner(LearnerOf(l));

  for (const auto& s : List(seed, "lessonStates")) {
    // The seed names learners by login while lesson states are stored under the learner's id. The
    // lookup runs after the learners above were put, so it can find those of this seed as well as
    // those already stored.
    auto learner = store.FindLearnerByLogin(Str(s, "user"));
    if (!learner) throw StoreError("lesson state for an unknown learner: " + Str(s, "user"));
    store.PutLessonState(learner->id,
                         LessonState{Str(s, "module"), Str(s, "lesson"), Str(s, "file"), Str(s, "state", "N"), Int(s, "scene")});
  }

  for (const auto& q : List(seed, "questionnaires")) {
    QuestionnaireRow questionnaire{Str(q, "id"), Str(q, "module"), Str(q, "chapter"), Int(q, "quota")};
    if (questionnaire.id.empty()) throw StoreError("a questionnaire has no \"id\"");
    std::vector<QuestionRow> questions;
    // Answers of the whole questionnaire go into one flat list; each carries its question's key,
    // which ties it back to its question.
    std::vector<AnswerRow> answers;
    for (const auto& item : List(q, "questions")) {
      QuestionRow question;
      question.key = Str(item, "key");
      if (question.key.empty()) throw StoreError("a question of " + questionnaire.id + " has no \"key\"");
      std::string kind = Str(item, "kind", "choice");
      if (kind != "choice" && kind != "click")
        throw StoreError("question " + question.key + ": \"kind\" is choice or click");
      question.click = kind == "click";
      std::string pictureFile = Str(item, "picture");
      if (!pictureFile.empty()) question.picture = ReadFile(baseDir / pictureFile);
      // A question without "area" gets an empty object, so that left, top, width and height below
      // all read as 0.
      json area = item.contains("area") ? item["area"] : json::object();
      question.text = Str(item, "text");
      question.explanation = Str(item, "explanation");
      question.pointsIfCorrect = Int(item, "pointsIfCorrect");
      question.pointsIfWrong = Int(item, "pointsIfWrong");
      question.left = Int(area, "left");
      question.top = Int(area, "top");
      question.width = Int(area, "width");
      question.height = Int(area, "height");
      // Must come before the move below, because each answer copies question.key.
      for (const auto& a : List(item, "answers")) answers.push_back(AnswerRow{question.key, Str(a, "text"), Bool(a, "correct")});
      questions.push_back(std::move(question));
    }
    store.PutQuestionnaire(questionnaire, questions, answers);
  }
  transaction.Commit();
}

}  // namespace lectorio::courseserver
