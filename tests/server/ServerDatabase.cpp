/*
 * Gives the server tests a database on either engine and lets them look into it without going
 * through the server. SQLite uses a file in the test's scratch folder, while PostgreSQL uses a
 * temporary cluster that is started on first use, shared by the whole process and removed at exit,
 * with a new database in it for each ServerDatabase. The password address goes into location_, and
 * the inspecting methods use a local socket that needs no password. Those methods open and close a
 * connection per call, so nothing stays open between them, and failures are thrown as
 * std::runtime_error.
 */
#include "server/ServerDatabase.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

#include "server/ServerHarness.h"
#include "support/TestSupport.h"

namespace lectorio::test {

namespace fs = std::filesystem;

std::string EngineName(DbEngine engine) { return engine == DbEngine::Sqlite ? "Sqlite" : "Postgres"; }

namespace {

// Gives two digits per byte, so 12 bytes make 24 characters. The %02x keeps the leading zero of
// small values, and the buffer holds two digits and the terminator.
std::string RandomHex(int bytes) {
  std::random_device random;
  std::string out;
  for (int i = 0; i < bytes; ++i) {
    char b[3];
    std::snprintf(b, sizeof b, "%02x", static_cast<unsigned>(random() & 0xFF));
    out += b;
  }
  return out;
}

// The newest PostgreSQL's programs among Debian's installed versions.
fs::path PostgresBin() {
  fs::path best;
  int bestVersion = -1;
  std::error_code error;
  // With an error code, a missing folder gives an empty loop instead of an exception, and the
  // clearer message below is thrown.
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error)) {
    const fs::path bin = entry.path() / "bin";
    if (!fs::exists(bin / "initdb") || !fs::exists(bin / "pg_ctl")) continue;
    // Versions are compared as numbers, because as text "9" would sort after "16".
    const int version = std::atoi(entry.path().filename().c_str());
    if (version > bestVersion) {
      bestVersion = version;
      best = bin;
    }
  }
  if (best.empty())
    throw std::runtime_error("PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb): scripts/install-deps.sh installs it");
  return best;
}

// As root, the cluster's programs run as "nobody".
std::string AsClusterUser(const std::string& command) {
  // PostgreSQL refuses to run as root. The prefix covers one program with its arguments, so the
  // command must not be a chain of several.
  return geteuid() == 0 ? "runuser -u nobody -- " + command : command;
}

void Check(const CommandResult& r, const std::string& what) {
  if (r.exitCode != 0) throw std::runtime_error(what + " failed: " + r.out + r.err);
}

std::string SqlitePlaceholders(const std::string& sql) { return sql; }
std::string PostgresPlaceholders(const std::string& sql) {
  std::string out = sql;
  // Only the mark changes, so ?1 becomes $1 and ?12 becomes $12, while a question mark without a
  // digit after it stays. The bound i + 1 also copes with an empty text.
  for (std::size_t i = 0; i + 1 < out.size(); ++i)
    if (out[i] == '?' && out[i + 1] >= '0' && out[i + 1] <= '9') out[i] = '$';
  return out;
}

}  // namespace

// ---------------------------------------------------------------- cluster

PostgresCluster& PostgresCluster::Shared() {
  // Constructed on the first call, so a run that uses only SQLite needs no PostgreSQL installed.
  static PostgresCluster cluster;
  return cluster;
}

