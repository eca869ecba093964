/*
 * Runs the administrator's commands on a course database. RunAdmin splits the arguments into a
 * database location and command words, and opens the CourseStore only once the words match a known
 * shape. Passwords are converted to Windows-1252 and hashed here, so the store receives hashes,
 * two for a learner and one for a tutor. The learner import goes in three stages: check the whole
 * file, hash on several threads, then write in one transaction. Helpers report trouble by
 * throwing, and RunAdmin turns that into a line on standard error and status 1.
 */
#include "app/course-server/Admin.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/course-server/CourseStore.h"
#include "app/course-server/DatabaseLocation.h"
#include "app/course-server/Reports.h"
#include "app/course-server/SeedImport.h"
#include "base/Text1252.h"

namespace lectorio::courseserver {

namespace {

// Nothing ties this text to the shapes accepted in RunAdmin, so a new command has to be added in
// both places.
const char* kAdminUsage =
    "uso: lectorio-course-server admin [--db BASE] ORDEN\n"
    "\n"
    "  learners import ARCHIVO.csv   alumnos de un CSV: user,password,treatment,names,surnames,number\n"
    "  learners add USUARIO          un alumno nuevo (la contraseña se pide, o se lee de la entrada)\n"
    "  learners password USUARIO     una contraseña nueva para el alumno\n"
    "  learners disable USUARIO      el alumno ya no entra (lo guardado se conserva)\n"
    "  tutors add USUARIO            un tutor, o su contraseña nueva\n"
    "  questionnaires import ARCHIVO.json   cuestionarios con el formato del archivo semilla\n"
    "  report viewings               los cursados, en CSV\n"
    "  report scores                 los resultados de los cuestionarios, en CSV\n"
    "\n"
    "  --db BASE  como en el servidor: un archivo SQLite, o un URI de PostgreSQL;\n"
    "             sin él, la base de la carpeta de estado\n";

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The password as the learner types it, hashed twice as the seed does: as
// typed (Windows-1252 bytes) and lowered (the form login lowers it).
void HashLearnerPassword(Learner& learner, const std::string& utf8Password) {
  // Converted before hashing because the login command verifies the raw Windows-1252 bytes of the
  // message against this hash. Hashing the UTF-8 form would refuse a password with an ñ or an
  // accent.
  const std::string typed = Utf8ToWin1252(utf8Password);
  learner.passwordHash = HashPassword(typed);
  // For "Clave" this hashes "clave", while passwordHash above is made from "Clave".
  // HandleFormLogin checks only this one.
  learner.formPasswordHash = HashPassword(LowerCase1252(typed));
}

// A password from the terminal (not echoed, asked twice) or the first line
// of standard input. Never from the command line, where others could see it.
std::string ReadPassword() {
  // Reads one line and drops a trailing carriage return, so a password piped from a CRLF file
  // hashes the same as a typed one. False means the input ended before a line was read.
  auto line = [](std::string& out) {
    if (!std::getline(std::cin, out)) return false;
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return true;
  };
  std::string password;
  if (isatty(STDIN_FILENO)) {
    termios old{};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH also discards input typed before the prompt, which would otherwise become part of
    // the password.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::string again;
    std::cerr << "Contraseña: " << std::flush;
    bool ok = line(password);
    std::cerr << "\nRepita la contraseña: " << std::flush;
    // The second read is skipped when the first failed. The failure is only remembered here,
    // because the terminal still has to be restored.
    ok = ok && line(again);
    std::cerr << "\n";
    // Must come before the throws below, or the administrator's shell would be left without echo.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    if (!ok) throw std::runtime_error("no se leyó la contraseña");
    if (again != password) throw std::runtime_error("las contraseñas no coinciden");
  } else if (!line(password)) {
    throw std::runtime_error("no se leyó la contraseña de la entrada");
  }
  if (password.empty()) throw std::runtime_error("la contraseña está vacía");
  return password;
}

// ---------------------------------------------------------------- CSV

// One line of CSV (fields may be quoted, with "" for a quote; a quoted field
// may not span lines). Throws a message without the line's text, which may
// hold a password.
std::vector<std::string> ParseCsvLine(const std::string& line) {
  // Starts with one empty field and each unquoted comma opens another, so "a," gives two fields,
  // the second empty.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one and both characters are consumed. The field
      // "a ""b"", c" becomes a "b", c and its comma does not split it.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"' && fields.back().empty()) {
      // A quote opens a quoted field only while the field is empty; in ab"c it is kept as an
      // ordinary character.
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  if (quoted) throw std::runtime_error("unas comillas sin cerrar");
  return fields;
}

// The order matters: ImportLearners reads f[0] to f[5] by position, and compares the first line
// with this list to recognise a header.
const std::vector<std::string> kCsvColumns = {"user", "password", "treatment", "names", "surnames", "number"};

// Errors found while checking or hashing are thrown before the transaction starts, so they leave
// the database as it was.
int ImportLearners(CourseStore& store, const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("no se puede leer " + file);
  // Every row is checked before anything is written.
  std::vector<std::pair<Learner, std::string>> rows;  // with the password to hash
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank lines are counted too, so the number in an error message matches the line shown by an
    // editor.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Removes a UTF-8 byte order mark. Left in place, it would stick to the first column name and
    // the header would be taken for a learner.
    if (number == 1 && line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    if (line.empty()) continue;
    const std::string where = file + ":" + std::to_string(number) + ": ";
    std::vector<std::string> f;
    try {
      f = ParseCsvLine(line);
    } catch (const std::exception& e) {
      throw std::runtime_error(where + e.what());
    }
    if (number == 1 && f == kCsvColumns) continue;  // the header
    if (f.size() != kCsvColumns.size())
      throw std::runtime_error(where + "se esperaban 6 columnas (user,password,treatment,names,surnames,number), hay " +
                               std::to_string(f.size()));
    Learner l;
    l.login = f[0];
    if (l.login.empty()) throw std::runtime_error(where + "falta el usuario");
    if (f[1].empty()) throw std::runtime_error(where + "falta la contraseña de " + l.login);
    l.treatment = f[2];
    l.names = f[3];
    l.surnames = f[4];
    if (!f[5].empty()) {
      // stoll stops at the first character it cannot use, so the consumed length is compared with
      // the whole field: "12a" gives 12 with used 2 of 3 and is refused. A field that makes stoll
      // throw ends with used 0, which fails the same test. The range is checked in long long, so
      // 2147483648 is refused instead of being cut by the cast.
      std::size_t used = 0;
      long long n = 0;
      try {
        n = std::stoll(f[5], &used);
      } catch (const std::exception&) {
        used = 0;
      }
      if (used != f[5].size() || n < INT32_MIN || n > INT32_MAX)
        throw std::runtime_error(where + "el legajo no es un número entero: " + f[5]);
      l.number = static_cast<std::int32_t>(n);
    }
    // Logins are compared in upper case, so "Ana" and "ANA" count as the same learner. The later
    // line is the one reported.
    for (const auto& [other, unused] : rows)
      if (UpperCase1252(Utf8ToWin1252(other.login)) == UpperCase1252(Utf8ToWin1252(l.login)))
        throw std::runtime_error(where + "el usuario " + l.login + " ya está en una línea anterior");
    rows.emplace_back(std::move(l), f[1]);
  }
  // The hashes, on as many threads as the hashing lets run at once.
  const std::size_t total = rows.size();
  // next hands each row index to one worker, so the threads work on different elements of rows
  // without a lock. The vector must not grow or shrink until they are joined.
  std::atomic<std::size_t> next{0}, done{0};
  std::mutex progressLock;
  std::exception_ptr failure;
  auto work = [&] {
    try {
      for (std::size_t i = next++; i < total; i = next++) {
        HashLearnerPassword(rows[i].first, rows[i].second);
        rows[i].second.clear();
        // Each worker gets a different count, so a milestone is printed once: 120 rows report at
        // 50, 100 and 120, and fewer than 50 report nothing here.
        const std::size_t d = ++done;
        if (total >= 50 && (d % 50 == 0 || d == total)) {
          std::lock_guard<std::mutex> guard(progressLock);
          std::cerr << "lectorio-course-server: " << d << " de " << total << " alumnos preparados" << std::endl;
        }
      }
    } catch (...) {
      // An exception leaving a thread would end the process, so it is kept for the main thread.
      // Setting next to total lets the other workers finish their current row and take no more.
      std::lock_guard<std::mutex> guard(progressLock);
      failure = std::current_exception();
      next = total;
    }
  };
  std::vector<std::thread> threads;
  // hardware_concurrency may return 0, and at least one worker is needed to hash the rows.
  for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) threads.emplace_back(work);
  for (auto& t : threads) t.join();
  // Rethrown only after all threads are joined, and before the transaction, so no learner is
  // stored with hashes missing.
  if (failure) std::rethrow_exception(failure);
  CourseStore::Transaction transaction(store);
  for (const auto& [learner, unused] : rows) store.PutLearner(learner);
  transaction.Commit();
  std::cerr << "lectorio-course-server: " << total << " alumnos importados" << std::endl;
  return 0;
}

}  // namespace

