// The network library as the HTTP client loads it: not at the start, not by
// making a client, but by the first request; the session's cookies kept by
// the handle that request made; a library that cannot be loaded failing the
// request with its reason, in the client and in lectorio-tool, and leaving
// the client usable once the library can be found.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "base/Text1252.h"
#include "server/CurlLibrary.h"
#include "server/HttpClient.h"
#include "server/ServerHarness.h"

namespace lectorio {
namespace {

using test::StubServer;

std::string AnswerBody(std::int32_t code) {
  TClientServerMessage m;
  m.Code = code;
  MemoryStream out;
  m.SaveToStream(out, true);
  return std::string(out.Data().begin(), out.Data().end());
}

// Whether the file is loaded in this process, without loading it.
bool AlreadyLoaded(const std::string& file) {
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

TEST(CurlLibraryFile, TheEnvironmentNamesAnotherFileWhenSetAndNotEmpty) {
  test::EnvironmentScope env;
  env.Unset("LECTORIO_CURL_LIBRARY");
  const std::string built = CurlLibraryFile();
  EXPECT_NE(built.find("curl"), std::string::npos) << built;
  env.Set("LECTORIO_CURL_LIBRARY", "");
  EXPECT_EQ(CurlLibraryFile(), built);
  env.Set("LECTORIO_CURL_LIBRARY", "/opt/other/libcurl.so.4");
  EXPECT_EQ(CurlLibraryFile(), "/opt/other/libcurl.so.4");
}

// In a process of its own (a fresh run of this test), so that no earlier
// test has loaded the library yet. The child reports each step on standard
// error; the parent matches the whole report.
TEST(CurlLoadingDeathTest, TheFirstRequestLoadsTheLibraryAndItsHandleKeepsTheCookies) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        test::EnvironmentScope env;
        env.Unset("LECTORIO_CURL_LIBRARY");
        const std::string file = CurlLibraryFile();
        std::string report = std::string("start=") + (AlreadyLoaded(file) ? "loaded" : "no");
        {
          StubServer stub([](const httplib::Request& req, httplib::Response& res) {
            if (req.path == "/login") res.set_header("Set-Cookie", "SESION=abc123; Path=/");
            res.set_content(AnswerBody(1), "application/octet-stream");
          });
          THttpClient client;
          client.UseProxy = false;
          report += std::string(" made=") + (AlreadyLoaded(file) ? "loaded" : "no");
          const bool first = client.SendMessage(stub.Url("/login"));
          report += std::string(" first=") + (first ? "ok" : client.Response.GetString("ERROR_MSG"));
          report += std::string(" after=") + (AlreadyLoaded(file) ? "loaded" : "no");
          const bool second = client.SendMessage(stub.Url("/next"));
          report += std::string(" second=") + (second ? "ok" : client.Response.GetString("ERROR_MSG"));
          auto seen = stub.Requests();
          std::string cookie = "none";
          if (seen.size() == 2 && seen[1].headers.count("Cookie")) cookie = seen[1].headers.find("Cookie")->second;
          report += " cookie=" + cookie;
        }
        std::fprintf(stderr, "%s\n", report.c_str());
        std::fflush(stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "start=no made=no first=ok after=loaded second=ok cookie=SESION=abc123");
}

// A client whose first requests cannot load the library: every kind of file
// that is not libcurl.
class MissingLibrary : public ::testing::Test {
 protected:
  using Case = test::UnloadableLibrary;
  std::vector<Case> Cases() {
    return test::UnloadableLibraries(dir, "libcurl.so.4", LECTORIO_TEST_OTHER_LIBRARY, "curl_global_init");
  }

  static void ExpectTheLibraryFailure(const std::string& message, const Case& c) {
    const std::string start = std::string(HttpError::kNoNetworkLibraryMessage) + " (";
    EXPECT_EQ(message.rfind(start, 0), 0u) << c.name << ": " << message;
    EXPECT_EQ(message.substr(message.size() - 2), ").") << c.name << ": " << message;
    EXPECT_NE(message.find(c.file), std::string::npos) << c.name << ": " << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << c.name << ": " << message;
  }

