#pragma once
// The cookies of a request, as the server's handlers read them.
#include <httplib.h>

#include <string>

namespace lectorio::courseserver {

// The value of the request's cookie of that name; empty when it has none.
inline std::string CookieValue(const httplib::Request& req, const std::string& name) {
  const std::string cookies = req.get_header_value("Cookie");
  const std::string wanted = name + "=";
  std::size_t pos = 0;
  while (pos < cookies.size()) {
    std::size_t end = cookies.find(';', pos);
    if (end == std::string::npos) end = cookies.size();
    std::string item = cookies.substr(pos, end - pos);
    std::size_t a = item.find_first_not_of(' ');
    if (a != std::string::npos) item = item.substr(a);
    if (item.rfind(wanted, 0) == 0) return item.substr(wanted.size());
    pos = end + 1;
  }
  return {};
}

}  // namespace lectorio::courseserver