// argv must begin with the first argument after the program name and the word admin, since the
// loop starts at index 0 and every plain argument counts as a command word.
int RunAdmin(int argc, char** argv) {
  std::string location;
  std::vector<std::string> words;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kAdminUsage;
      return 0;
    }
    if (a == "--db") {
      if (i + 1 >= argc) {
        std::cerr << "--db necesita un valor\n" << kAdminUsage;
        return 2;
      }
      // Takes the next argument whatever it looks like; when --db is repeated, the last value
      // counts.
      location = argv[++i];
    } else if (a.rfind("--", 0) == 0) {
      std::cerr << "opción desconocida: " << a << "\n" << kAdminUsage;
      return 2;
    } else {
      words.push_back(a);
    }
  }
  // Matches the words against a shape of exactly the same length; nullptr accepts any word in that
  // place.
  auto is = [&](std::initializer_list<const char*> shape) {
    if (words.size() != shape.size()) return false;
    std::size_t i = 0;
    for (const char* w : shape) {
      if (w && words[i] != w) return false;
      ++i;
    }
    return true;
  };
  // Passing this test guarantees the words indexed below: words[2] exists for everything except
  // the reports. It also keeps a mistyped command from opening a database.
  const bool known = is({"learners", "import", nullptr}) || is({"learners", "add", nullptr}) ||
                     is({"learners", "password", nullptr}) || is({"learners", "disable", nullptr}) ||
                     is({"tutors", "add", nullptr}) || is({"questionnaires", "import", nullptr}) ||
                     is({"report", "viewings"}) || is({"report", "scores"});
  if (!known) {
    std::cerr << "orden desconocida o incompleta\n" << kAdminUsage;
    return 2;
  }
  try {
    if (location.empty()) location = DefaultDatabaseLocation();
    CourseStore store(location);
    const std::string& what = words[0];
    const std::string& verb = words[1];
    if (what == "learners" && verb == "import") return ImportLearners(store, words[2]);
    if (what == "learners" && verb == "add") {
      // Checked before ReadPassword, so nobody types a password twice for a login that is already
      // taken.
      if (store.FindLearnerByLogin(words[2])) throw std::runtime_error("el alumno " + words[2] + " ya existe");
      Learner l;
      l.login = words[2];
      HashLearnerPassword(l, ReadPassword());
      store.PutLearner(l);
      return 0;
    }
    if (what == "learners" && verb == "password") {
      if (!store.FindLearnerByLogin(words[2])) throw std::runtime_error("no existe el alumno " + words[2]);
      // This Learner only carries the two hashes; its other fields are not passed to the store.
      Learner l;
      HashLearnerPassword(l, ReadPassword());
      if (!store.SetLearnerPasswords(words[2], l.passwordHash, l.formPasswordHash))
        throw std::runtime_error("no existe el alumno " + words[2]);
      return 0;
    }
    if (what == "learners" && verb == "disable") {
      if (!store.DisableLearner(words[2])) throw std::runtime_error("no existe el alumno " + words[2]);
      return 0;
    }
    if (what == "tutors") {
      store.PutTutor(words[2], HashPassword(Utf8ToWin1252(ReadPassword())));
      return 0;
    }
    if (what == "questionnaires") {
      std::ifstream in(words[2], std::ios::binary);
      if (!in) throw std::runtime_error("no se puede leer " + words[2]);
      nlohmann::json file = nlohmann::json::parse(in);
      // only the questionnaires of a seed file
      if (!file.is_object() || !file.contains("questionnaires"))
        throw std::runtime_error(words[2] + " no tiene \"questionnaires\"");
      // Copied into a new object so that other sections of a seed file, such as learners, are not
      // imported along with the questionnaires.
      nlohmann::json only = {{"questionnaires", file["questionnaires"]}};
      ImportSeed(store, only, std::filesystem::path(words[2]).parent_path());
      std::cerr << "lectorio-course-server: " << only["questionnaires"].size() << " cuestionarios importados"
                << std::endl;
      return 0;
    }
    // Only the two reports get this far. They go to standard output while errors go to standard
    // error, so the CSV can be redirected to a file.
    std::cout << (verb == "viewings" ? ViewingsCsv(store) : ScoresCsv(store)) << std::flush;
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "lectorio-course-server: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace lectorio::courseserver
