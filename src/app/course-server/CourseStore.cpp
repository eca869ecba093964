/*
 * Keeps the course server's data (learners, tutors, sessions, lesson progress, questionnaires and
 * results) in SQLite or PostgreSQL. An operation borrows a pooled connection through a Lease, runs
 * its statements and gives the connection back when the Lease ends; nested operations on the same
 * thread share the connection of the outermost one. Where several writes must stand or fall
 * together, a Transaction is made before the Lease and undoes them unless Commit is reached.
 * Logins are looked up by their folded key and session tokens by their hash, so both must pass
 * through LoginKey or TokenHash before they meet the database. The constructor starts libsodium
 * and migrates the schema, which the rest relies on.
 */
#include "app/course-server/CourseStore.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <utility>

#include "app/course-server/Schema.h"

#include "base/DateTime.h"
#include "base/Text1252.h"

namespace lectorio::courseserver {

namespace {

// Writes two lower-case digits per byte, high half first, so 0x4F becomes "4f" and 32 bytes become
// 64 characters.
std::string Hex(const unsigned char* data, std::size_t size) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += hex[data[i] >> 4];
    out += hex[data[i] & 15];
  }
  return out;
}

// The session tables hold this hash and not the token itself. It takes no key or salt because rows
// are found by equality: the same token must give the same text each time.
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
    // Lower and upper case lie 32 apart both in ASCII and in the second byte of these pairs, so
    // the key keeps the login's length: "é" (C3 A9) becomes "É" (C3 89). The second byte B7 is the
    // division sign, not a letter, and stays as it is.
    if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 32);
    } else if (c == 0xC3 && i + 1 < out.size()) {
      unsigned char d = static_cast<unsigned char>(out[i + 1]);
      if (d >= 0xA0 && d <= 0xBE && d != 0xB7) out[i + 1] = static_cast<char>(d - 0x20);
      // Steps over the second byte of the pair, so that it is not examined again as a character of
      // its own.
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
  // The top two bits become 10, the variant that goes with the version: 0xFF turns into 0xBF, and
  // the fourth group begins with 8, 9, a or b.
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  std::string h = Hex(bytes, sizeof bytes);
  // Cuts the 32 digits into groups of 8, 4, 4, 4 and 12, which with the hyphens makes 36
  // characters.
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

// 32 random bytes give 64 characters, which is also the longest key crypto_generichash accepts. A
// longer token would make SessionFormToken return an empty text.
std::string NewToken() {
  unsigned char raw[32];
  randombytes_buf(raw, sizeof raw);
  return Hex(raw, sizeof raw);
}

// Derives the form token from the session token with a keyed hash, so nothing has to be stored:
// the same session gets the same value each time, and the session token cannot be read back from
// it. Changing the purpose text changes the tokens of all running sessions, and forms already
// handed out would no longer match.
std::string SessionFormToken(const std::string& sessionToken) {
  static const std::string kPurpose = "lectorio: formularios de la sesion";
  // the session's token is the key; what is not one of ours has no forms
  if (sessionToken.size() < crypto_generichash_KEYBYTES_MIN || sessionToken.size() > crypto_generichash_KEYBYTES_MAX)
    return {};
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(kPurpose.data()), kPurpose.size(),
                     reinterpret_cast<const unsigned char*>(sessionToken.data()), sessionToken.size());
  return Hex(digest, sizeof digest);
}