PostgresCluster::PostgresCluster() {
  bin_ = PostgresBin();
  // mkdtemp writes the final name into this buffer, so it has to be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/lectorio-pg-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  data_ = folder_ / "data";
  password_ = "pg-" + RandomHex(12);
  WriteFileText(folder_ / "password", password_ + "\n");
  if (geteuid() == 0) {
    passwd* nobody = getpwnam("nobody");
    if (!nobody) throw std::runtime_error("no user nobody to run PostgreSQL as");
    // mkdtemp makes the folder accessible to its owner only. Run as root, "nobody" could neither
    // read the password file nor create the data folder without this change.
    for (const fs::path& p : {folder_, folder_ / "password"})
      if (chown(p.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) throw std::runtime_error("chown failed");
  }
  // Socket connections are trusted and TCP connections need the password. SocketUri and
  // PasswordUri depend on this split.
  Check(RunCommand(AsClusterUser(ShellQuote((bin_ / "initdb").string()) + " -D " + ShellQuote(data_.string()) +
                                 " -U lectorio --pwfile=" + ShellQuote((folder_ / "password").string()) +
                                 " --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 --no-sync")),
        "initdb");
  port_ = FreeLoopbackPort();
  // fsync off: the tests kill servers, never the machine
  const std::string options = "-k " + folder_.string() + " -p " + std::to_string(port_) +
                              " -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200";
  // With -w the call returns once the server is ready or 60 seconds have passed, so CreateDatabase
  // can connect straight away. The options are quoted as a whole because pg_ctl takes them as one
  // argument.
  Check(RunCommand(AsClusterUser(ShellQuote((bin_ / "pg_ctl").string()) + " -D " + ShellQuote(data_.string()) +
                                 " -o " + ShellQuote(options) + " -w -t 60 -l " +
                                 ShellQuote((folder_ / "log").string()) + " start")),
        "pg_ctl start");
}

PostgresCluster::~PostgresCluster() {
  // An immediate stop skips the orderly shutdown, which is enough for data about to be deleted. It
  // still waits, so the files are not removed under a running server. The result is ignored
  // because a destructor should not throw.
  RunCommand(AsClusterUser(ShellQuote((bin_ / "pg_ctl").string()) + " -D " + ShellQuote(data_.string()) +
                           " -m immediate -w stop"));
  std::error_code error;
  fs::remove_all(folder_, error);
}

std::string PostgresCluster::CreateDatabase() {
  // The counter keeps names apart within the cluster: cursos_1, cursos_2 and so on.
  const std::string name = "cursos_" + std::to_string(++databases_);
  // The new database does not exist yet, so the connection goes to "postgres", which initdb
  // creates.
  PGconn* c = PQconnectdb(SocketUri("postgres").c_str());
  const std::string why = PQstatus(c) == CONNECTION_OK ? "" : PQerrorMessage(c);
  if (why.empty()) {
    PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    // The message belongs to the result and has to be copied before PQclear frees it.
    const std::string error = PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(c);
    if (!ok) throw std::runtime_error("CREATE DATABASE failed: " + error);
    return name;
  }
  PQfinish(c);
  throw std::runtime_error("cannot reach the test cluster: " + why);
}

std::string PostgresCluster::PasswordUri(const std::string& database) const {
  // The password consists of "pg-" and hex digits, so it needs no escaping inside the address.
  return "postgresql://lectorio:" + password_ + "@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

std::string PostgresCluster::UriWithoutPassword(const std::string& database) const {
  return "postgresql://lectorio@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

std::string PostgresCluster::SocketUri(const std::string& database) const {
  // The host part is empty and the host parameter names a folder; libpq takes a value starting
  // with a slash as the place of the socket. The port is still needed, as it is part of the
  // socket's file name.
  return "postgresql://lectorio@/" + database + "?host=" + folder_.string() + "&port=" + std::to_string(port_);
}

// ---------------------------------------------------------------- database

ServerDatabase::ServerDatabase(DbEngine engine, const fs::path& scratch) : engine_(engine) {
  if (engine == DbEngine::Sqlite) {
    // Only the name is fixed here. The file appears when something first opens it for writing.
    file_ = scratch / "course.db";
    location_ = file_.string();
  } else {
    PostgresCluster& cluster = PostgresCluster::Shared();
    const std::string name = cluster.CreateDatabase();
    location_ = cluster.PasswordUri(name);
    inspect_ = cluster.SocketUri(name);
  }
}

std::string ServerDatabase::ForEngine(std::string sql) const {
  auto replace = [&](const std::string& token, const char* sqlite, const char* postgres) {
    // The search resumes where the replacement starts, which ends because no replacement contains
    // its own token. For example, "id {int64}" becomes "id BIGINT" on PostgreSQL.
    for (std::size_t at = sql.find(token); at != std::string::npos; at = sql.find(token, at))
      sql.replace(at, token.size(), engine_ == DbEngine::Sqlite ? sqlite : postgres);
  };
  replace("{real}", "REAL", "DOUBLE PRECISION");
  replace("{blob}", "BLOB", "BYTEA");
  replace("{int64}", "INTEGER", "BIGINT");
  return sql;
}

// Returns the first row as text and ignores further ones. An empty vector means no row, and a NULL
// column reads "(null)". Parameters are written ?1, ?2 for both engines.
std::vector<std::string> ServerDatabase::QueryRow(const std::string& sql,
                                                  const std::vector<std::string>& parameters) const {
  std::vector<std::string> row;
  if (engine_ == DbEngine::Sqlite) {
    sqlite3* db = nullptr;
    // Read-only, so a missing file is an error and is not created by looking. The handle is closed
    // even when opening fails, because SQLite usually allocates it anyway.
    if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      throw std::runtime_error("cannot open the server's database");
    }
    // Waits up to five seconds for a lock the server may hold instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    std::string error;
    if (sqlite3_prepare_v2(db, SqlitePlaceholders(sql).c_str(), -1, &st, nullptr) == SQLITE_OK) {
      for (std::size_t i = 0; i < parameters.size(); ++i)
        sqlite3_bind_text(st, static_cast<int>(i + 1), parameters[i].c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
          const unsigned char* t = sqlite3_column_text(st, i);
          row.push_back(t ? reinterpret_cast<const char*>(t) : "(null)");
        }
      }
    } else {
      // Kept until the statement and the connection are released, since throwing here would leak
      // both.
      error = sqlite3_errmsg(db);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (!error.empty()) throw std::runtime_error(error);
    return row;
  }
  PGconn* c = PQconnectdb(inspect_.c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    std::string why = PQerrorMessage(c);
    PQfinish(c);
    throw std::runtime_error(why);
  }
  std::vector<const char*> values;
  // The pointers refer to the caller's strings, which outlive the query.
  for (const auto& p : parameters) values.push_back(p.c_str());
  PGresult* r = PQexecParams(c, PostgresPlaceholders(sql).c_str(), static_cast<int>(values.size()), nullptr,
                             values.data(), nullptr, nullptr, 0);
  std::string error;
  if (PQresultStatus(r) == PGRES_TUPLES_OK) {
    if (PQntuples(r) > 0)
      for (int i = 0; i < PQnfields(r); ++i) row.push_back(PQgetisnull(r, 0, i) ? "(null)" : PQgetvalue(r, 0, i));
  } else {
    error = PQresultErrorMessage(r);
  }
  PQclear(r);
  PQfinish(c);
  if (!error.empty()) throw std::runtime_error(error);
  return row;
}

std::string ServerDatabase::Scalar(const std::string& sql, const std::vector<std::string>& parameters) const {
  std::vector<std::string> row = QueryRow(sql, parameters);
  // "(no row)" differs from the "(null)" of QueryRow, so a test can tell a missing row from an
  // empty column.
  return row.empty() ? "(no row)" : row[0];
}

// The text is sent unchanged, so engine-specific types have to go through ForEngine first.
void ServerDatabase::Execute(const std::string& sql) const {
  if (engine_ == DbEngine::Sqlite) {
    sqlite3* db = nullptr;
    // Unlike QueryRow, this opens for writing and creates the file if it is missing.
    if (sqlite3_open(file_.c_str(), &db) != SQLITE_OK) {
      sqlite3_close(db);
      throw std::runtime_error("cannot open the server's database");
    }
    sqlite3_busy_timeout(db, 5000);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    const std::string why = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error(why);
    return;
  }
  PGconn* c = PQconnectdb(inspect_.c_str());
  PGresult* r = PQexec(c, sql.c_str());
  // Both statuses count as success, so a statement that returns rows can be run too, its rows
  // being dropped.
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
  const std::string why = PQresultErrorMessage(r);
  PQclear(r);
  PQfinish(c);
  if (!ok) throw std::runtime_error(why);
}

std::vector<fs::path> ServerDatabase::StorageFiles() const {
  std::vector<fs::path> files;
  if (engine_ == DbEngine::Sqlite) {
    // The suffixes are SQLite's side files, which can hold data not yet in the main file. Only
    // those present are listed.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
      fs::path p = file_.string() + suffix;
      if (fs::exists(p)) files.push_back(p);
    }
    return files;
  }
  // Makes the server write its changed pages out, so that the data files on disk hold them. The
  // list covers the whole cluster, including the databases of other tests.
  Execute("CHECKPOINT");
  for (const auto& entry : fs::recursive_directory_iterator(PostgresCluster::Shared().DataDir()))
    if (entry.is_regular_file()) files.push_back(entry.path());
  return files;
}

}  // namespace lectorio::test
