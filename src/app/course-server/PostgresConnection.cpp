// PostgreSQL through libpq: several servers may share one database. The
// connection URI may carry the password, or libpq finds it in PGPASSFILE,
// ~/.pgpass or PGPASSWORD; it is never part of a message of ours.
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>

#include "app/course-server/SqlConnection.h"

namespace lectorio::courseserver {

namespace {

// ?1, ?2... as $1, $2... (the store's SQL has no question mark elsewhere).
std::string PostgresPlaceholders(const std::string& sql) {
  // Only the mark changes and the digits are copied by the next rounds, so "id = ?12" becomes "id
  // = $12". A '?' without a digit after it stays.
  std::string out;
  out.reserve(sql.size());
  for (std::size_t i = 0; i < sql.size(); ++i) {
    if (sql[i] == '?' && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9')
      out += '$';
    else
      out += sql[i];
  }
  return out;
}

// libpq ends its messages with a newline, which would break up the longer message they are put
// into.
std::string Trimmed(const char* message) {
  std::string s = message ? message : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Binding only stores values here; the first Step sends the statement with all of them and
// receives the whole result, and later Steps just move through its rows. The column readers
// therefore need a Step that returned true before them.
class PostgresStatement : public SqlStatement {
 public:
  PostgresStatement(PGconn* conn, const std::string& sql) : conn_(conn), sql_(PostgresPlaceholders(sql)) {}
  ~PostgresStatement() override { PQclear(result_); }

  void BindText(int index, const std::string& text) override { Set(index, text, false); }
  void BindInt(int index, std::int64_t value) override { Set(index, std::to_string(value), false); }
  void BindReal(int index, double value) override {
    char buffer[40];
    // 17 significant digits are enough for a double to come back from its text unchanged.
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    Set(index, buffer, false);
  }
  void BindBlob(int index, const std::vector<std::uint8_t>& bytes) override {
    // Sent in binary format, so the bytes need no escaping and zeros among them are kept.
    Set(index, std::string(bytes.begin(), bytes.end()), true);
  }
  void BindNull(int index) override {
    // The slot is made even for a null, since the number of slots is the number of parameters
    // sent.
    Slot(index);
    params_[static_cast<std::size_t>(index - 1)].reset();
  }

  bool Step() override {
    // The statement runs once: values bound after the first Step are not sent.
    if (!result_) {
      std::vector<const char*> values;
      std::vector<int> lengths, formats;
      for (std::size_t i = 0; i < params_.size(); ++i) {
        // A null pointer is how libpq is told of an SQL NULL; the others point into params_, which
        // must not change until the call returns.
        values.push_back(params_[i] ? params_[i]->data() : nullptr);
        lengths.push_back(params_[i] ? static_cast<int>(params_[i]->size()) : 0);
        formats.push_back(binary_[i] ? 1 : 0);
      }
      // No types are given, so the server infers them from the SQL. The last 0 asks for results as
      // text, which is why Int, Real and Blob parse what they read.
      result_ = PQexecParams(conn_, sql_.c_str(), static_cast<int>(params_.size()), nullptr, values.data(),
                             lengths.data(), formats.data(), 0);
      ExecStatusType status = PQresultStatus(result_);
      // A command without rows ends as PGRES_COMMAND_OK and counts zero tuples, so its first Step
      // succeeds but returns false. A null result reads as a fatal error, and the message then
      // comes from the connection.
      if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        throw StoreError("SQL error: " + Trimmed(result_ ? PQresultErrorMessage(result_) : PQerrorMessage(conn_)));
      row_ = -1;
    }
    // From -1, a result of two rows gives rows 0 and 1 as true, then 2 as false.
    ++row_;
    return row_ < PQntuples(result_);
  }
  std::string Text(int column) const override {
    return std::string(PQgetvalue(result_, row_, column),
                       static_cast<std::size_t>(PQgetlength(result_, row_, column)));
  }
  std::int64_t Int(int column) const override {
    const char* v = PQgetvalue(result_, row_, column);
    if (v[0] == 't' && v[1] == 0) return 1;  // a boolean
    if (v[0] == 'f' && v[1] == 0) return 0;
    return std::strtoll(v, nullptr, 10);
  }
  double Real(int column) const override { return std::strtod(PQgetvalue(result_, row_, column), nullptr); }
  bool IsNull(int column) const override { return PQgetisnull(result_, row_, column) != 0; }
  std::vector<std::uint8_t> Blob(int column) const override {
    if (IsNull(column)) return {};
    std::size_t n = 0;
    // In a text result a bytea arrives escaped; libpq decodes it into a buffer of its own, which
    // has to go back through PQfreemem.
    unsigned char* raw =
        PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(result_, row_, column)), &n);
    if (!raw) throw StoreError("out of memory reading a picture");
    std::vector<std::uint8_t> out(raw, raw + n);
    PQfreemem(raw);
    return out;
  }

 private:
  // Parameters count from 1 and may be bound in any order: binding 3 first makes three slots, and
  // 1 and 2 go as NULL unless set later. Both vectors grow together because Step reads them by the
  // same index.
  void Slot(int index) {
    if (index < 1) throw StoreError("SQL error: parameter " + std::to_string(index));
    if (params_.size() < static_cast<std::size_t>(index)) {
      params_.resize(static_cast<std::size_t>(index));
      binary_.resize(static_cast<std::size_t>(index));
    }
  }
  void Set(int index, std::string value, bool binary) {
    Slot(index);
    params_[static_cast<std::size_t>(index - 1)] = std::move(value);
    binary_[static_cast<std::size_t>(index - 1)] = binary;
  }

  PGconn* conn_;
  std::string sql_;
  std::vector<std::optional<std::string>> params_;
  std::vector<bool> binary_;
  PGresult* result_ = nullptr;
  int row_ = -1;
};

// Replaces libpq's default processor, which prints the server's notices to stderr.
void IgnoreNotice(void*, const char*) {}

class PostgresConnection : public SqlConnection {
 public:
  explicit PostgresConnection(const std::string& uri) {
    conn_ = PQconnectdb(uri.c_str());
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      // The message belongs to the connection, so it is copied before PQfinish, which is due even
      // when connecting failed.
      std::string why = conn_ ? Trimmed(PQerrorMessage(conn_)) : "out of memory";
      PQfinish(conn_);
      conn_ = nullptr;
      throw StoreError("cannot connect to the database " + MaskedLocation(uri) + ": " + why);
    }
    PQsetNoticeProcessor(conn_, IgnoreNotice, nullptr);
    if (PQsetClientEncoding(conn_, "UTF8") != 0) throw StoreError("the database does not speak UTF-8");
  }
  ~PostgresConnection() override { PQfinish(conn_); }

