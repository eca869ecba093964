#pragma once
// The stand-in server's storage: learners (passwords only as salted hashes),
// sessions (only a hash of each token), lesson states, viewings, chapter
// questionnaires with their questions, answers and pictures, questionnaire
// draws and their results. SQLite (the embedded default) or PostgreSQL (for
// several servers on one database), every statement with bound parameters.
// Everything lives in the database, sessions and their expiry included, so
// that any of the servers sharing it may answer any request.
//
// Every operation is committed before it returns: what the service answered
// as done survives a killed server. The store is safe to use from many
// threads at once: each operation takes a connection of its own.
//
// Texts are kept as UTF-8; the server converts to and from Windows-1252 where
// they meet a message.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/course-server/SqlConnection.h"

namespace lectorio::courseserver {

struct Learner {
  std::string id, login, passwordHash, formPasswordHash, treatment, names, surnames;
  std::int32_t number = 0;
  bool disabled = false;  // kept, but signs in no more
};

struct Tutor {
  std::string id, login, passwordHash;
};

// A learner as the tutors' page lists her: lessons started (in progress or
// completed) and completed, by her lesson states and her viewings.
struct LearnerProgress {
  std::string id, login, names, surnames;
  bool disabled = false;
  std::int64_t completed = 0, started = 0;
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
  // How long a session lasts after its login.
  static constexpr std::int64_t kSessionSeconds = 24 * 60 * 60;
  // How long a tutor's session lasts after signing in.
  static constexpr std::int64_t kTutorSessionSeconds = 8 * 60 * 60;

  // A PostgreSQL connection URI, ":memory:" (everything in memory for the
  // life of the process) or the path of an SQLite file. The schema is
  // brought to the newest version on opening (Schema.h).
  explicit CourseStore(const std::string& location);
  ~CourseStore();
  CourseStore(const CourseStore&) = delete;
  CourseStore& operator=(const CourseStore&) = delete;

  Engine Kind() const { return engine_; }
  int SchemaVersion();

  // A connection of the store held by this thread for one operation; the
  // operations it calls meanwhile use the same connection.
  class Lease {
   public:
    explicit Lease(CourseStore& store);
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    SqlConnection& operator*() const { return *connection_; }
    SqlConnection* operator->() const { return connection_; }
    // False when an outer lease of this thread already holds the connection.
    bool Owned() const { return owned_; }

   private:
    CourseStore& store_;
    SqlConnection* connection_ = nullptr;
    bool owned_ = false;
  };

  // Writes done together: all of them or, when the transaction ends without
  // Commit, none. Operations called inside it become part of it.
  class Transaction {
   public:
    explicit Transaction(CourseStore& store);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();
    SqlConnection& Connection() const { return *lease_; }

   private:
    Lease lease_;
    bool open_ = false;
  };

  // A learner, new or replacing the one with the same login (found without
  // regard to case); an empty id keeps the existing one's or makes one.
  void PutLearner(const Learner& learner);
  void PutLessonState(const std::string& learnerId, const LessonState& state);
  // A questionnaire with its questions and answers, replacing one with the
  // same id; it goes after those there are.
  void PutQuestionnaire(const QuestionnaireRow& questionnaire, const std::vector<QuestionRow>& questions,
                        const std::vector<AnswerRow>& answers);

  // New passwords (hashes) for a learner; false when there is no such learner.
  bool SetLearnerPasswords(const std::string& login, const std::string& passwordHash,
                           const std::string& formPasswordHash);
  // The learner keeps what is stored but signs in no more, and her sessions
  // end; false when there is no such learner.
  bool DisableLearner(const std::string& login);
  // A tutor, new or with a new password (which ends her sessions).
  void PutTutor(const std::string& login, const std::string& passwordHash);
  std::optional<Tutor> FindTutorByLogin(const std::string& login);

  // A tutor's sessions, apart from the learners': a new one returns the token
  // for the cookie; the session's tutor (without her password hash) while it
  // lasts.
  std::string CreateTutorSession(const std::string& tutorId);
  std::optional<Tutor> SessionTutor(const std::string& token);
  void DeleteTutorSession(const std::string& token);

  // Rows for the administrator's reports, as texts: viewings (user, module,
  // lesson, started, ended, completed, first scene, last scene) and
  // questionnaire results (user, questionnaire, module, chapter, correct,
  // points, stored), oldest first; dates as "YYYY-MM-DD HH:MM:SS".
  // The viewings report may be of one learner (by id) alone.
  std::vector<std::vector<std::string>> ViewingsReport(const std::optional<std::string>& learnerId = std::nullopt);
  std::vector<std::vector<std::string>> ScoresReport();
  // Every learner, by login, with her progress.
  std::vector<LearnerProgress> LearnersProgress();

  std::optional<Learner> FindLearnerByLogin(const std::string& login);
  std::optional<Learner> FindLearnerById(const std::string& id);

  // A new session for the learner; returns the token for the cookie.
  std::string CreateSession(const std::string& learnerId, const std::string& courseId, const std::string& computer);
  // The session's learner while the session lasts.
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
  SqlConnection* Take();
  void Give(SqlConnection* connection);

  std::string location_;
  Engine engine_ = Engine::Sqlite;
  std::size_t maxConnections_ = 1;
  std::mutex poolLock_;
  std::condition_variable poolFree_;
  std::vector<std::unique_ptr<SqlConnection>> connections_;
  std::vector<SqlConnection*> idle_;
};

// 8-4-4-4-12 hexadecimal digits from the system's random source.
std::string NewIdentifier();
// A session token: 64 hexadecimal digits from the system's random source.
std::string NewToken();
// The token a session's forms carry: a hash keyed by the session's token,
// bound to the session and kept nowhere.
std::string SessionFormToken(const std::string& sessionToken);
// Two tokens compared in a time that does not depend on where they differ;
// empty ones never match.
bool SameToken(const std::string& a, const std::string& b);
// A salted password hash (libsodium's crypto_pwhash_str, Argon2id) and its
// check. Each takes 64 MiB and most of a core for a moment, so no more of
// them run at once than the machine has cores: the others wait their turn,
// and nothing else waits behind them.
std::string HashPassword(const std::string& password);
bool VerifyPassword(const std::string& hash, const std::string& password);

}  // namespace lectorio::courseserver
