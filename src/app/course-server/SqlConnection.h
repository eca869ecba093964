#pragma once
// One connection to the course server's database, whichever engine keeps it:
// SQLite (a file, or memory) or PostgreSQL (through libpq). The store writes
// its SQL once, with parameters as ?1, ?2...; the connection adapts the
// placeholders to its engine. Every value reaches the database as a bound
// parameter, never inside the SQL text.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lectorio::courseserver {

class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Engine { Sqlite, Postgres };

// A statement of one connection; parameters are bound by position from 1.
class SqlStatement {
 public:
  virtual ~SqlStatement() = default;
  virtual void BindText(int index, const std::string& text) = 0;
  virtual void BindInt(int index, std::int64_t value) = 0;
  virtual void BindReal(int index, double value) = 0;
  virtual void BindBlob(int index, const std::vector<std::uint8_t>& bytes) = 0;
  virtual void BindNull(int index) = 0;
  virtual bool Step() = 0;  // true while there is a row
  virtual std::string Text(int column) const = 0;
  virtual std::int64_t Int(int column) const = 0;
  virtual double Real(int column) const = 0;
  virtual bool IsNull(int column) const = 0;
  virtual std::vector<std::uint8_t> Blob(int column) const = 0;
};

class SqlConnection {
 public:
  virtual ~SqlConnection() = default;
  virtual Engine Kind() const = 0;
  virtual std::unique_ptr<SqlStatement> Prepare(const std::string& sql) = 0;
  // SQL without parameters, possibly several statements.
  virtual void Execute(const std::string& sql) = 0;
  // Opens a transaction that writes: on SQLite it takes the write lock at
  // once, so that two writers never deadlock upgrading their locks.
  virtual void Begin() = 0;
  // Inside a transaction, waits for and takes the lock of the given name
  // until the transaction ends (a PostgreSQL advisory lock; SQLite's write
  // lock already serialises writers).
  virtual void LockForTransaction(const std::string& name) = 0;
  // False once the connection was lost; the store then drops it.
  virtual bool Healthy() const = 0;
};

// A statement with a chaining interface, as the store uses it.
class Statement {
 public:
  Statement(SqlConnection& connection, const std::string& sql) : s_(connection.Prepare(sql)) {}
  Statement& Bind(int index, const std::string& text) {
    s_->BindText(index, text);
    return *this;
  }
  Statement& Bind(int index, const char* text) { return Bind(index, std::string(text)); }
  Statement& Bind(int index, std::int64_t value) {
    s_->BindInt(index, value);
    return *this;
  }
  Statement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
  Statement& Bind(int index, double value) {
    s_->BindReal(index, value);
    return *this;
  }
  Statement& BindBlob(int index, const std::vector<std::uint8_t>& bytes) {
    s_->BindBlob(index, bytes);
    return *this;
  }
  Statement& BindNull(int index) {
    s_->BindNull(index);
    return *this;
  }
  Statement& BindOptional(int index, const std::optional<std::string>& text) {
    return text ? Bind(index, *text) : BindNull(index);
  }
  bool Step() { return s_->Step(); }
  void Run() {
    while (Step()) {
    }
  }
  std::string Text(int column) const { return s_->Text(column); }
  std::int64_t Int(int column) const { return s_->Int(column); }
  double Real(int column) const { return s_->Real(column); }
  bool IsNull(int column) const { return s_->IsNull(column); }
  std::vector<std::uint8_t> Blob(int column) const { return s_->Blob(column); }

 private:
  std::unique_ptr<SqlStatement> s_;
};

// Where the data lives: a PostgreSQL connection URI (postgresql://... or
// postgres://...), ":memory:", or the path of an SQLite file.
bool IsPostgresLocation(const std::string& location);
// The location as it may be shown: the password of a URI (user:PASSWORD@ or
// password=...) replaced by "***".
std::string MaskedLocation(const std::string& location);

std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path);
std::unique_ptr<SqlConnection> OpenPostgres(const std::string& uri);

}  // namespace lectorio::courseserver