  test::ScratchDir dir;
};

TEST_F(MissingLibrary, RequestsFailWithTheReasonAndTheClientWorksOnceTheLibraryIsFound) {
  for (const Case& c : Cases()) {
    StubServer stub([](const httplib::Request& req, httplib::Response& res) {
      if (req.path == "/login") res.set_header("Set-Cookie", "SESION=xyz; Path=/");
      res.set_content(AnswerBody(1), "application/octet-stream");
    });
    THttpClient client;
    client.UseProxy = false;
    client.Response.SetString("CURSADO_UUID", "previo");
    {
      test::EnvironmentScope env;
      env.Set("LECTORIO_CURL_LIBRARY", c.file);

      // The message command: false, the failure in ERROR_MSG after the
      // usual prefix, the previous values kept.
      EXPECT_FALSE(client.SendMessage(stub.Url("/login"))) << c.name;
      const std::string error = client.Response.GetString("ERROR_MSG");
      const std::string prefix = THttpClient::kFailurePrefix;
      ASSERT_EQ(error.rfind(prefix, 0), 0u) << c.name << ": " << error;
      ExpectTheLibraryFailure(Win1252ToUtf8(error.substr(prefix.size())), c);
      EXPECT_EQ(client.Response.GetString("CURSADO_UUID"), "previo") << c.name;

      // The form: a connection failure, as an unreachable server gives.
      MemoryStream target;
      try {
        client.PostForm(stub.Url("/Login"), {{"USERNAME", "ana"}}, target);
        ADD_FAILURE() << c.name << ": no failure";
      } catch (const HttpError& e) {
        EXPECT_EQ(e.ErrorKind(), HttpError::Kind::Connection) << c.name;
        EXPECT_FALSE(e.IsHostNotFound()) << c.name;
        ExpectTheLibraryFailure(e.Message(), c);
        EXPECT_NE(e.Detail().find(c.reason), std::string::npos) << c.name << ": " << e.Detail();
      }
      EXPECT_EQ(target.Size(), 0u) << c.name;

      // Asking again gives the same answer.
      EXPECT_FALSE(client.SendMessage(stub.Url("/login"))) << c.name;
      EXPECT_EQ(client.Response.GetString("ERROR_MSG"), error) << c.name;
    }
    EXPECT_TRUE(stub.Requests().empty()) << c.name << ": nothing reached the server";

    // With the build's library the same client signs in and keeps its cookie.
    ASSERT_TRUE(client.SendMessage(stub.Url("/login"))) << c.name << ": " << client.Response.GetString("ERROR_MSG");
    ASSERT_TRUE(client.SendMessage(stub.Url("/next"))) << c.name;
    auto seen = stub.Requests();
    ASSERT_EQ(seen.size(), 2u) << c.name;
    ASSERT_EQ(seen[1].headers.count("Cookie"), 1u) << c.name;
    EXPECT_EQ(seen[1].headers.find("Cookie")->second, "SESION=xyz") << c.name;
  }
}

// A client that has made its handle keeps it: naming a missing library
// afterwards changes nothing for it.
TEST_F(MissingLibrary, AClientThatHasItsHandleKeepsUsingIt) {
  StubServer stub([](const httplib::Request&, httplib::Response& res) {
    res.set_content(AnswerBody(1), "application/octet-stream");
  });
  THttpClient client;
  client.UseProxy = false;
  {
    test::EnvironmentScope env;
    env.Unset("LECTORIO_CURL_LIBRARY");
    ASSERT_TRUE(client.SendMessage(stub.Url("/first"))) << client.Response.GetString("ERROR_MSG");
  }
  test::EnvironmentScope env;
  env.Set("LECTORIO_CURL_LIBRARY", (dir / "missing.so").string());
  EXPECT_TRUE(client.SendMessage(stub.Url("/second"))) << client.Response.GetString("ERROR_MSG");
  THttpClient fresh;
  fresh.UseProxy = false;
  EXPECT_FALSE(fresh.SendMessage(stub.Url("/third")));
  EXPECT_EQ(stub.Requests().size(), 2u);
}

// The program: lectorio-tool call prints the failure as its answer and ends
// as for a server it cannot reach.
TEST_F(MissingLibrary, ToolCallPrintsTheFailureAndEndsNormally) {
  StubServer stub([](const httplib::Request&, httplib::Response& res) {
    res.set_content(AnswerBody(1), "application/octet-stream");
  });
  const std::string tool = test::ShellQuote(LECTORIO_TOOL_PATH);
  const std::string env = "LECTORIO_PROXY_SETTINGS=" + test::ShellQuote((dir / "none.ini").string()) + " http_proxy= ";
  for (const Case& c : Cases()) {
    test::CommandResult r = test::RunCommand(env + "LECTORIO_CURL_LIBRARY=" + test::ShellQuote(c.file) + " " + tool +
                                             " call " + stub.Url("/") + " Cuestionarios");
    EXPECT_EQ(r.exitCode, 1) << c.name << ": " << r.err;
    nlohmann::json out = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(out.is_discarded()) << c.name << ": " << r.out << r.err;
    EXPECT_EQ(out["Carried"], false) << c.name;
    const std::string error = out["Values"]["ERROR_MSG"].get<std::string>();
    const std::string prefix = std::string("S") + THttpClient::kFailurePrefix;
    ASSERT_EQ(error.rfind(prefix, 0), 0u) << c.name << ": " << error;
    ExpectTheLibraryFailure(error.substr(prefix.size()), c);
  }
  EXPECT_TRUE(stub.Requests().empty());

  // The same call with the build's library reaches the server.
  test::CommandResult ok = test::RunCommand(env + "LECTORIO_CURL_LIBRARY= " + tool + " call " + stub.Url("/") +
                                            " Cuestionarios");
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_EQ(stub.Requests().size(), 1u);
}

}  // namespace
}  // namespace lectorio