// An empty token matches nothing, not even another empty one, so the empty result of
// SessionFormToken can never pass. Sizes are compared first because sodium_memcmp reads the same
// number of bytes from both; its time does not depend on where they differ.
bool SameToken(const std::string& a, const std::string& b) {
  return !a.empty() && a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

namespace {

// One turn of the password hashing: as many at once as there are cores,
// each hash with its memory. Turns are given in the order they were asked
// for, so that no login waits behind others that came after it.
class HashingTurn {
 public:
  // Takes a ticket and waits until few enough earlier turns are still running. With 4 slots,
  // tickets 0 to 3 pass at once; ticket 4 needs finished to reach 1, and ticket 5 needs it to
  // reach 2, whichever of the running hashes end first.
  HashingTurn() {
    Queue& q = TheQueue();
    std::unique_lock lock(q.mutex);
    const std::uint64_t ticket = q.nextTicket++;
    q.turnGiven.wait(lock, [&] { return ticket < q.finished + q.slots; });
  }
  ~HashingTurn() {
    Queue& q = TheQueue();
    {
      std::lock_guard lock(q.mutex);
      ++q.finished;
    }
    // Everyone is woken because each waiter watches for its own ticket. Waking just one could pick
    // a thread whose turn has not come, while the one that may go sleeps on.
    q.turnGiven.notify_all();
  }
  // A copy would count the same turn as finished twice and let more hashes run than there are
  // slots.
  HashingTurn(const HashingTurn&) = delete;
  HashingTurn& operator=(const HashingTurn&) = delete;

 private:
  struct Queue {
    std::mutex mutex;
    std::condition_variable turnGiven;
    std::uint64_t nextTicket = 0;  // the ticket the next asker takes
    std::uint64_t finished = 0;    // turns over so far
    // hardware_concurrency may answer 0 when the number of cores is unknown; the lower bound of 1
    // keeps the first ticket from waiting forever.
    const std::uint64_t slots = std::clamp(std::thread::hardware_concurrency(), 1u, 1024u);
  };
  // One queue for the whole process, made at first use, so that hashing and verifying draw on the
  // same slots.
  static Queue& TheQueue() {
    static Queue queue;
    return queue;
  }
};

}  // namespace

// The result is a text that carries its own salt and cost settings, so VerifyPassword needs
// nothing else, and hashing the same password twice gives different texts. They can be checked
// only with VerifyPassword, not compared with each other. The turn is given back by its destructor
// even when this throws.
std::string HashPassword(const std::string& password) {
  char out[crypto_pwhash_STRBYTES];
  HashingTurn turn;
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw StoreError("out of memory while hashing a password");
  return out;
}

bool VerifyPassword(const std::string& hash, const std::string& password) {
  // what is not a hash of ours is refused without taking a turn
  if (hash.rfind("$argon2", 0) != 0) return false;
  // Verifying computes the hash again with the settings written in the stored one, so it costs
  // time and memory like the hashing itself and has to wait its turn too.
  HashingTurn turn;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// ---------------------------------------------------------------- store

namespace {

// The connections this thread holds, by store: an operation called inside
// another (or inside a transaction) uses its caller's connection.
thread_local std::vector<std::pair<const CourseStore*, SqlConnection*>> tHeld;

// Whole seconds since 1970, used for the expiry of sessions. The other dates in the tables are
// fractional days from NowDays; the two must not be compared with each other.
std::int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

CourseStore::CourseStore(const std::string& location) : location_(location) {
  // sodium_init answers 1 when the library was already started, so only a negative value is a
  // failure and a second store in the same process is fine.
  if (sodium_init() < 0) throw StoreError("libsodium could not start");
  if (IsPostgresLocation(location)) {
    engine_ = Engine::Postgres;
    maxConnections_ = 8;
  } else {
    // SQLite lets one writer in at a time anyway; a single connection also
    // keeps ":memory:" one database.
    engine_ = Engine::Sqlite;
    maxConnections_ = 1;
  }
  // The engine and the connection limit must be set before this point, since taking the first
  // connection uses both. A migration that fails throws out of the constructor, so no store exists
  // with an outdated schema.
  Lease lease(*this);
  MigrateSchema(*lease);
}

CourseStore::~CourseStore() = default;

// Hands out an idle connection, opens a new one while there is room, or waits until Give or a
// failed opening makes room. The pointer is borrowed: connections_ keeps the ownership, and idle_
// only lists those nobody is using.
SqlConnection* CourseStore::Take() {
  std::unique_lock<std::mutex> guard(poolLock_);
  poolFree_.wait(guard, [&] { return !idle_.empty() || connections_.size() < maxConnections_; });
  if (!idle_.empty()) {
    SqlConnection* c = idle_.back();
    idle_.pop_back();
    return c;
  }
  // a new connection, opened outside the lock with its place reserved
  connections_.push_back(nullptr);
  // Opening may be slow, and the others can take and give connections meanwhile. The null entry
  // counts towards the limit: with 7 of 8 open, a second thread arriving now sees 8 and waits
  // instead of opening a ninth.
  guard.unlock();
  std::unique_ptr<SqlConnection> opened;
  try {
    opened = engine_ == Engine::Postgres ? OpenPostgres(location_) : OpenSqlite(location_);
  } catch (...) {
    guard.lock();
    // Null entries are interchangeable, so removing any one of them releases one reserved place. A
    // waiter is woken to try for it, and the caller gets the original error.
    connections_.erase(std::find(connections_.begin(), connections_.end(), nullptr));
    poolFree_.notify_one();
    throw;
  }
  // The list may have changed while the lock was released, so the place is searched for again and
  // not remembered by its position.
  guard.lock();
  SqlConnection* c = opened.get();
  *std::find(connections_.begin(), connections_.end(), nullptr) = std::move(opened);
  return c;
}

void CourseStore::Give(SqlConnection* connection) {
  std::lock_guard<std::mutex> guard(poolLock_);
  if (connection->Healthy()) {
    idle_.push_back(connection);
  } else {
    // lost (or left inside a transaction): the next one is opened afresh
    connections_.erase(std::find_if(connections_.begin(), connections_.end(),
                                    [&](const auto& c) { return c.get() == connection; }));
  }
  // Either way one thread can go on: with the connection just returned, or by opening one in the
  // place left free.
  poolFree_.notify_one();
}

// Looks first for a connection this thread already holds for the same store. Without that, a
// nested operation on SQLite would wait for the only connection while its own caller held it. It
// also lets the nested operation see the uncommitted changes of its caller's transaction.
CourseStore::Lease::Lease(CourseStore& store) : store_(store) {
  for (const auto& [s, c] : tHeld) {
    if (s == &store) {
      connection_ = c;
      return;
    }
  }
  connection_ = store.Take();
  owned_ = true;
  tHeld.emplace_back(&store, connection_);
}

// Only the Lease that took the connection returns it. The entry in tHeld goes first: once given
// back, the connection may belong to another thread, and this one must not find it again.
CourseStore::Lease::~Lease() {
  if (!owned_) return;
  tHeld.erase(std::find(tHeld.begin(), tHeld.end(), std::make_pair(static_cast<const CourseStore*>(&store_), connection_)));
  store_.Give(connection_);
}

// Only a Transaction that takes the connection itself begins one; inside another it joins that
// one, and its Commit does nothing. It must therefore be made before any plain Lease of the same
// operation: made after one, it would find the connection held and begin nothing.
CourseStore::Transaction::Transaction(CourseStore& store) : lease_(store) {
  if (lease_.Owned()) {
    lease_->Begin();
    open_ = true;
  }
}

// Undoes whatever was not committed, after an exception or an early return alike. It runs before
// the lease_ member is destroyed, so the connection is still held here. The error is caught
// because throwing from a destructor would end the program.
CourseStore::Transaction::~Transaction() {
  if (open_) {
    try {
      lease_->Execute("ROLLBACK");
    } catch (const StoreError&) {
      // nothing was begun that could be kept
    }
  }
}

void CourseStore::Transaction::Commit() {
  if (open_) lease_->Execute("COMMIT");
  // Reached only when COMMIT did not throw; after a failure open_ stays true and the destructor
  // rolls back.
  open_ = false;
}

int CourseStore::SchemaVersion() {
  Lease lease(*this);
  return StoredSchemaVersion(*lease);
}

void CourseStore::PutLearner(const Learner& l) {
  Transaction work(*this);
  Lease lease(*this);
  auto existing = FindLearnerByLogin(l.login);
  // An id given by the caller wins, then the id already stored for this login, then a new one.
  // Saving a known login with an empty id thus keeps its identity, while a given id replaces the
  // stored one. The search runs on the same connection, within this transaction. The disabled mark
  // is not among the columns written, so an update leaves it as it was.
  std::string id = !l.id.empty() ? l.id : existing ? existing->id : NewIdentifier();
  Statement s(*lease,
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
  work.Commit();
}

// Keeps one row per learner, module and lesson and overwrites it whatever its state, unlike
// StartViewing, which leaves a finished lesson finished.
void CourseStore::PutLessonState(const std::string& learnerId, const LessonState& state) {
  Lease lease(*this);
  Statement st(*lease,
               "INSERT INTO lesson_states(learner_id, module, lesson, file, state, scene) "
               "VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(learner_id, module, lesson) DO UPDATE SET "
               "file = excluded.file, state = excluded.state, scene = excluded.scene");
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
  Transaction work(*this);
  Lease lease(*this);
  // imports on several servers at once take turns for the positions
  lease->LockForTransaction("lectorio questionnaires");
  int position = 0;
  {
    // Read before the old questionnaire is deleted, so one imported again moves to the end: with
    // positions 1 to 5, replacing number 3 stores it as 6 and leaves a gap. An empty table counts
    // as 0, and the first gets 1.
    Statement count(*lease, "SELECT COALESCE(MAX(position), 0) FROM questionnaires");
    if (count.Step()) position = static_cast<int>(count.Int(0));
  }
  const std::string& id = questionnaire.id;
  Statement del(*lease, "DELETE FROM questionnaires WHERE id = ?1");
  del.Bind(1, id).Run();
  Statement ins(*lease, "INSERT INTO questionnaires(id, module, chapter, quota, position) VALUES(?1, ?2, ?3, ?4, ?5)");
  ins.Bind(1, id)
      .Bind(2, questionnaire.module)
      .Bind(3, questionnaire.chapter)
      .Bind(4, questionnaire.quota)
      .Bind(5, position + 1);
  ins.Run();
  int qpos = 0;
  for (const QuestionRow& q : questions) {
    Statement qs(*lease,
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
    // Answers of different questions may come mixed: for the keys A, B, A the positions are 1, 1,
    // 2. If apos is still 0 after the search, the key is new and starts at 1.
    for (auto& [key, count] : numbered)
      if (key == a.questionKey) apos = ++count;
    if (apos == 0) numbered.emplace_back(a.questionKey, apos = 1);
    Statement as(*lease,
                 "INSERT INTO answers(questionnaire_id, question_key, position, text, correct) "
                 "VALUES(?1, ?2, ?3, ?4, ?5)");
    as.Bind(1, id).Bind(2, a.questionKey).Bind(3, apos).Bind(4, a.text).Bind(5, a.correct ? 1 : 0);
    as.Run();
  }
  work.Commit();
}

namespace {

// Reads the columns by number, so their order in kLearnerColumns and the indexes here must change
// together.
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
  l.disabled = s.Int(8) != 0;
  return l;
}

constexpr const char* kLearnerColumns =
    "SELECT id, login, password_hash, form_password_hash, treatment, names, surnames, number, disabled FROM "
    "learners ";

double NowDays() { return lectorio::Now(); }

}  // namespace

bool CourseStore::SetLearnerPasswords(const std::string& login, const std::string& passwordHash,
                                      const std::string& formPasswordHash) {
  Lease lease(*this);
  Statement s(*lease,
              "UPDATE learners SET password_hash = ?2, form_password_hash = ?3 WHERE login_key = ?1 RETURNING id");
  s.Bind(1, LoginKey(login)).Bind(2, passwordHash).Bind(3, formPasswordHash);
  // RETURNING yields a row only when a learner was updated, so this tells whether the login
  // exists.
  bool found = s.Step();
  s.Run();
  return found;
}

// The mark and the end of the learner's sessions are committed together. For an unknown login it
// returns early, and the transaction, which changed nothing, is rolled back.
bool CourseStore::DisableLearner(const std::string& login) {
  Transaction work(*this);
  Lease lease(*this);
  Statement s(*lease, "UPDATE learners SET disabled = 1 WHERE login_key = ?1 RETURNING id");
  s.Bind(1, LoginKey(login));
  if (!s.Step()) return false;
  const std::string id = s.Text(0);
  s.Run();
  Statement end(*lease, "DELETE FROM sessions WHERE learner_id = ?1");
  end.Bind(1, id).Run();
  work.Commit();
  return true;
}

void CourseStore::PutTutor(const std::string& login, const std::string& passwordHash) {
  Transaction work(*this);
  Lease lease(*this);
  Statement s(*lease,
              "INSERT INTO tutors(id, login, login_key, password_hash) VALUES(?1, ?2, ?3, ?4) "
              "ON CONFLICT(login_key) DO UPDATE SET login = excluded.login, password_hash = excluded.password_hash "
              "RETURNING id");
  s.Bind(1, NewIdentifier()).Bind(2, login).Bind(3, LoginKey(login)).Bind(4, passwordHash);
  // The new identifier is used only for a new tutor; on a known login the stored id stays, and
  // RETURNING gives that one. The sessions deleted next are therefore the right ones, and a new
  // password makes the tutor log in again everywhere.
  const std::string id = s.Step() ? s.Text(0) : std::string();
  s.Run();
  Statement end(*lease, "DELETE FROM tutor_sessions WHERE tutor_id = ?1");
  end.Bind(1, id).Run();
  work.Commit();
}

std::optional<Tutor> CourseStore::FindTutorByLogin(const std::string& login) {
  Lease lease(*this);
  Statement s(*lease, "SELECT id, login, password_hash FROM tutors WHERE login_key = ?1");
  s.Bind(1, LoginKey(login));
  if (!s.Step()) return std::nullopt;
  return Tutor{s.Text(0), s.Text(1), s.Text(2)};
}

namespace {

// An empty text stands for a date not set, such as the end of a viewing still open.
std::string DateText(const Statement& s, int column) {
  if (s.IsNull(column)) return {};
  // days since 1899-12-30, to the second
  const double days = s.Real(column);
  // 25569 is the number of days from 1899-12-30 to 1970-01-01, and the 0.5 rounds to the nearest
  // second. 45000.25 gives 19431.25 days, or 1678860000 seconds, shown as "2023-03-15 06:00:00".
  const auto seconds = static_cast<std::int64_t>((days - 25569.0) * 86400.0 + 0.5);
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &tm);
  return out;
}

// Keeps a missing number apart from a zero: a viewing that has not ended shows an empty text, one
// left uncompleted shows "0".
std::string IntText(const Statement& s, int column) {
  return s.IsNull(column) ? std::string() : std::to_string(s.Int(column));
}

}  // namespace

std::vector<std::vector<std::string>> CourseStore::ViewingsReport(const std::optional<std::string>& learnerId) {
  Lease lease(*this);
  Statement s(*lease,
              std::string("SELECT l.login, v.module, v.lesson, v.started, v.ended, v.completed, v.first_scene, "
                          "v.last_scene FROM viewings v JOIN learners l ON l.id = v.learner_id ") +
                  (learnerId ? "WHERE v.learner_id = ?1 " : "") + "ORDER BY v.started, v.id");
  // The parameter exists only when the WHERE clause was added above, so both depend on the same
  // condition.
  if (learnerId) s.Bind(1, *learnerId);
  std::vector<std::vector<std::string>> rows;
  while (s.Step())
    rows.push_back({s.Text(0), s.Text(1), s.Text(2), DateText(s, 3), DateText(s, 4), IntText(s, 5), IntText(s, 6),
                    IntText(s, 7)});
  return rows;
}

// Attempts made without a learner are listed with an empty login, hence the LEFT JOIN. Attempts
// without a stored result do not appear.
std::vector<std::vector<std::string>> CourseStore::ScoresReport() {
  Lease lease(*this);
  Statement s(*lease,
              "SELECT COALESCE(l.login, ''), q.id, q.module, q.chapter, r.correct, r.points, r.stored "
              "FROM results r JOIN attempts a ON a.id = r.attempt_id JOIN questionnaires q ON q.id = a.questionnaire_id "
              "LEFT JOIN learners l ON l.id = a.learner_id ORDER BY r.stored, r.attempt_id");
  std::vector<std::vector<std::string>> rows;
  while (s.Step())
    rows.push_back({s.Text(0), s.Text(1), s.Text(2), s.Text(3), IntText(s, 4), IntText(s, 5), DateText(s, 6)});
  return rows;
}

// Merges the lesson states with the viewings before counting. A lesson in state E that also has a
// completed viewing gives the rows 0 and 1; MAX makes it one lesson, done. States other than E and
// F are left out, and a learner with no lessons still appears, with 0 of 0.
std::vector<LearnerProgress> CourseStore::LearnersProgress() {
  Lease lease(*this);
  // a lesson counts once, as completed when any of its rows says so
  Statement s(*lease,
              "SELECT l.id, l.login, l.names, l.surnames, l.disabled, COALESCE(SUM(p.done), 0), COUNT(p.lesson) "
              "FROM learners l LEFT JOIN ("
              "  SELECT learner_id, module, lesson, MAX(done) AS done FROM ("
              "    SELECT learner_id, module, lesson, CASE WHEN state = 'F' THEN 1 ELSE 0 END AS done "
              "    FROM lesson_states WHERE state IN ('E', 'F') "
              "    UNION ALL "
              "    SELECT learner_id, module, lesson, CASE WHEN completed = 1 THEN 1 ELSE 0 END FROM viewings"
              "  ) AS seen GROUP BY learner_id, module, lesson"
              ") AS p ON p.learner_id = l.id "
              "GROUP BY l.id, l.login, l.login_key, l.names, l.surnames, l.disabled ORDER BY l.login_key, l.id");
  std::vector<LearnerProgress> out;
  while (s.Step())
    out.push_back(LearnerProgress{s.Text(0), s.Text(1), s.Text(2), s.Text(3), s.Int(4) != 0, s.Int(5), s.Int(6)});
  return out;
}

// Disabled learners are found as well; the caller has to look at the disabled field.
std::optional<Learner> CourseStore::FindLearnerByLogin(const std::string& login) {
  Lease lease(*this);
  Statement s(*lease, std::string(kLearnerColumns) + "WHERE login_key = ?1");
  s.Bind(1, LoginKey(login));
  if (!s.Step()) return std::nullopt;
  return LearnerFrom(s);
}

std::optional<Learner> CourseStore::FindLearnerById(const std::string& id) {
  Lease lease(*this);
  Statement s(*lease, std::string(kLearnerColumns) + "WHERE id = ?1");
  s.Bind(1, id);
  if (!s.Step()) return std::nullopt;
  return LearnerFrom(s);
}

// Returns the token itself, which cannot be had again later, as only its hash is stored.
std::string CourseStore::CreateSession(const std::string& learnerId, const std::string& courseId,
                                       const std::string& computer) {
  Lease lease(*this);
  const std::string token = NewToken();
  const std::int64_t now = UnixNow();
  // sessions that ended go as new ones come
  Statement old(*lease, "DELETE FROM sessions WHERE expires <= ?1");
  // Deletes what expires at this very second too, in step with SessionLearner, which asks for a
  // later expiry: a session expiring at 1000 is good at 999 and over at 1000.
  old.Bind(1, now).Run();
  Statement s(*lease,
              "INSERT INTO sessions(token_hash, learner_id, course_id, computer, created, expires) "
              "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
  s.Bind(1, TokenHash(token))
      .Bind(2, learnerId)
      .Bind(3, courseId)
      .Bind(4, computer)
      .Bind(5, NowDays())
      .Bind(6, now + kSessionSeconds);
  s.Run();
  return token;
}

// The learner is checked on each call and not just at login, so a disabled one is refused even if
// a session row remains. An unknown, expired or empty token gives no learner.
std::optional<std::string> CourseStore::SessionLearner(const std::string& token) {
  Lease lease(*this);
  if (token.empty()) return std::nullopt;
  Statement s(*lease,
              "SELECT s.learner_id FROM sessions s JOIN learners l ON l.id = s.learner_id "
              "WHERE s.token_hash = ?1 AND s.expires > ?2 AND l.disabled = 0");
  s.Bind(1, TokenHash(token)).Bind(2, UnixNow());
  if (!s.Step()) return std::nullopt;
  return s.Text(0);
}

void CourseStore::DeleteSession(const std::string& token) {
  Lease lease(*this);
  Statement s(*lease, "DELETE FROM sessions WHERE token_hash = ?1");
  s.Bind(1, TokenHash(token));
  s.Run();
}

// Works like CreateSession but on a table and a duration of its own, so a learner's token is not
// accepted as a tutor's, nor the other way round.
std::string CourseStore::CreateTutorSession(const std::string& tutorId) {
  Lease lease(*this);
  const std::string token = NewToken();
  const std::int64_t now = UnixNow();
  Statement old(*lease, "DELETE FROM tutor_sessions WHERE expires <= ?1");
  old.Bind(1, now).Run();
  Statement s(*lease, "INSERT INTO tutor_sessions(token_hash, tutor_id, expires) VALUES(?1, ?2, ?3)");
  s.Bind(1, TokenHash(token)).Bind(2, tutorId).Bind(3, now + kTutorSessionSeconds).Run();
  return token;
}

std::optional<Tutor> CourseStore::SessionTutor(const std::string& token) {
  if (token.empty()) return std::nullopt;
  Lease lease(*this);
  Statement s(*lease,
              "SELECT t.id, t.login FROM tutor_sessions s JOIN tutors t ON t.id = s.tutor_id "
              "WHERE s.token_hash = ?1 AND s.expires > ?2");
  s.Bind(1, TokenHash(token)).Bind(2, UnixNow());
  if (!s.Step()) return std::nullopt;
  // The password hash is left empty here; a password check needs the Tutor from FindTutorByLogin.
  return Tutor{s.Text(0), s.Text(1), std::string()};
}

void CourseStore::DeleteTutorSession(const std::string& token) {
  Lease lease(*this);
  Statement s(*lease, "DELETE FROM tutor_sessions WHERE token_hash = ?1");
  s.Bind(1, TokenHash(token)).Run();
}

std::vector<LessonState> CourseStore::LessonStates(const std::string& learnerId) {
  Lease lease(*this);
  Statement s(*lease,
              "SELECT module, lesson, file, state, scene FROM lesson_states WHERE learner_id = ?1 "
              "ORDER BY module, lesson");
  s.Bind(1, learnerId);
  std::vector<LessonState> out;
  while (s.Step())
    out.push_back(LessonState{s.Text(0), s.Text(1), s.Text(2), s.Text(3), static_cast<std::int32_t>(s.Int(4))});
  return out;
}

// Adds a new viewing each time, but keeps one state per lesson. A lesson left at scene 7 keeps
// that scene, since only the state is updated, and a finished one stays F while it is seen again.
// Both writes are committed together, so no viewing exists without its lesson state.
std::string CourseStore::StartViewing(const std::string& learnerId, const std::string& module,
                                      const std::string& lesson) {
  Transaction work(*this);
  Lease lease(*this);
  std::string id = NewIdentifier();
  Statement v(*lease, "INSERT INTO viewings(id, learner_id, module, lesson, started) VALUES(?1, ?2, ?3, ?4, ?5)");
  v.Bind(1, id).Bind(2, learnerId).Bind(3, module).Bind(4, lesson).Bind(5, NowDays());
  v.Run();
  Statement st(*lease,
               "INSERT INTO lesson_states(learner_id, module, lesson, state, scene) VALUES(?1, ?2, ?3, 'E', 0) "
               "ON CONFLICT(learner_id, module, lesson) DO UPDATE SET state = 'E' WHERE lesson_states.state <> 'F'");
  st.Bind(1, learnerId).Bind(2, module).Bind(3, lesson);
  st.Run();
  work.Commit();
  return id;
}

// Tells whose viewing it is. EndViewing goes by the id alone, so a caller that must know the owner
// has to ask here first.
std::optional<std::string> CourseStore::ViewingLearner(const std::string& viewingId) {
  Lease lease(*this);
  Statement s(*lease, "SELECT learner_id FROM viewings WHERE id = ?1");
  s.Bind(1, viewingId);
  if (!s.Step()) return std::nullopt;
  return s.Text(0);
}

// Closes the viewing and carries its outcome to the lesson's state, found through the viewing's
// own learner, module and lesson. An unknown id matches no row in either update and passes without
// an error.
void CourseStore::EndViewing(const std::string& viewingId, bool completed, std::int32_t firstScene,
                             std::int32_t lastScene) {
  Transaction work(*this);
  Lease lease(*this);
  Statement v(*lease,
              "UPDATE viewings SET ended = ?2, completed = ?3, first_scene = ?4, last_scene = ?5 WHERE id = ?1");
  v.Bind(1, viewingId).Bind(2, NowDays()).Bind(3, completed ? 1 : 0).Bind(4, firstScene).Bind(5, lastScene);
  v.Run();
  // A completed lesson starts again at scene 0; otherwise it resumes where the
  // learner left it.
  Statement st(*lease,
               "UPDATE lesson_states SET state = ?2, scene = ?3 WHERE (learner_id, module, lesson) = "
               "(SELECT learner_id, module, lesson FROM viewings WHERE id = ?1)");
  // Leaving at scene 12 stores E and 12; completing the lesson stores F and 0, whatever the last
  // scene was.
  st.Bind(1, viewingId).Bind(2, std::string(completed ? "F" : "E")).Bind(3, completed ? 0 : lastScene);
  st.Run();
  work.Commit();
}

std::vector<QuestionnaireRow> CourseStore::Questionnaires() {
  Lease lease(*this);
  Statement s(*lease, "SELECT id, module, chapter, quota FROM questionnaires ORDER BY position");
  std::vector<QuestionnaireRow> out;
  while (s.Step()) out.push_back(QuestionnaireRow{s.Text(0), s.Text(1), s.Text(2), static_cast<std::int32_t>(s.Int(3))});
  return out;
}

std::optional<QuestionnaireRow> CourseStore::FindQuestionnaire(const std::string& id) {
  Lease lease(*this);
  Statement s(*lease, "SELECT id, module, chapter, quota FROM questionnaires WHERE id = ?1");
  s.Bind(1, id);
  if (!s.Step()) return std::nullopt;
  return QuestionnaireRow{s.Text(0), s.Text(1), s.Text(2), static_cast<std::int32_t>(s.Int(3))};
}

std::vector<QuestionRow> CourseStore::Questions(const std::string& questionnaireId) {
  Lease lease(*this);
  Statement s(*lease,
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

// Answers come grouped by question key, in their imported order within each group. The groups
// follow the order of the keys, not of the questions, so they must be matched by key.
std::vector<AnswerRow> CourseStore::Answers(const std::string& questionnaireId) {
  Lease lease(*this);
  Statement s(*lease,
              "SELECT question_key, text, correct FROM answers WHERE questionnaire_id = ?1 "
              "ORDER BY question_key, position");
  s.Bind(1, questionnaireId);
  std::vector<AnswerRow> out;
  while (s.Step()) out.push_back(AnswerRow{s.Text(0), s.Text(1), s.Int(2) != 0});
  return out;
}

std::string CourseStore::CreateAttempt(const std::string& questionnaireId, const std::optional<std::string>& learnerId) {
  Lease lease(*this);
  std::string id = NewIdentifier();
  Statement s(*lease, "INSERT INTO attempts(id, questionnaire_id, learner_id, drawn) VALUES(?1, ?2, ?3, ?4)");
  s.Bind(1, id).Bind(2, questionnaireId).BindOptional(3, learnerId).Bind(4, NowDays());
  s.Run();
  return id;
}

// Has three outcomes: no outer value for an unknown attempt, an outer value with nothing inside
// for an attempt without a learner, and otherwise the learner's id. Callers must test both levels.
std::optional<std::optional<std::string>> CourseStore::AttemptLearner(const std::string& attemptId) {
  Lease lease(*this);
  Statement s(*lease, "SELECT learner_id FROM attempts WHERE id = ?1");
  s.Bind(1, attemptId);
  if (!s.Step()) return std::nullopt;
  // The inner type is spelled out because a plain nullopt would become the outer one and make the
  // attempt look unknown.
  if (s.IsNull(0)) return std::optional<std::string>{};
  return std::optional<std::string>{s.Text(0)};
}

// Keeps one result per attempt: sending it again replaces the points and the date instead of
// adding a second row.
void CourseStore::StoreResult(const std::string& attemptId, std::int32_t correct, std::int32_t points) {
  Lease lease(*this);
  Statement s(*lease, "INSERT INTO results(attempt_id, correct, points, stored) VALUES(?1, ?2, ?3, ?4) "
                 "ON CONFLICT(attempt_id) DO UPDATE SET correct = excluded.correct, points = excluded.points, "
                 "stored = excluded.stored");
  s.Bind(1, attemptId).Bind(2, correct).Bind(3, points).Bind(4, NowDays());
  s.Run();
}

}  // namespace lectorio::courseserver
