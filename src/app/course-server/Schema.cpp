/*
 * Brings a database to a wanted schema version by running, in order, the migrations it has not had
 * yet. The SQL is written once with marks for the types that differ, and ForEngine fills them in
 * for SQLite or PostgreSQL just before it runs. Each migration and the record of its version are
 * committed in one transaction, under a lock shared by the servers, so the stored version matches
 * the tables. A database newer than the list is refused with a StoreError.
 */
#include "app/course-server/Schema.h"

#include <string>
#include <vector>

namespace lectorio::courseserver {

namespace {

struct Migration {
  int version;
  const char* sql;  // {real}, {blob} and {int64} stand for each engine's types
};

// Versions must rise along the list: MigrateSchema stops at the first one above its target, and
// LatestSchemaVersion reads the last. Scripts 2 and 3 have no IF NOT EXISTS on their tables and
// would fail if run twice, so they rely on the stored version. In script 2, a session created at
// 25569.5 (noon on 1970-01-01) gets 0.5 * 86400 + 86400 = 129600 as its expiry.
const std::vector<Migration>& Migrations() {
  static const std::vector<Migration> list = {
      {1, R"sql(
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
  created {real} NOT NULL);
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
  started {real} NOT NULL,
  ended {real},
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
  picture {blob},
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
  drawn {real} NOT NULL);
CREATE TABLE IF NOT EXISTS results(
  attempt_id TEXT PRIMARY KEY REFERENCES attempts(id) ON DELETE CASCADE,
  correct INTEGER NOT NULL,
  points INTEGER NOT NULL,
  stored {real} NOT NULL);
)sql"},
      // Sessions end: each has the second (Unix time) it expires at, which
      // every server sharing the database checks. Sessions of before are
      // given a day from their creation (kept in days since 1899-12-30).
      // Learners may be disabled, tutors have accounts of their own, and the
      // reports find their rows by learner.
      {2, R"sql(
CREATE TABLE tutors(
  id TEXT PRIMARY KEY,
  login TEXT NOT NULL,
  login_key TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL);
ALTER TABLE sessions ADD COLUMN expires {int64} NOT NULL DEFAULT 0;
UPDATE sessions SET expires = CAST((created - 25569) * 86400 AS {int64}) + 86400;
CREATE INDEX sessions_expires ON sessions(expires);
ALTER TABLE learners ADD COLUMN disabled INTEGER NOT NULL DEFAULT 0;
CREATE INDEX viewings_learner ON viewings(learner_id);
CREATE INDEX attempts_learner ON attempts(learner_id);
)sql"},
      // Tutors sign in to their pages with sessions of their own, kept apart
      // from the learners' so that no learner's token opens them.
      {3, R"sql(
CREATE TABLE tutor_sessions(
  token_hash TEXT PRIMARY KEY,
  tutor_id TEXT NOT NULL REFERENCES tutors(id) ON DELETE CASCADE,
  expires {int64} NOT NULL);
CREATE INDEX tutor_sessions_expires ON tutor_sessions(expires);
CREATE INDEX tutor_sessions_tutor ON tutor_sessions(tutor_id);
)sql"},
  };
  return list;
}

// No replacement contains a mark, so searching on from the same position comes to an end. {int64}
// is needed because PostgreSQL's INTEGER has 32 bits, while SQLite's holds 64.
std::string ForEngine(std::string sql, Engine engine) {
  auto replace = [&](const std::string& token, const char* sqlite, const char* postgres) {
    for (std::size_t at = sql.find(token); at != std::string::npos; at = sql.find(token, at))
      sql.replace(at, token.size(), engine == Engine::Sqlite ? sqlite : postgres);
  };
  replace("{real}", "REAL", "DOUBLE PRECISION");
  replace("{blob}", "BLOB", "BYTEA");
  replace("{int64}", "INTEGER", "BIGINT");
  return sql;
}

// Each engine lists its tables in a catalog of its own. For PostgreSQL only the current schema
// counts, so a table of the same name in another schema is not taken for ours.
bool TableExists(SqlConnection& c, const char* table) {
  Statement s(c, c.Kind() == Engine::Sqlite
                     ? "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?1"
                     : "SELECT COUNT(*) FROM pg_catalog.pg_tables WHERE schemaname = current_schema() AND tablename = ?1");
  s.Bind(1, table);
  return s.Step() && s.Int(0) > 0;
}

}  // namespace

int LatestSchemaVersion() { return Migrations().back().version; }

int StoredSchemaVersion(SqlConnection& c) {
  // A database may have the tables of version 1 without a schema_version table; its learners table
  // gives it away. With neither table it counts as empty, version 0.
  if (!TableExists(c, "schema_version")) return TableExists(c, "learners") ? 1 : 0;
  Statement s(c, "SELECT MAX(version) FROM schema_version");
  // MAX over an empty table still gives one row, holding NULL, hence the IsNull test.
  return s.Step() && !s.IsNull(0) ? static_cast<int>(s.Int(0)) : 0;
}

void MigrateSchema(SqlConnection& c, int upTo) {
  // A negative upTo asks for the newest version; 0 migrates nothing.
  const int target = upTo < 0 ? LatestSchemaVersion() : upTo;
  for (const Migration& m : Migrations()) {
    if (m.version > target) break;
    // One transaction for each migration: when version 3 fails, version 2 stays committed and a
    // later run goes on from there. Begin comes first because the lock lasts only as long as the
    // transaction.
    c.Begin();
    try {
      c.LockForTransaction("lectorio schema");
      // read again under the lock: another server may have just migrated
      int stored = StoredSchemaVersion(c);
      if (stored > LatestSchemaVersion())
        throw StoreError("the database is at schema version " + std::to_string(stored) +
                         ", newer than this program's " + std::to_string(LatestSchemaVersion()));
      // With 1 stored and 3 as the target, the first round commits without changes and the next
      // two run scripts 2 and 3.
      if (stored < m.version) {
        c.Execute(ForEngine(m.sql, c.Kind()));
        c.Execute("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)");
        // Deleting before the insert keeps a single row, the version just reached. The table
        // itself may be missing until the first migration recorded here.
        c.Execute("DELETE FROM schema_version");
        Statement v(c, "INSERT INTO schema_version(version) VALUES(?1)");
        v.Bind(1, m.version).Run();
      }
      c.Execute("COMMIT");
    } catch (...) {
      // A failing ROLLBACK is caught here so that the throw below still passes on the error that
      // stopped the migration.
      try {
        c.Execute("ROLLBACK");
      } catch (const StoreError&) {
        // the transaction is gone with the connection
      }
      throw;
    }
  }
  // a database already newer than this program is refused even when there
  // was nothing to migrate
  int stored = StoredSchemaVersion(c);
  // With upTo at 0 the loop ends before its own check, and this one alone refuses a newer
  // database.
  if (stored > LatestSchemaVersion())
    throw StoreError("the database is at schema version " + std::to_string(stored) +
                     ", newer than this program's " + std::to_string(LatestSchemaVersion()));
}

}  // namespace lectorio::courseserver
