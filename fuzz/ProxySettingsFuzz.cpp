// The proxy settings file's text: the values and the rules applied to them,
// the remembered login, and the text rewritten with a login.
#include "FuzzSupport.h"
#include "server/ProxySettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lectorio;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const ProxyChoice choice = ApplyProxyRules(ParseProxySettingsText(text));
  (void)ProxyServerFromUrl(text);
  const ProxyLogin login = ParseProxyLoginText(text);
  const std::string rewritten = ReplaceProxyLoginText(text, login);
  // The rewritten file gives back the login it was written with.
  const ProxyLogin again = ParseProxyLoginText(rewritten);
  if (again.basicAuth != login.basicAuth) __builtin_trap();
  (void)choice;
  return 0;
}
