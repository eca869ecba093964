#include "app/course-server/CourseStore.h"

#include <sodium.h>

#include <chrono>
#include <utility>

#include "base/DateTime.h"
#include "base/Text1252.h"

namespace lectorio::courseserver {

namespace {

const char* kSchema = R"sql(
PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS learners(
  id TEXT PRIMARY KEY,
  login TEXT NOT NULL,
  login_key TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  form_password_hash TEXT NOT NULL,
  treatment TEXT NOT NULL DEFAULT '',
  names TEXT NOT NULL DEFAULT '',
  surnames TEXT NOT NULL DEFAULT '',
  number INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS sessions(
  token_hash TEXT PRIMARY KEY,
  learner_id TEXT NOT NULL REFERENCES learners(id) ON DELETE CASCADE,
  course_id TEXT NOT NULL DEFAULT '',
  computer TEXT NOT NULL DEFAULT '',
  created REAL NOT NULL);
CREATE TABLE IF NOT EXISTS lesson_states(
  learner_id TEXT NOT NULL REFERENCES learners(id) ON DELETE CASCADE,
  module TEXT NOT NULL,
  lesson TEXT NOT NULL,
  file TEXT NOT NULL DEFAULT '',
  state TEXT NOT NULL,
  scene INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(learner_id, module, lesson));
CREATE TABLE IF NOT EXISTS viewings(
  id TEXT PRIMARY KEY,
  learner_id TEXT NOT NULL REFERENCES learners(id) ON DELETE CASCADE,
  module TEXT NOT NULL,
  lesson TEXT NOT NULL,
  started REAL NOT NULL,
  ended REAL,
  completed INTEGER,
  first_scene INTEGER,
  last_scene INTEGER);
CREATE TABLE IF NOT EXISTS questionnaires(
  id TEXT PRIMARY KEY,
  module TEXT NOT NULL,
  chapter TEXT NOT NULL,
  quota INTEGER NOT NULL,
  position INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS questions(
  questionnaire_id TEXT NOT NULL REFERENCES questionnaires(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  key TEXT NOT NULL,
  text TEXT NOT NULL,
  explanation TEXT NOT NULL,
  points_correct INTEGER NOT NULL,
  points_wrong INTEGER NOT NULL,
  click INTEGER NOT NULL,
  picture BLOB,
  area_left INTEGER NOT NULL DEFAULT 0,
  area_top INTEGER NOT NULL DEFAULT 0,
  area_width INTEGER NOT NULL DEFAULT 0,
  area_height INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(questionnaire_id, key));
CREATE TABLE IF NOT EXISTS answers(
  questionnaire_id TEXT NOT NULL REFERENCES questionnaires(id) ON DELETE CASCADE,
  question_key TEXT NOT NULL,
  position INTEGER NOT NULL,
  text TEXT NOT NULL,
  correct INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS attempts(
  id TEXT PRIMARY KEY,
  questionnaire_id TEXT NOT NULL REFERENCES questionnaires(id) ON DELETE CASCADE,
  learner_id TEXT REFERENCES learners(id) ON DELETE SET NULL,
  drawn REAL NOT NULL);
CREATE TABLE IF NOT EXISTS results(
  attempt_id TEXT PRIMARY KEY REFERENCES attempts(id) ON DELETE CASCADE,
  correct INTEGER NOT NULL,
  points INTEGER NOT NULL,
  stored REAL NOT NULL);
)sql";

std::string Hex(const unsigned char* data, std::size_t size) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += hex[data[i] >> 4];
    out += hex[data[i] & 15];
  }
  return out;
}

std::string TokenHash(const std::string& token) {
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                     nullptr, 0);
  return Hex(digest, sizeof digest);
}

// The key logins are found by: upper case of the ASCII letters and of the
// Latin-1 letters in UTF-8 (two-byte sequences C3 A0..BE).
std::string LoginKey(const std::string& login) {
  std::string out = login;
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 32);
    } else if (c == 0xC3 && i + 1 < out.size()) {
      unsigned char d = static_cast<unsigned char>(out[i + 1]);
      if (d >= 0xA0 && d <= 0xBE && d != 0xB7) out[i + 1] = static_cast<char>(d - 0x20);
      ++i;
    }
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- helpers

std::string NewIdentifier() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // a random (version 4) identifier
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  std::string h = Hex(bytes, sizeof bytes);
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

std::string HashPassword(const std::string& password) {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw StoreError("out of memory while hashing a password");
  return out;
}

bool VerifyPassword(const std::string& hash, const std::string& password) {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// ---------------------------------------------------------------- statements

Statement::Statement(sqlite3* db, const char* sql) : db_(db) {
  if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
    throw StoreError(std::string("SQL error: ") + sqlite3_errmsg(db));
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::Bind(int index, const std::string& text) {
  sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::Bind(int index, std::int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

Statement& Statement::Bind(int index, double value) {
  sqlite3_bind_double(stmt_, index, value);
  return *this;
}

Statement& Statement::BindBlob(int index, const std::vector<std::uint8_t>& bytes) {
  sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::BindNull(int index) {
  sqlite3_bind_null(stmt_, index);
  return *this;
}

Statement& Statement::BindOptional(int index, const std::optional<std::string>& text) {
  return text ? Bind(index, *text) : BindNull(index);
}

bool Statement::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw StoreError(std::string("SQL error: ") + sqlite3_errmsg(db_));
}

void Statement::Run() {
  while (Step()) {
  }
}

std::string Statement::Text(int column) const {
  const unsigned char* t = sqlite3_column_text(stmt_, column);
  int n = sqlite3_column_bytes(stmt_, column);
  return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(n)) : std::string();
}

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

bool Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::vector<std::uint8_t> Statement::Blob(int column) const {
  const void* b = sqlite3_column_blob(stmt_, column);
  int n = sqlite3_column_bytes(stmt_, column);
  if (!b || n <= 0) return {};
  auto* p = static_cast<const std::uint8_t*>(b);
  return std::vector<std::uint8_t>(p, p + n);
}

// ---------------------------------------------------------------- store

CourseStore::CourseStore(const std::string& path) {
  if (sodium_init() < 0) throw StoreError("libsodium could not start");
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
    std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw StoreError("cannot open the database " + path + ": " + why);
  }
  sqlite3_busy_timeout(db_, 5000);
  Exec(kSchema);
}

CourseStore::~CourseStore() { sqlite3_close(db_); }

void CourseStore::Exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string why = error ? error : "unknown";
    sqlite3_free(error);
    throw StoreError("SQL error: " + why);
  }
}

void CourseStore::PutLearner(const Learner& l) {
  auto existing = FindLearnerByLogin(l.login);
  std::string id = !l.id.empty() ? l.id : existing ? existing->id : NewIdentifier();
  Statement s(db_,
              "INSERT INTO learners(id, login, login_key, password_hash, form_password_hash, treatment, names, "
              "surnames, number) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) "
              "ON CONFLICT(login_key) DO UPDATE SET id = excluded.id, login = excluded.login, "
              "password_hash = excluded.password_hash, form_password_hash = excluded.form_password_hash, "
              "treatment = excluded.treatment, names = excluded.names, surnames = excluded.surnames, "
              "number = excluded.number");
  s.Bind(1, id)
      .Bind(2, l.login)
      .Bind(3, LoginKey(l.login))
      .Bind(4, l.passwordHash)
      .Bind(5, l.formPasswordHash)
      .Bind(6, l.treatment)
      .Bind(7, l.names)
      .Bind(8, l.surnames)
      .Bind(9, l.number);
  s.Run();
}

void CourseStore::PutLessonState(const std::string& learnerId, const LessonState& state) {
  Statement st(db_,
               "INSERT OR REPLACE INTO lesson_states(learner_id, module, lesson, file, state, scene) "
               "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
  st.Bind(1, learnerId)
      .Bind(2, state.module)
      .Bind(3, state.lesson)
      .Bind(4, state.file)
      .Bind(5, state.state)
      .Bind(6, state.scene);
  st.Run();
}

void CourseStore::PutQuestionnaire(const QuestionnaireRow& questionnaire, const std::vector<QuestionRow>& questions,
                                   const std::vector<AnswerRow>& answers) {
  int position = 0;
  {
    Statement count(db_, "SELECT COALESCE(MAX(position), 0) FROM questionnaires");
    if (count.Step()) position = static_cast<int>(count.Int(0));
  }
  const std::string& id = questionnaire.id;
  Statement del(db_, "DELETE FROM questionnaires WHERE id = ?1");
  del.Bind(1, id).Run();
  Statement ins(db_, "INSERT INTO questionnaires(id, module, chapter, quota, position) VALUES(?1, ?2, ?3, ?4, ?5)");
  ins.Bind(1, id)
      .Bind(2, questionnaire.module)
      .Bind(3, questionnaire.chapter)
      .Bind(4, questionnaire.quota)
      .Bind(5, position + 1);
  ins.Run();
  int qpos = 0;
  for (const QuestionRow& q : questions) {
    Statement qs(db_,
                 "INSERT INTO questions(questionnaire_id, position, key, text, explanation, points_correct, "
                 "points_wrong, click, picture, area_left, area_top, area_width, area_height) "
                 "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    qs.Bind(1, id)
        .Bind(2, ++qpos)
        .Bind(3, q.key)
        .Bind(4, q.text)
        .Bind(5, q.explanation)
        .Bind(6, q.pointsIfCorrect)
        .Bind(7, q.pointsIfWrong)
        .Bind(8, q.click ? 1 : 0);
    if (q.picture.empty())
      qs.BindNull(9);
    else
      qs.BindBlob(9, q.picture);
    qs.Bind(10, q.left).Bind(11, q.top).Bind(12, q.width).Bind(13, q.height);
    qs.Run();
  }
  // answers in their order, numbered within their question
  std::vector<std::pair<std::string, int>> numbered;
  for (const AnswerRow& a : answers) {
    int apos = 0;
    for (auto& [key, count] : numbered)
      if (key == a.questionKey) apos = ++count;
    if (apos == 0) numbered.emplace_back(a.questionKey, apos = 1);
    Statement as(db_,
                 "INSERT INTO answers(questionnaire_id, question_key, position, text, correct) "
                 "VALUES(?1, ?2, ?3, ?4, ?5)");
    as.Bind(1, id).Bind(2, a.questionKey).Bind(3, apos).Bind(4, a.text).Bind(5, a.correct ? 1 : 0);
    as.Run();
  }
}

CourseStore::Transaction::Transaction(CourseStore& store) : store_(store) { store_.Exec("BEGIN"); }

CourseStore::Transaction::~Transaction() {
  if (open_) {
    try {
      store_.Exec("ROLLBACK");
    } catch (const StoreError&) {
      // nothing was begun that could be kept
    }
  }
}

void CourseStore::Transaction::Commit() {
  store_.Exec("COMMIT");
  open_ = false;
}

namespace {

Learner LearnerFrom(const Statement& s) {
  Learner l;
  l.id = s.Text(0);
  l.login = s.Text(1);
  l.passwordHash = s.Text(2);
  l.formPasswordHash = s.Text(3);
  l.treatment = s.Text(4);
  l.names = s.Text(5);
  l.surnames = s.Text(6);
  l.number = static_cast<std::int32_t>(s.Int(7));
  return l;
}

constexpr const char* kLearnerColumns =
    "SELECT id, login, password_hash, form_password_hash, treatment, names, surnames, number FROM learners ";

double NowDays() { return lectorio::Now(); }

}  // namespace

std::optional<Learner> CourseStore::FindLearnerByLogin(const std::string& login) {
  Statement s(db_, (std::string(kLearnerColumns) + "WHERE login_key = ?1").c_str());
  s.Bind(1, LoginKey(login));
  if (!s.Step()) return std::nullopt;
  return LearnerFrom(s);
}

std::optional<Learner> CourseStore::FindLearnerById(const std::string& id) {
  Statement s(db_, (std::string(kLearnerColumns) + "WHERE id = ?1").c_str());
  s.Bind(1, id);
  if (!s.Step()) return std::nullopt;
  return LearnerFrom(s);
}

std::string CourseStore::CreateSession(const std::string& learnerId, const std::string& courseId,
                                       const std::string& computer) {
  unsigned char raw[32];
  randombytes_buf(raw, sizeof raw);
  std::string token = Hex(raw, sizeof raw);
  Statement s(db_,
              "INSERT INTO sessions(token_hash, learner_id, course_id, computer, created) VALUES(?1, ?2, ?3, ?4, ?5)");
  s.Bind(1, TokenHash(token)).Bind(2, learnerId).Bind(3, courseId).Bind(4, computer).Bind(5, NowDays());
  s.Run();
  return token;
}

std::optional<std::string> CourseStore::SessionLearner(const std::string& token) {
  if (token.empty()) return std::nullopt;
  Statement s(db_, "SELECT learner_id FROM sessions WHERE token_hash = ?1");
  s.Bind(1, TokenHash(token));
  if (!s.Step()) return std::nullopt;
  return s.Text(0);
}

void CourseStore::DeleteSession(const std::string& token) {
  Statement s(db_, "DELETE FROM sessions WHERE token_hash = ?1");
  s.Bind(1, TokenHash(token));
  s.Run();
}

std::vector<LessonState> CourseStore::LessonStates(const std::string& learnerId) {
  Statement s(db_,
              "SELECT module, lesson, file, state, scene FROM lesson_states WHERE learner_id = ?1 "
              "ORDER BY module, lesson");
  s.Bind(1, learnerId);
  std::vector<LessonState> out;
  while (s.Step())
    out.push_back(LessonState{s.Text(0), s.Text(1), s.Text(2), s.Text(3), static_cast<std::int32_t>(s.Int(4))});
  return out;
}

std::string CourseStore::StartViewing(const std::string& learnerId, const std::string& module,
                                      const std::string& lesson) {
  std::string id = NewIdentifier();
  Statement v(db_, "INSERT INTO viewings(id, learner_id, module, lesson, started) VALUES(?1, ?2, ?3, ?4, ?5)");
  v.Bind(1, id).Bind(2, learnerId).Bind(3, module).Bind(4, lesson).Bind(5, NowDays());
  v.Run();
  Statement st(db_,
               "INSERT INTO lesson_states(learner_id, module, lesson, state, scene) VALUES(?1, ?2, ?3, 'E', 0) "
               "ON CONFLICT(learner_id, module, lesson) DO UPDATE SET state = 'E' WHERE state <> 'F'");
  st.Bind(1, learnerId).Bind(2, module).Bind(3, lesson);
  st.Run();
  return id;
}

std::optional<std::string> CourseStore::ViewingLearner(const std::string& viewingId) {
  Statement s(db_, "SELECT learner_id FROM viewings WHERE id = ?1");
  s.Bind(1, viewingId);
  if (!s.Step()) return std::nullopt;
  return s.Text(0);
}

void CourseStore::EndViewing(const std::string& viewingId, bool completed, std::int32_t firstScene,
                             std::int32_t lastScene) {
  Statement v(db_,
              "UPDATE viewings SET ended = ?2, completed = ?3, first_scene = ?4, last_scene = ?5 WHERE id = ?1");
  v.Bind(1, viewingId).Bind(2, NowDays()).Bind(3, completed ? 1 : 0).Bind(4, firstScene).Bind(5, lastScene);
  v.Run();
  // A completed lesson starts again at scene 0; otherwise it resumes where the
  // learner left it.
  Statement st(db_,
               "UPDATE lesson_states SET state = ?2, scene = ?3 WHERE (learner_id, module, lesson) = "
               "(SELECT learner_id, module, lesson FROM viewings WHERE id = ?1)");
  st.Bind(1, viewingId).Bind(2, std::string(completed ? "F" : "E")).Bind(3, completed ? 0 : lastScene);
  st.Run();
}

std::vector<QuestionnaireRow> CourseStore::Questionnaires() {
  Statement s(db_, "SELECT id, module, chapter, quota FROM questionnaires ORDER BY position");
  std::vector<QuestionnaireRow> out;
  while (s.Step()) out.push_back(QuestionnaireRow{s.Text(0), s.Text(1), s.Text(2), static_cast<std::int32_t>(s.Int(3))});
  return out;
}

std::optional<QuestionnaireRow> CourseStore::FindQuestionnaire(const std::string& id) {
  Statement s(db_, "SELECT id, module, chapter, quota FROM questionnaires WHERE id = ?1");
  s.Bind(1, id);
  if (!s.Step()) return std::nullopt;
  return QuestionnaireRow{s.Text(0), s.Text(1), s.Text(2), static_cast<std::int32_t>(s.Int(3))};
}

std::vector<QuestionRow> CourseStore::Questions(const std::string& questionnaireId) {
  Statement s(db_,
              "SELECT key, text, explanation, points_correct, points_wrong, click, picture, area_left, area_top, "
              "area_width, area_height FROM questions WHERE questionnaire_id = ?1 ORDER BY position");
  s.Bind(1, questionnaireId);
  std::vector<QuestionRow> out;
  while (s.Step()) {
    QuestionRow q;
    q.key = s.Text(0);
    q.text = s.Text(1);
    q.explanation = s.Text(2);
    q.pointsIfCorrect = static_cast<std::int32_t>(s.Int(3));
    q.pointsIfWrong = static_cast<std::int32_t>(s.Int(4));
    q.click = s.Int(5) != 0;
    q.picture = s.Blob(6);
    q.left = static_cast<std::int32_t>(s.Int(7));
    q.top = static_cast<std::int32_t>(s.Int(8));
    q.width = static_cast<std::int32_t>(s.Int(9));
    q.height = static_cast<std::int32_t>(s.Int(10));
    out.push_back(std::move(q));
  }
  return out;
}

std::vector<AnswerRow> CourseStore::Answers(const std::string& questionnaireId) {
  Statement s(db_,
              "SELECT question_key, text, correct FROM answers WHERE questionnaire_id = ?1 "
              "ORDER BY question_key, position");
  s.Bind(1, questionnaireId);
  std::vector<AnswerRow> out;
  while (s.Step()) out.push_back(AnswerRow{s.Text(0), s.Text(1), s.Int(2) != 0});
  return out;
}

std::string CourseStore::CreateAttempt(const std::string& questionnaireId, const std::optional<std::string>& learnerId) {
  std::string id = NewIdentifier();
  Statement s(db_, "INSERT INTO attempts(id, questionnaire_id, learner_id, drawn) VALUES(?1, ?2, ?3, ?4)");
  s.Bind(1, id).Bind(2, questionnaireId).BindOptional(3, learnerId).Bind(4, NowDays());
  s.Run();
  return id;
}

std::optional<std::optional<std::string>> CourseStore::AttemptLearner(const std::string& attemptId) {
  Statement s(db_, "SELECT learner_id FROM attempts WHERE id = ?1");
  s.Bind(1, attemptId);
  if (!s.Step()) return std::nullopt;
  if (s.IsNull(0)) return std::optional<std::string>{};
  return std::optional<std::string>{s.Text(0)};
}

void CourseStore::StoreResult(const std::string& attemptId, std::int32_t correct, std::int32_t points) {
  Statement s(db_, "INSERT OR REPLACE INTO results(attempt_id, correct, points, stored) VALUES(?1, ?2, ?3, ?4)");
  s.Bind(1, attemptId).Bind(2, correct).Bind(3, points).Bind(4, NowDays());
  s.Run();
}

}  // namespace lectorio::courseserver
