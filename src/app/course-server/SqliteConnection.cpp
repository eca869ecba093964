// SQLite: the embedded engine. A file is kept in WAL journal mode with full
// synchronisation, so that a commit is on disk before the server answers;
// ":memory:" lives as long as the connection.
#include <sqlite3.h>

#include "app/course-server/SqlConnection.h"

namespace lectorio::courseserver {

namespace {

// One prepared statement, finalized with the object. It keeps the connection's handle to fetch
// error texts, so it must not outlive the connection.
class SqliteStatement : public SqlStatement {
 public:
  SqliteStatement(sqlite3* db, const std::string& sql) : db_(db) {
    // Only the first statement in the text is compiled, since the tail pointer is null; several
    // statements at once go through Execute. On failure SQLite leaves stmt_ null, so nothing needs
    // finalizing although the destructor does not run.
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
      throw StoreError(std::string("SQL error: ") + sqlite3_errmsg(db));
  }
  ~SqliteStatement() override { sqlite3_finalize(stmt_); }

  void BindText(int index, const std::string& text) override {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the caller's string may be a
    // temporary that is gone before Step.
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void BindInt(int index, std::int64_t value) override { sqlite3_bind_int64(stmt_, index, value); }
  void BindReal(int index, double value) override { sqlite3_bind_double(stmt_, index, value); }
  void BindBlob(int index, const std::vector<std::uint8_t>& bytes) override {
    sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  }
  void BindNull(int index) override { sqlite3_bind_null(stmt_, index); }

  bool Step() override {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw StoreError(std::string("SQL error: ") + sqlite3_errmsg(db_));
  }
  std::string Text(int column) const override {
    const unsigned char* t = sqlite3_column_text(stmt_, column);
    // The length is asked for after the text, because sqlite3_column_text may convert the value
    // and so change its size. Using the length keeps embedded zero bytes; a NULL column reads as
    // an empty string.
    int n = sqlite3_column_bytes(stmt_, column);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(n)) : std::string();
  }
  std::int64_t Int(int column) const override { return sqlite3_column_int64(stmt_, column); }
  double Real(int column) const override { return sqlite3_column_double(stmt_, column); }
  bool IsNull(int column) const override { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
  std::vector<std::uint8_t> Blob(int column) const override {
    const void* b = sqlite3_column_blob(stmt_, column);
    int n = sqlite3_column_bytes(stmt_, column);
    // NULL and a blob of no bytes both come back as an empty vector; IsNull tells them apart.
    if (!b || n <= 0) return {};
    auto* p = static_cast<const std::uint8_t*>(b);
    return std::vector<std::uint8_t>(p, p + n);
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

class SqliteConnection : public SqlConnection {
 public:
  explicit SqliteConnection(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
      // SQLite usually hands out a handle even when opening fails. It holds the error text, so the
      // text is copied before the handle is closed.
      std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw StoreError("cannot open the database " + path + ": " + why);
    }
    // A statement that meets another connection's lock retries for up to 5000 ms before it fails
    // as busy.
    sqlite3_busy_timeout(db_, 5000);
    // SQLite enforces foreign keys per connection, and the setting has no effect inside a
    // transaction, so it is made here, before one can begin.
    Execute("PRAGMA foreign_keys = ON");
    if (path != ":memory:") {
      Statement mode(*this, "PRAGMA journal_mode = WAL");
      if (!mode.Step() || mode.Text(0) != "wal")
        throw StoreError("cannot open the database " + path + ": it refuses the WAL journal mode");
      Execute("PRAGMA synchronous = FULL");
    }
  }
  ~SqliteConnection() override { sqlite3_close(db_); }

  Engine Kind() const override { return Engine::Sqlite; }
  std::unique_ptr<SqlStatement> Prepare(const std::string& sql) override {
    return std::make_unique<SqliteStatement>(db_, sql);
  }
  void Execute(const std::string& sql) override {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::string why = error ? error : sqlite3_errmsg(db_);
      // The message was allocated by SQLite and must be released with sqlite3_free, after it is
      // copied into `why`; freeing null does nothing.
      sqlite3_free(error);
      throw StoreError("SQL error: " + why);
    }
  }
  void Begin() override { Execute("BEGIN IMMEDIATE"); }
  void LockForTransaction(const std::string&) override {}
  bool Healthy() const override { return true; }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace

std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path) { return std::make_unique<SqliteConnection>(path); }

}  // namespace lectorio::courseserver
