// The rules for "ProxyServer" and "ProxyEnable", the settings file they are
// read from, and the http_proxy fallback.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "base/Limits.h"
#include "server/HttpClient.h"
#include "server/ProxySettings.h"
#include "support/TestSupport.h"

namespace lectorio {
namespace {

using Kind = ProxySettingValue::Kind;

// These four build a stored value of one kind and leave the fields of the other kinds empty or
// zero, so a rule that reads the wrong field shows up as a wrong result.
ProxySettingValue Text(const std::string& t) { return ProxySettingValue{Kind::Text, t, 0, {}}; }
ProxySettingValue Number(std::uint32_t n) { return ProxySettingValue{Kind::Number, {}, n, {}}; }
ProxySettingValue Binary(Bytes b) { return ProxySettingValue{Kind::Binary, {}, 0, std::move(b)}; }
ProxySettingValue Other() { return ProxySettingValue{Kind::Other, "hex(b):00", 0, {}}; }

// Each row goes through ApplyProxyRules without touching a file or the environment, so the rules
// are tested apart from parsing and from the http_proxy fallback.
TEST(ProxyRules, Table) {
  struct Case {
    const char* name;
    // nullopt means the value is absent, which differs from an empty text: an absent ProxyEnable
    // leaves the decision to the server entry.
    std::optional<ProxySettingValue> server, enable;
    std::string host;
    std::int32_t port;
    bool use;
  };
  // Host and port are expected even when the proxy is off, as in the "number 0" row, which still
  // gives p and 8080. A missing or unreadable port becomes 80. Any number but 0 switches on,
  // including 256, whose low byte is 0, while a binary value goes by its first byte alone. Text
  // switches off when it matches the list of "no" words, where "no false" counts as a match and
  // "no none" does not; other text, even empty, switches on. The byte \xE1 checks text outside
  // ASCII.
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
    // The row's name is added to each failure, since the loop would otherwise not tell which case
    // broke.
    EXPECT_EQ(choice.host, c.host) << c.name;
    EXPECT_EQ(choice.port, c.port) << c.name;
    EXPECT_EQ(choice.useProxy, c.use) << c.name;
  }
}

TEST(ProxySettingsFile, ValueFormsGiveTheirTypes) {
  // One input mixes the tolerated forms: a comment, a section header ending in CRLF, blanks around
  // the name and the equals sign, a lower-case name, and a blank after the closing quote.
  ProxySettingValues v = ParseProxySettingsText(
      "; a comment\n[Internet Settings]\r\n  proxyserver = \"proxy.local:8080\" \nProxyEnable=dword:0000000a\n");
  ASSERT_TRUE(v.proxyServer);
  EXPECT_EQ(v.proxyServer->kind, Kind::Text);
  EXPECT_EQ(v.proxyServer->text, "proxy.local:8080");
  ASSERT_TRUE(v.proxyEnable);
  EXPECT_EQ(v.proxyEnable->kind, Kind::Number);
  // The digits after dword: are hexadecimal, so 0000000a reads as 10.
  EXPECT_EQ(v.proxyEnable->number, 10u);

  v = ParseProxySettingsText("ProxyEnable=hex:00,01\n");
  EXPECT_FALSE(v.proxyServer);
  ASSERT_TRUE(v.proxyEnable);
  EXPECT_EQ(v.proxyEnable->kind, Kind::Binary);
  EXPECT_EQ(v.proxyEnable->binary, (Bytes{0, 1}));

  // The name occurs twice with different types. The second line must replace the kind as well as
  // the content, leaving nothing of the hex(b) value.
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

using test::EnvironmentScope;

TEST(ProxySettingsFile, TheClientReadsTheFileNamedByTheEnvironment) {
  test::ScratchDir dir;
  EnvironmentScope env;
  // Both spellings are cleared so that a proxy configured on the machine running the tests cannot
  // influence the result.
  env.Unset("http_proxy");
  env.Unset("HTTP_PROXY");
  test::WriteFileText(dir / "proxy.ini", "ProxyServer=proxy.local:8080\n");
  env.Set("LECTORIO_PROXY_SETTINGS", (dir / "proxy.ini").string());
  {
    // The client takes its proxy settings when it is constructed, so the file and the variables
    // have to be in place before this line. Each check below makes a new client for the same
    // reason.
    THttpClient client;
    EXPECT_TRUE(client.UseProxy);
    EXPECT_EQ(client.ProxyHost, "proxy.local");
    EXPECT_EQ(client.ProxyPort, 8080);
    EXPECT_EQ(client.ProxyUser, "");
    EXPECT_FALSE(client.ProxyBasicAuth);
  }
  // The server entry stays the same and only ProxyEnable is added, so the changed result can come
  // from nothing else.
  test::WriteFileText(dir / "proxy.ini", "ProxyServer=proxy.local:8080\nProxyEnable=dword:00000000\n");
  {
    THttpClient client;
    EXPECT_FALSE(client.UseProxy);
  }
}

TEST(ProxySettingsFile, HttpProxyStandsInWhenTheFileNamesNoServer) {
  test::ScratchDir dir;
  EnvironmentScope env;
  // The named file is never created, which must count as settings without values and not as an
  // error, so http_proxy supplies host and port.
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
  // http_proxy is still set from above. It can stand in for the missing server, but the "no" in
  // the file keeps the proxy off.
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
    // The port is 80 and not the 3128 of http_proxy: host and port come from the same source and
    // are not mixed.
    EXPECT_EQ(client.ProxyPort, 80);
  }
}

// The path is only computed here and no file is opened, so the folders need not exist.
// XDG_CONFIG_HOME is used when set; without it the path falls back to .config under HOME.
TEST(ProxySettingsFile, DefaultLocationIsUnderTheConfigFolder) {
  EnvironmentScope env;
  env.Unset("LECTORIO_PROXY_SETTINGS");
  env.Set("XDG_CONFIG_HOME", "/tmp/conf");
  EXPECT_EQ(ProxySettingsPath(), "/tmp/conf/lectorio/proxy.ini");
  env.Unset("XDG_CONFIG_HOME");
  env.Set("HOME", "/home/ana");
  EXPECT_EQ(ProxySettingsPath(), "/home/ana/.config/lectorio/proxy.ini");
}

// --- what the login window remembers of the proxy ---

TEST(ProxyLoginSettings, ReadByTheirTypes) {
  struct Case {
    const char* name;
    const char* text;
    std::string user;
    // Basic authentication is on unless the file turns it off, so rows without a usable
    // ProxyBasicAuth expect true.
    bool basicAuth;
  };
  // ProxyBasicAuth accepts the same forms as ProxyEnable: dword, text and hex can each turn it
  // off, while hex(b) leaves the default. The name is taken only from text. Quotes matter for it:
  // " dword:1 " in quotes stays a name with its blanks, but a bare dword:00000005 is a number and
  // gives an empty name.
  const Case cases[] = {
      {"nothing stored", "ProxyServer=p:8080\n", "", true},
      {"quoted name, auth off", "ProxyUser=\"ana\"\nProxyBasicAuth=dword:00000000\n", "ana", false},
      {"bare name, auth on", "proxyuser = ana \nPROXYBASICAUTH=dword:00000001\n", "ana", true},
      {"quotes keep the blanks and a name like a number", "ProxyUser=\" dword:1 \"\n", " dword:1 ", true},
      {"auth as text", "ProxyBasicAuth=no\n", "", false},
      {"auth as binary", "ProxyBasicAuth=hex:00\n", "", false},
      {"auth of another type keeps the default", "ProxyBasicAuth=hex(b):00\n", "", true},
      {"a name stored as a number is no name", "ProxyUser=dword:00000005\n", "", true},
      {"a later line wins", "ProxyUser=\"ana\"\nProxyUser=\"luis\"\n", "luis", true},
      {"comments are not values", "; ProxyUser=\"ana\"\n# ProxyBasicAuth=dword:0\n", "", true},
  };
  for (const Case& c : cases) {
    ProxyLogin login = ParseProxyLoginText(c.text);
    EXPECT_EQ(login.user, c.user) << c.name;
    EXPECT_EQ(login.basicAuth, c.basicAuth) << c.name;
  }
  // The proxy's own values are not disturbed by the new ones.
  ProxySettingValues v = ParseProxySettingsText("ProxyServer=p:3128\nProxyUser=\"ana\"\nProxyBasicAuth=dword:0\n");
  EXPECT_EQ(ApplyProxyRules(v).host, "p");
  // ProxyEnable is absent, so the server alone switches the proxy on. The zero in ProxyBasicAuth
  // must not be taken for it.
  EXPECT_TRUE(ApplyProxyRules(v).useProxy);
}

TEST(ProxyLoginSettings, ReplacingKeepsTheOtherLines) {
  const std::string before =
      "[Internet Settings]\r\nProxyServer=proxy.local:8080\r\n; ProxyUser=\"comentario\"\nproxyuser=\"viejo\"\n"
      "ProxyEnable=dword:00000001";
  // The name carries a line break followed by what looks like a setting. Written as it is, it
  // would become a line of its own, so CR and LF are removed and the rest stays inside the quotes.
  const std::string after = ReplaceProxyLoginText(before, ProxyLogin{"Ñoño\r\nProxyBasicAuth=dword:1", false});
  // The old proxyuser line goes despite its lower-case spelling, while the commented one stays.
  // The other lines keep their own endings, CRLF or LF. The last line had no ending and gets one,
  // as ProxyUser would otherwise be joined to ProxyEnable.
  EXPECT_EQ(after,
            "[Internet Settings]\r\nProxyServer=proxy.local:8080\r\n; ProxyUser=\"comentario\"\n"
            "ProxyEnable=dword:00000001\n"
            "ProxyUser=\"ÑoñoProxyBasicAuth=dword:1\"\nProxyBasicAuth=dword:00000000\n");
  ProxyLogin read = ParseProxyLoginText(after);
  EXPECT_EQ(read.user, "ÑoñoProxyBasicAuth=dword:1");
  EXPECT_FALSE(read.basicAuth);
  // Empty input gives just the two lines, with no blank line before them.
  EXPECT_EQ(ReplaceProxyLoginText("", ProxyLogin{"ana", true}), "ProxyUser=\"ana\"\nProxyBasicAuth=dword:00000001\n");
}

TEST(ProxyLoginSettings, SavedIntoTheFileInUseAndReadBack) {
  test::ScratchDir dir;
  EnvironmentScope env;
  env.Unset("http_proxy");
  env.Unset("HTTP_PROXY");
  // A file that is not there yet, in a folder that is not there either.
  const std::filesystem::path path = dir / "config" / "lectorio" / "proxy.ini";
  env.Set("LECTORIO_PROXY_SETTINGS", path.string());
  // With no file there, loading gives the defaults, an empty name and basic authentication on.
  EXPECT_EQ(LoadProxyLogin().user, "");
  EXPECT_TRUE(LoadProxyLogin().basicAuth);
  // Saving has to create both missing folders as well as the file.
  ASSERT_TRUE(SaveProxyLogin(ProxyLogin{"ana", false}));
  EXPECT_EQ(LoadProxyLogin().user, "ana");
  EXPECT_FALSE(LoadProxyLogin().basicAuth);

  // Saving again replaces the values and keeps what else the file says.
  test::WriteFileText(path, "ProxyServer=proxy.local:8080\nProxyUser=\"ana\"\n");
  ASSERT_TRUE(SaveProxyLogin(ProxyLogin{"luis", true}));
  const Bytes bytes = test::ReadFileBytes(path);
  // Comparing the whole content shows that ProxyServer is kept and that the old ProxyUser line is
  // replaced, not joined by a second one.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "ProxyServer=proxy.local:8080\nProxyUser=\"luis\"\nProxyBasicAuth=dword:00000001\n");
  // A finished save leaves no file with this suffix beside the settings.
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".new"));
  THttpClient client;
  EXPECT_EQ(client.ProxyHost, "proxy.local");
  EXPECT_TRUE(client.UseProxy);

  // A place where no file can be made.
  test::WriteFileText(dir / "plain", "x");
  // "plain" is a regular file, so no path below it can be created. This fails for root too, which
  // a folder without write permission would not.
  env.Set("LECTORIO_PROXY_SETTINGS", (dir / "plain" / "proxy.ini").string());
  EXPECT_FALSE(SaveProxyLogin(ProxyLogin{"ana", true}));
}

