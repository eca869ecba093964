// The rules for "ProxyServer" and "ProxyEnable", the settings file they are
// read from, and the http_proxy fallback.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "server/HttpClient.h"
#include "server/ProxySettings.h"
#include "support/TestSupport.h"

namespace lectorio {
namespace {

using Kind = ProxySettingValue::Kind;

ProxySettingValue Text(const std::string& t) { return ProxySettingValue{Kind::Text, t, 0, {}}; }
ProxySettingValue Number(std::uint32_t n) { return ProxySettingValue{Kind::Number, {}, n, {}}; }
ProxySettingValue Binary(Bytes b) { return ProxySettingValue{Kind::Binary, {}, 0, std::move(b)}; }
ProxySettingValue Other() { return ProxySettingValue{Kind::Other, "hex(b):00", 0, {}}; }

TEST(ProxyRules, Table) {
  struct Case {
    const char* name;
    std::optional<ProxySettingValue> server, enable;
    std::string host;
    std::int32_t port;
    bool use;
  };
  const Case cases[] = {
      {"nothing", std::nullopt, std::nullopt, "", 0, false},
      {"host and port, no ProxyEnable", Text("proxy.local:8080"), std::nullopt, "proxy.local", 8080, true},
      {"host without port", Text("proxy.local"), std::nullopt, "proxy.local", 80, true},
      {"port that is not a number", Text("proxy.local:http"), std::nullopt, "proxy.local", 80, true},
      {"empty port", Text("proxy.local:"), std::nullopt, "proxy.local", 80, true},
      {"empty server text", Text(""), std::nullopt, "", 0, false},
      {"number 0", Text("p:8080"), Number(0), "p", 8080, false},
      {"number 1", Text("p:8080"), Number(1), "p", 8080, true},
      {"number 256", Text("p:8080"), Number(256), "p", 8080, true},
      {"text Disabled", Text("p:8080"), Text("Disabled"), "p", 8080, false},
      {"text no", Text("p:8080"), Text("no"), "p", 8080, false},
      {"text FALSE", Text("p:8080"), Text("FALSE"), "p", 8080, false},
      {"text f", Text("p:8080"), Text("f"), "p", 8080, false},
      {"text none", Text("p:8080"), Text("none"), "p", 8080, false},
      {"text 0", Text("p:8080"), Text("0"), "p", 8080, false},
      {"text yes", Text("p:8080"), Text("yes"), "p", 8080, true},
      {"text Enabled", Text("p:8080"), Text("Enabled"), "p", 8080, true},
      {"text in neither list", Text("p:8080"), Text("quiz\xE1s"), "p", 8080, true},
      {"two neighbouring words of the list", Text("p:8080"), Text("no false"), "p", 8080, false},
      {"two words not neighbours in the list", Text("p:8080"), Text("no none"), "p", 8080, true},
      {"empty text", Text("p:8080"), Text(""), "p", 8080, true},
      {"text yes without a server", std::nullopt, Text("yes"), "", 0, true},
      {"text no without a server", std::nullopt, Text("no"), "", 0, false},
      {"binary first byte 0", Text("p:3128"), Binary({0, 1}), "p", 3128, false},
      {"binary first byte 1", Text("p:3128"), Binary({1, 0}), "p", 3128, true},
      {"empty binary", Text("p:3128"), Binary({}), "p", 3128, false},
      {"other type keeps step 3", Text("p:3128"), Other(), "p", 3128, true},
      {"other type without a server", std::nullopt, Other(), "", 0, false},
      {"server stored as a number is no server", Number(5), std::nullopt, "", 0, false},
  };
  for (const auto& c : cases) {
    ProxyChoice choice = ApplyProxyRules(ProxySettingValues{c.server, c.enable});
    EXPECT_EQ(choice.host, c.host) << c.name;
    EXPECT_EQ(choice.port, c.port) << c.name;
    EXPECT_EQ(choice.useProxy, c.use) << c.name;
  }
}

TEST(ProxySettingsFile, ValueFormsGiveTheirTypes) {
  ProxySettingValues v = ParseProxySettingsText(
      "; a comment\n[Internet Settings]\r\n  proxyserver = \"proxy.local:8080\" \nProxyEnable=dword:0000000a\n");
  ASSERT_TRUE(v.proxyServer);
  EXPECT_EQ(v.proxyServer->kind, Kind::Text);
  EXPECT_EQ(v.proxyServer->text, "proxy.local:8080");
  ASSERT_TRUE(v.proxyEnable);
  EXPECT_EQ(v.proxyEnable->kind, Kind::Number);
  EXPECT_EQ(v.proxyEnable->number, 10u);

  v = ParseProxySettingsText("ProxyEnable=hex:00,01\n");
  EXPECT_FALSE(v.proxyServer);
  ASSERT_TRUE(v.proxyEnable);
  EXPECT_EQ(v.proxyEnable->kind, Kind::Binary);
  EXPECT_EQ(v.proxyEnable->binary, (Bytes{0, 1}));

  v = ParseProxySettingsText("ProxyEnable=hex(b):01,00,00,00,00,00,00,00\nProxyEnable=Disabled\n");
  ASSERT_TRUE(v.proxyEnable);
  EXPECT_EQ(v.proxyEnable->kind, Kind::Text) << "a later line wins";
  EXPECT_EQ(v.proxyEnable->text, "Disabled");

  v = ParseProxySettingsText("ProxyEnable=hex(b):01\n");
  EXPECT_EQ(v.proxyEnable->kind, Kind::Other);
}

TEST(ProxySettingsFile, ProxyServerFromUrlKeepsHostAndPort) {
  EXPECT_EQ(ProxyServerFromUrl("http://user:pw@proxy.local:3128/"), "proxy.local:3128");
  EXPECT_EQ(ProxyServerFromUrl("proxy.local:3128"), "proxy.local:3128");
  EXPECT_EQ(ProxyServerFromUrl("http://proxy.local"), "proxy.local");
  EXPECT_EQ(ProxyServerFromUrl(""), "");
}

// Sets environment variables for one test and restores them.
class EnvironmentScope {
 public:
  void Set(const char* name, const std::string& value) {
    Remember(name);
    setenv(name, value.c_str(), 1);
  }
  void Unset(const char* name) {
    Remember(name);
    unsetenv(name);
  }
  ~EnvironmentScope() {
    for (auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  void Remember(const char* name) {
    for (auto& s : saved_)
      if (s.first == name) return;
    const char* v = getenv(name);
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(ProxySettingsFile, TheClientReadsTheFileNamedByTheEnvironment) {
  test::ScratchDir dir;
  EnvironmentScope env;
  env.Unset("http_proxy");
  env.Unset("HTTP_PROXY");
  test::WriteFileText(dir / "proxy.ini", "ProxyServer=proxy.local:8080\n");
  env.Set("LECTORIO_PROXY_SETTINGS", (dir / "proxy.ini").string());
  {
    THttpClient client;
    EXPECT_TRUE(client.UseProxy);
    EXPECT_EQ(client.ProxyHost, "proxy.local");
    EXPECT_EQ(client.ProxyPort, 8080);
    EXPECT_EQ(client.ProxyUser, "");
    EXPECT_FALSE(client.ProxyBasicAuth);
  }
  test::WriteFileText(dir / "proxy.ini", "ProxyServer=proxy.local:8080\nProxyEnable=dword:00000000\n");
  {
    THttpClient client;
    EXPECT_FALSE(client.UseProxy);
  }
}

TEST(ProxySettingsFile, HttpProxyStandsInWhenTheFileNamesNoServer) {
  test::ScratchDir dir;
  EnvironmentScope env;
  env.Set("LECTORIO_PROXY_SETTINGS", (dir / "missing.ini").string());
  env.Set("http_proxy", "http://cache.local:3128/");
  {
    THttpClient client;
    EXPECT_TRUE(client.UseProxy);
    EXPECT_EQ(client.ProxyHost, "cache.local");
    EXPECT_EQ(client.ProxyPort, 3128);
  }
  // The file's ProxyEnable still decides.
  test::WriteFileText(dir / "off.ini", "ProxyEnable=no\n");
  env.Set("LECTORIO_PROXY_SETTINGS", (dir / "off.ini").string());
  {
    THttpClient client;
    EXPECT_FALSE(client.UseProxy);
  }
  // A server named in the file wins over the environment.
  test::WriteFileText(dir / "named.ini", "ProxyServer=file.local\n");
  env.Set("LECTORIO_PROXY_SETTINGS", (dir / "named.ini").string());
  {
    THttpClient client;
    EXPECT_EQ(client.ProxyHost, "file.local");
    EXPECT_EQ(client.ProxyPort, 80);
  }
}

TEST(ProxySettingsFile, DefaultLocationIsUnderTheConfigFolder) {
  EnvironmentScope env;
  env.Unset("LECTORIO_PROXY_SETTINGS");
  env.Set("XDG_CONFIG_HOME", "/tmp/conf");
  EXPECT_EQ(ProxySettingsPath(), "/tmp/conf/lectorio/proxy.ini");
  env.Unset("XDG_CONFIG_HOME");
  env.Set("HOME", "/home/ana");
  EXPECT_EQ(ProxySettingsPath(), "/home/ana/.config/lectorio/proxy.ini");
}

}  // namespace
}  // namespace lectorio
