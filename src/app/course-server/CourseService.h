#pragma once
// What the stand-in server answers, apart from HTTP: one call per command
// message and one per form login, given the session token of the request's
// cookie. Thread-safe: requests run side by side, each store operation on a
// connection of its own, committed before the answer is made.
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/course-server/CourseStore.h"
#include "base/MemoryStream.h"

namespace lectorio::courseserver {

inline constexpr const char* kSessionCookie = "LECTORIO_SESSION";

struct ServiceAnswer {
  int status = 200;
  Bytes body;               // a compressed message, or the form login's text
  std::string contentType = "application/octet-stream";
  // Set-Cookie: a new token after a login, an empty one to drop it at logout.
  std::optional<std::string> newSessionToken;
};

// A request the server could not answer: the client gets a 500 and the
// administrator a line on the standard error (the journal, under systemd)
// saying why.
void LogFailure(const std::string& what, const std::exception& error);

class CourseService {
 public:
  explicit CourseService(CourseStore& store) : store_(store) {}

  // The command is the last segment of the address; the body a message.
  ServiceAnswer HandleCommand(const std::string& command, const Bytes& body, const std::string& sessionToken);
  // The form login: USERNAME, PASSWORD, PRODUCTUUID (Windows-1252 bytes).
  ServiceAnswer HandleFormLogin(const std::string& user, const std::string& password, const std::string& courseId,
                                const std::string& sessionToken);

  static std::vector<std::string> Commands();

 private:
  CourseStore& store_;
};

}  // namespace lectorio::courseserver
