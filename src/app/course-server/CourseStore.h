#pragma once
// The stand-in server's storage: learners (passwords only as salted hashes),
// sessions (only a hash of each token), lesson states, viewings, chapter
// questionnaires with their questions, answers and pictures, questionnaire
// draws and their results. SQLite, every statement with bound parameters.
//
// Texts are kept as UTF-8; the server converts to and from Windows-1252 where
// they meet a message.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lectorio::courseserver {

class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One prepared statement; parameters are bound by position from 1.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, const std::string& text);
  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
  Statement& Bind(int index, double value);
  Statement& BindBlob(int index, const std::vector<std::uint8_t>& bytes);
  Statement& BindNull(int index);
  Statement& BindOptional(int index, const std::optional<std::string>& text);

  bool Step();  // true while there is a row
  void Run();   // steps to the end
  std::string Text(int column) const;
  std::int64_t Int(int column) const;
  bool IsNull(int column) const;
  std::vector<std::uint8_t> Blob(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

struct Learner {
  std::string id, login, passwordHash, formPasswordHash, treatment, names, surnames;
  std::int32_t number = 0;
};

struct LessonState {
  std::string module, lesson, file, state;
  std::int32_t scene = 0;
};

struct QuestionnaireRow {
  std::string id, module, chapter;
  std::int32_t quota = 0;
};

struct QuestionRow {
  std::string key, text, explanation;
  std::int32_t pointsIfCorrect = 0, pointsIfWrong = 0;
  bool click = false;
  std::vector<std::uint8_t> picture;
  std::int32_t left = 0, top = 0, width = 0, height = 0;
};

struct AnswerRow {
  std::string questionKey, text;
  bool correct = false;
};

class CourseStore {
 public:
  // ":memory:" keeps everything in memory for the life of the process.
  explicit CourseStore(const std::string& path);
  ~CourseStore();
  CourseStore(const CourseStore&) = delete;
  CourseStore& operator=(const CourseStore&) = delete;

  // Writes done together: all of them or, when the transaction ends without
  // Commit, none.
  class Transaction {
   public:
    explicit Transaction(CourseStore& store);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

   private:
    CourseStore& store_;
    bool open_ = true;
  };

  // A learner, new or replacing the one with the same login (found without
  // regard to case); an empty id keeps the existing one's or makes one.
  void PutLearner(const Learner& learner);
  void PutLessonState(const std::string& learnerId, const LessonState& state);
  // A questionnaire with its questions and answers, replacing one with the
  // same id; it goes after those there are.
  void PutQuestionnaire(const QuestionnaireRow& questionnaire, const std::vector<QuestionRow>& questions,
                        const std::vector<AnswerRow>& answers);

  std::optional<Learner> FindLearnerByLogin(const std::string& login);
  std::optional<Learner> FindLearnerById(const std::string& id);

  // A new session for the learner; returns the token for the cookie.
  std::string CreateSession(const std::string& learnerId, const std::string& courseId, const std::string& computer);
  std::optional<std::string> SessionLearner(const std::string& token);
  void DeleteSession(const std::string& token);

  std::vector<LessonState> LessonStates(const std::string& learnerId);
  // A new viewing: the lesson becomes "in progress" unless finished.
  std::string StartViewing(const std::string& learnerId, const std::string& module, const std::string& lesson);
  // The viewing's learner, or nothing when there is no such viewing.
  std::optional<std::string> ViewingLearner(const std::string& viewingId);
  void EndViewing(const std::string& viewingId, bool completed, std::int32_t firstScene, std::int32_t lastScene);

  std::vector<QuestionnaireRow> Questionnaires();
  std::optional<QuestionnaireRow> FindQuestionnaire(const std::string& id);
  std::vector<QuestionRow> Questions(const std::string& questionnaireId);
  std::vector<AnswerRow> Answers(const std::string& questionnaireId);
  // Records a draw of the questionnaire; its id is the EVALUACION_UUID.
  std::string CreateAttempt(const std::string& questionnaireId, const std::optional<std::string>& learnerId);
  // Whether the draw exists, and its learner (empty optional inside for none).
  std::optional<std::optional<std::string>> AttemptLearner(const std::string& attemptId);
  void StoreResult(const std::string& attemptId, std::int32_t correct, std::int32_t points);

 private:
  void Exec(const char* sql);

  sqlite3* db_ = nullptr;
};

// 8-4-4-4-12 hexadecimal digits from the system's random source.
std::string NewIdentifier();
// A salted password hash (libsodium's crypto_pwhash_str) and its check.
std::string HashPassword(const std::string& password);
bool VerifyPassword(const std::string& hash, const std::string& password);

}  // namespace lectorio::courseserver