TEST(ProxySettingsFile, AFileLargerThanTheLimitIsNotRead) {
  test::ScratchDir dir;
  EnvironmentScope env;
  env.Unset("HTTP_PROXY");
  env.Set("http_proxy", "http://cache.local:3128/");
  const std::filesystem::path path = dir / "proxy.ini";
  env.Set("LECTORIO_PROXY_SETTINGS", path.string());
  const std::string line = "ProxyServer=file.local:81\n";
  // The two sizes sit on either side of the boundary: a file of exactly the limit is still read,
  // one byte more is not.
  for (std::size_t size : {kMaxSettingsFileSize, kMaxSettingsFileSize + 1}) {
    SCOPED_TRACE(size);
    // The server line is 26 bytes long, so size minus 26 marks fill the file exactly. They follow
    // a line break and form one comment line, leaving ProxyServer as the only value.
    const std::string text = line + std::string(size - line.size(), '#');
    test::WriteFileText(path, text);
    const bool fits = size <= kMaxSettingsFileSize;
    // The two hosts differ so that the result tells the source: file.local means the file was
    // read, cache.local that http_proxy stood in.
    EXPECT_EQ(THttpClient().ProxyHost, fits ? "file.local" : "cache.local");
    // A file too large to read is not rewritten either: nothing of it is lost.
    EXPECT_EQ(SaveProxyLogin(ProxyLogin{"ana", true}), fits);
    // Only the refused save must leave the file byte for byte as it was; the accepted one adds the
    // login lines.
    if (!fits) {
      const Bytes bytes = test::ReadFileBytes(path);
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
    }
  }
}

}  // namespace
}  // namespace lectorio
