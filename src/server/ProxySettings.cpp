/*
 * Turns two proxy settings and two login values, kept as text lines in one settings file, into
 * typed values, and writes the login values back. For requests, the file's text is parsed into
 * typed values, the environment fills in a missing server, and ApplyProxyRules reduces the result
 * to a host, a port and a yes or no. The login values take a separate path through the same file
 * and the same value parser. Nothing is cached between calls, so each load reads the file again
 * and sees what the last save put in place.
 */
#include "server/ProxySettings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "base/Limits.h"
#include "base/Text1252.h"
#include "server/ValueFormat.h"

namespace lectorio {

namespace {

// A text of blanks alone finds no first character and gives an empty string, before b, which is
// npos then, could be used.
std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Only `s` is lowered, so `prefix` must be passed in lower case or it never matches.
bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && LowerCase1252(s.substr(0, prefix.size())) == prefix;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A value of the file, by the form of its text.
ProxySettingValue ParseValue(const std::string& raw) {
  ProxySettingValue v;
  if (StartsWithNoCase(raw, "dword:")) {
    v.kind = ProxySettingValue::Kind::Number;
    std::string digits = Trim(raw.substr(6));
    std::uint64_t n = 0;
    // Eight hexadecimal digits fill 32 bits, so "0000001f" gives 31 and a ninth digit makes the
    // value 0. The loop still runs over a longer text, but what it adds up in n is then dropped.
    bool ok = !digits.empty() && digits.size() <= 8;
    for (char c : digits) {
      int d = HexDigit(c);
      if (d < 0) ok = false;
      n = n * 16 + static_cast<unsigned>(d < 0 ? 0 : d);
    }
    // A number that is not one is stored as 0, as a damaged value would read.
    v.number = ok ? static_cast<std::uint32_t>(n) : 0;
  } else if (StartsWithNoCase(raw, "hex:")) {
    v.kind = ProxySettingValue::Kind::Binary;
    std::string list = raw.substr(4);
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
      item = Trim(item);
      if (item.empty()) continue;
      // A single digit counts as the low half: "a" gives 10, "1f" gives 1 * 16 + 15 = 31. An item
      // that is too long or not hexadecimal is left out and the bytes around it are kept. The
      // empty test above is what makes back() valid.
      int hi = item.size() == 2 ? HexDigit(item[0]) : 0, lo = HexDigit(item.back());
      if (item.size() > 2 || hi < 0 || lo < 0) continue;
      v.binary.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
  } else if (StartsWithNoCase(raw, "hex(")) {
    v.kind = ProxySettingValue::Kind::Other;
    v.text = raw;
  } else {
    v.kind = ProxySettingValue::Kind::Text;
    std::string t = raw;
    // One pair of quotes goes and quotes further in stay. The size test keeps a lone quote
    // character from counting as both ends.
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
    v.text = t;
  }
  return v;
}

// A yes/no value by its type, as ProxyEnable reads; `fallback` for a type
// that says nothing.
bool FlagOf(const ProxySettingValue& v, bool fallback) {
  switch (v.kind) {
    case ProxySettingValue::Kind::Text: {
      // The blanks on both sides make the search match whole words: "n" becomes " n ", which is
      // not in the list, though "no" and "none" are. A text outside the list, the empty one
      // included, counts as yes.
      std::string word = " " + LowerCase1252(v.text) + " ";
      return std::string(" no false f none disabled 0 ").find(word) == std::string::npos;
    }
    case ProxySettingValue::Kind::Number:
      return v.number != 0;
    case ProxySettingValue::Kind::Binary:
      // The first byte alone decides: 01,00,00,00 is yes, 00,01 is no, and so is a value without
      // bytes.
      return !v.binary.empty() && v.binary[0] != 0;
    case ProxySettingValue::Kind::Other:
      break;
  }
  return fallback;
}

// The name of a "Name=value" line in lower case; empty for blank, comment and
// section lines and lines without "=".
std::string LineName(const std::string& rawLine) {
  std::string line = Trim(rawLine);
  if (line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '[') return {};
  std::size_t eq = line.find('=');
  if (eq == std::string::npos) return {};
  return LowerCase1252(Trim(line.substr(0, eq)));
}

// The file's text; `readable` false (and no text) when it cannot be opened
// or is larger than kMaxSettingsFileSize, which no settings file of a few
// lines comes near: such a file is treated as one we cannot read.
std::string ReadWholeFile(const std::string& path, bool& readable) {
  std::ifstream in(path, std::ios::binary);
  readable = static_cast<bool>(in);
  if (!in) return {};
  // One byte more than the limit is asked for, so a file of exactly the limit can be told from a
  // larger one without reading the rest of it.
  std::string text(kMaxSettingsFileSize + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  const auto got = static_cast<std::size_t>(in.gcount());
  // A file shorter than the buffer ends the read with eof and fail set, which is the normal case
  // here; only bad() stands for a real read error.
  if (got > kMaxSettingsFileSize || in.bad()) {
    readable = false;
    return {};
  }
  text.resize(got);
  return text;
}

// An unset variable and an empty one come out the same, and the callers treat both as not given.
std::string EnvironmentValue(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

// ProxyServer is applied first and ProxyEnable second, so an explicit no switches off a named
// server. Without ProxyEnable, or with one of kind Other, the server alone decides.
ProxyChoice ApplyProxyRules(const ProxySettingValues& values) {
  ProxyChoice out;
  std::string server;
  if (values.proxyServer) {
    const ProxySettingValue& v = *values.proxyServer;
    server = v.kind == ProxySettingValue::Kind::Text ? v.text : std::string();
  }
  if (!server.empty()) {
    // The first colon divides the text: "proxy:3128" gives host "proxy" and port 3128, while
    // "proxy" alone gets port 80.
    std::size_t colon = server.find(':');
    out.host = colon == std::string::npos ? server : server.substr(0, colon);
    std::optional<std::int32_t> port;
    if (colon != std::string::npos) port = ParseInt32(server.substr(colon + 1));
    out.port = port.value_or(80);
    out.useProxy = true;
  }
  if (values.proxyEnable) {
    const ProxySettingValue& v = *values.proxyEnable;
    switch (v.kind) {
      case ProxySettingValue::Kind::Text: {
        std::string word = " " + LowerCase1252(v.text) + " ";
        // A text found in neither list leaves the proxy on; only the words of the second list turn
        // it off.
        out.useProxy = true;
        if (std::string(" yes true t enabled 1 ").find(word) != std::string::npos)
          out.useProxy = true;
        else if (std::string(" no false f none disabled 0 ").find(word) != std::string::npos)
          out.useProxy = false;
        break;
      }
      case ProxySettingValue::Kind::Number:
        out.useProxy = v.number != 0;
        break;
      case ProxySettingValue::Kind::Binary:
        out.useProxy = !v.binary.empty() && v.binary[0] != 0;
        break;
      case ProxySettingValue::Kind::Other:
        break;
    }
  }
  return out;
}

ProxySettingValues ParseProxySettingsText(const std::string& text) {
  ProxySettingValues out;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // getline splits at the line feed only, so trimming is also what removes the carriage return
    // of a file with Windows line ends.
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '[') continue;
    // The first "=" ends the name, so a value may contain further ones.
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string name = LowerCase1252(Trim(line.substr(0, eq)));
    std::string value = Trim(line.substr(eq + 1));
    if (name == "proxyserver")
      out.proxyServer = ParseValue(value);
    else if (name == "proxyenable")
      out.proxyEnable = ParseValue(value);
  }
  return out;
}

std::string ProxySettingsPath() {
  // This variable names the file itself and is used as it stands, whereas XDG_CONFIG_HOME and HOME
  // name folders that the rest of the path is added to.
  std::string explicitPath = EnvironmentValue("LECTORIO_PROXY_SETTINGS");
  if (!explicitPath.empty()) return explicitPath;
  std::string config = EnvironmentValue("XDG_CONFIG_HOME");
  if (config.empty()) {
    std::string home = EnvironmentValue("HOME");
    if (home.empty()) return {};
    config = home + "/.config";
  }
  return config + "/lectorio/proxy.ini";
}

std::string ProxyServerFromUrl(const std::string& url) {
  std::string rest = Trim(url);
  std::size_t scheme = rest.find("://");
  if (scheme != std::string::npos) rest = rest.substr(scheme + 3);
  std::size_t slash = rest.find('/');
  if (slash != std::string::npos) rest = rest.substr(0, slash);
  // The last "@" is taken, so one inside the password does no harm: "user:p@w@host:3128" gives
  // "host:3128".
  std::size_t at = rest.rfind('@');
  if (at != std::string::npos) rest = rest.substr(at + 1);
  return rest;
}

ProxySettingValues LoadProxySettingValues() {
  ProxySettingValues values;
  std::string path = ProxySettingsPath();
  if (!path.empty()) {
    bool readable = false;
    const std::string text = ReadWholeFile(path, readable);
    if (readable) values = ParseProxySettingsText(text);
  }
  // Only a missing ProxyServer lets the environment in. An empty "ProxyServer=" line counts as
  // present and keeps it out, and a ProxyEnable from the file still applies to a server taken from
  // the environment.
  if (!values.proxyServer) {
    std::string env = EnvironmentValue("http_proxy");
    if (env.empty()) env = EnvironmentValue("HTTP_PROXY");
    std::string server = ProxyServerFromUrl(env);
    if (!server.empty()) values.proxyServer = ProxySettingValue{ProxySettingValue::Kind::Text, server, 0, {}};
  }
  return values;
}

ProxyLogin ParseProxyLoginText(const std::string& text) {
  ProxyLogin out;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::string name = LineName(line);
    if (name != "proxyuser" && name != "proxybasicauth") continue;
    // LineName gave a name, so the line surely holds an "=" and find cannot return npos here.
    const ProxySettingValue value = ParseValue(Trim(line.substr(line.find('=') + 1)));
    if (name == "proxyuser")
      out.user = value.kind == ProxySettingValue::Kind::Text ? value.text : std::string();
    else
      out.basicAuth = FlagOf(value, out.basicAuth);
  }
  return out;
}

std::string ReplaceProxyLoginText(const std::string& text, const ProxyLogin& login) {
  std::string out;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::string name = LineName(line);
    if (name == "proxyuser" || name == "proxybasicauth") continue;
    // Each kept line gets its line feed back, even a last line that had none, so ProxyUser cannot
    // run on from it. Carriage returns stay part of the line.
    out += line;
    out += '\n';
  }
  std::string user;
  // A line break left in the name would end the value early, and the remainder would be read as a
  // line of its own.
  for (char c : login.user)
    if (c != '\r' && c != '\n' && c != '\0') user += c;
  // Quoted, so that a name that reads like another type ("dword:1") or has
  // blanks at its ends stays the same text.
  out += "ProxyUser=\"" + user + "\"\n";
  out += std::string("ProxyBasicAuth=dword:") + (login.basicAuth ? "00000001" : "00000000") + "\n";
  return out;
}

