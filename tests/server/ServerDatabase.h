#pragma once
// The course server's database in the server tests, on either engine: an
// SQLite file in the test's scratch folder, or a database of its own in a
// PostgreSQL cluster that the test process starts in a temporary folder
// (initdb and pg_ctl from /usr/lib/postgresql/*/bin; as root, the cluster
// runs as "nobody", since PostgreSQL refuses root). A missing PostgreSQL
// fails the test.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lectorio::test {

enum class DbEngine { Sqlite, Postgres };
std::string EngineName(DbEngine engine);  // for test names

// One cluster per test process, started on first use and stopped at exit.
class PostgresCluster {
 public:
  static PostgresCluster& Shared();
  ~PostgresCluster();
  // A new, empty database.
  std::string CreateDatabase();
  // Over TCP on 127.0.0.1 with the password in the URI.
  std::string PasswordUri(const std::string& database) const;
  // Over TCP without a password (it must come from elsewhere).
  std::string UriWithoutPassword(const std::string& database) const;
  // Over the Unix socket, trusted: what the tests use to look inside.
  std::string SocketUri(const std::string& database) const;
  const std::string& Password() const { return password_; }
  const std::filesystem::path& DataDir() const { return data_; }

 private:
  PostgresCluster();
  std::filesystem::path folder_, data_, bin_;
  std::string password_;
  int port_ = 0;
  int databases_ = 0;
};

class ServerDatabase {
 public:
  ServerDatabase(DbEngine engine, const std::filesystem::path& scratch);
  DbEngine Engine() const { return engine_; }
  // What the server is given as --db.
  const std::string& Location() const { return location_; }
  // The first row of a query, each column as text ("(null)" for NULL);
  // parameters as ?1, ?2...
  std::vector<std::string> QueryRow(const std::string& sql, const std::vector<std::string>& parameters = {}) const;
  // The first column of QueryRow's row; "(no row)" without one.
  std::string Scalar(const std::string& sql, const std::vector<std::string>& parameters = {}) const;
  // SQL without parameters; throws with the engine's message.
  void Execute(const std::string& sql) const;
  // The files the data lives in, to be searched for what must not be there.
  std::vector<std::filesystem::path> StorageFiles() const;
  // The engine's name for a column type: {real}, {blob} and {int64} in the
  // SQL are replaced.
  std::string ForEngine(std::string sql) const;

 private:
  DbEngine engine_;
  std::filesystem::path file_;
  std::string location_, inspect_;
};

}  // namespace lectorio::test
