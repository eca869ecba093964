#pragma once
// Where requests find their proxy. The rules for the two values "ProxyServer"
// and "ProxyEnable" are those of the Internet settings they come from; on
// Linux they are read from a settings file of ours:
//
//   $LECTORIO_PROXY_SETTINGS, or else $XDG_CONFIG_HOME/lectorio/proxy.ini
//   (~/.config/lectorio/proxy.ini when XDG_CONFIG_HOME is not set)
//
// one "Name=value" a line; blank lines, lines starting with ";" or "#" and
// "[section]" lines are ignored; names are matched without regard to case; a
// later line wins. A value is stored as one of these types:
//
//   ProxyEnable=yes                 text (double quotes around it are dropped)
//   ProxyEnable=dword:00000001      32-bit number, hexadecimal
//   ProxyEnable=hex:01,00,00,00     binary, bytes in hexadecimal
//   ProxyEnable=hex(b):...          any other type
//
// When the file names no "ProxyServer", the host and port of the environment's
// http_proxy (or HTTP_PROXY) stand in for it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/MemoryStream.h"

namespace lectorio {

struct ProxySettingValue {
  enum class Kind { Text, Number, Binary, Other };
  Kind kind = Kind::Text;
  std::string text;
  std::uint32_t number = 0;
  Bytes binary;
};

struct ProxySettingValues {
  std::optional<ProxySettingValue> proxyServer;
  std::optional<ProxySettingValue> proxyEnable;
};

struct ProxyChoice {
  std::string host;
  std::int32_t port = 0;
  bool useProxy = false;
};

// The rules: host and port from "ProxyServer" (port 80 when missing or not a
// number; the proxy is on whenever a server is named), then "ProxyEnable" by
// its type.
ProxyChoice ApplyProxyRules(const ProxySettingValues& values);

// Parses the settings file's text.
ProxySettingValues ParseProxySettingsText(const std::string& text);
// The file in use (see above); empty when no location can be made.
std::string ProxySettingsPath();
// Reads the file (missing, unreadable or larger than kMaxSettingsFileSize of
// base/Limits.h: no values) and falls back to http_proxy.
ProxySettingValues LoadProxySettingValues();
// "http://user:pw@host:3128/" -> "host:3128"; empty when there is no host.
std::string ProxyServerFromUrl(const std::string& url);

// What the login window remembers of the proxy from one run to the next, kept
// in the same file next to the values above:
//
//   ProxyUser="ana"                 the proxy user name, a text
//   ProxyBasicAuth=dword:00000001   whether the proxy asks for basic
//                                   authentication (read by its type, as
//                                   ProxyEnable is)
//
// The proxy password is never stored: the learner types it every time. The
// file is UTF-8 text, so the user name is UTF-8 here.
struct ProxyLogin {
  std::string user;
  bool basicAuth = true;  // when the file does not say
};
// The two values in the settings file's text (defaults for the missing ones).
ProxyLogin ParseProxyLoginText(const std::string& text);
// The file's text with the two values replaced: earlier lines naming them are
// dropped, every other line stays as it was, and the values are added at the
// end. Line breaks in the user name are dropped.
std::string ReplaceProxyLoginText(const std::string& text, const ProxyLogin& login);
// Reads the file in use (missing, unreadable or too large: the defaults).
ProxyLogin LoadProxyLogin();
// Stores the two values in the file in use, creating it (and its folder) when
// missing. False when there is no file location or it cannot be written.
bool SaveProxyLogin(const ProxyLogin& login);

}  // namespace lectorio