ProxyLogin LoadProxyLogin() {
  const std::string path = ProxySettingsPath();
  if (path.empty()) return {};
  bool readable = false;
  // An unreadable file comes back as empty text, which parses to the defaults, so `readable` needs
  // no test.
  return ParseProxyLoginText(ReadWholeFile(path, readable));
}

bool SaveProxyLogin(const ProxyLogin& login) {
  const std::string path = ProxySettingsPath();
  if (path.empty()) return false;
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path target(path);
  // A failure here is not tested, because opening the new file below fails as well when the folder
  // is missing.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), error);
  bool readable = false;
  const std::string before = ReadWholeFile(path, readable);
  if (!readable && fs::exists(target, error)) return false;  // there, but not ours to rewrite
  const std::string text = ReplaceProxyLoginText(before, login);
  // Written aside and then put in place, so that a failed write never leaves
  // half a file.
  const fs::path aside = fs::path(path + ".new");
  {
    std::ofstream out(aside, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing writes out what is still buffered, so a full disk may show only now; the stream is
    // tested after it for that reason.
    out.close();
    if (!out) {
      fs::remove(aside, error);
      return false;
    }
  }
  fs::rename(aside, target, error);
  if (error) {
    fs::remove(aside, error);
    return false;
  }
  return true;
}

}  // namespace lectorio