  Engine Kind() const override { return Engine::Postgres; }
  std::unique_ptr<SqlStatement> Prepare(const std::string& sql) override {
    return std::make_unique<PostgresStatement>(conn_, sql);
  }
  // PQexec takes several statements in one string, which PQexecParams refuses; the migration
  // scripts depend on it. The error text is copied before PQclear frees it.
  void Execute(const std::string& sql) override {
    PGresult* r = PQexec(conn_, sql.c_str());
    ExecStatusType status = PQresultStatus(r);
    std::string why = r ? Trimmed(PQresultErrorMessage(r)) : Trimmed(PQerrorMessage(conn_));
    PQclear(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw StoreError("SQL error: " + why);
  }
  void Begin() override { Execute("BEGIN"); }
  void LockForTransaction(const std::string& name) override {
    // The lock is keyed by a hash of the name and waits for whoever holds it. The server frees it
    // when the transaction ends, so it must follow Begin and has no unlock.
    Statement s(*this, "SELECT pg_advisory_xact_lock(hashtext(?1))");
    s.Bind(1, name).Run();
  }
  // A connection still inside a transaction, even a failed one, does not count as healthy.
  bool Healthy() const override {
    return PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE;
  }

 private:
  PGconn* conn_ = nullptr;
};

}  // namespace

bool IsPostgresLocation(const std::string& location) {
  return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

std::string MaskedLocation(const std::string& location) {
  if (!IsPostgresLocation(location)) return location;
  std::string out = location;
  std::size_t start = out.find("://") + 3;
  std::size_t end = out.find_first_of("/?", start);
  if (end == std::string::npos) end = out.size();
  std::size_t at = out.rfind('@', end - 1);
  if (at != std::string::npos && at >= start) {
    // The colon must come before the '@': in "ana@host:5432" it introduces the port, and nothing
    // is masked.
    std::size_t colon = out.find(':', start);
    if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
  }
  // password=... among the parameters after "?"
  std::size_t query = out.find('?');
  while (query != std::string::npos) {
    std::size_t key = query + 1;
    std::size_t next = out.find('&', key);
    std::size_t stop = next == std::string::npos ? out.size() : next;
    if (out.compare(key, 9, "password=") == 0) {
      out.replace(key + 9, stop - key - 9, "***");
      // The replacement may have changed the length, so the next '&' is looked for again; its old
      // position could be wrong.
      next = out.find('&', key);
    }
    query = next;
  }
  return out;
}

std::unique_ptr<SqlConnection> OpenPostgres(const std::string& uri) {
  return std::make_unique<PostgresConnection>(uri);
}

}  // namespace lectorio::courseserver
