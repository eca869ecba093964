// The HTTP client against small servers of the test's own: the request as it
// travels, cookies, forms, the wait hook, and every kind of failure.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>

#include "base/Text1252.h"
#include "server/Deflate.h"
#include "server/HttpClient.h"
#include "server/ServerCommands.h"
#include "server/ServerHarness.h"
#include "support/ByteBuilder.h"

namespace lectorio {
namespace {

using test::B;
using test::StubServer;

// Returned as a std::string, so that the expected texts can be joined with +, as in Prefix() +
// "HTTP/1.1 500 Internal Server Error".
std::string Prefix() { return THttpClient::kFailurePrefix; }

// Builds a server answer with the program's own message writer, so the stubs follow whatever
// layout SaveToStream gives. The layout itself is pinned by hand-written bytes in the message
// format tests, not here. Strings are stored in the order given, and a name repeated in the list
// replaces its earlier value instead of adding a line.
std::string MessageBody(std::int32_t code, const std::vector<std::pair<std::string, std::string>>& strings,
                        bool compress = true) {
  TClientServerMessage m;
  m.Code = code;
  for (const auto& [name, value] : strings) m.SetString(name, value);
  MemoryStream out;
  m.SaveToStream(out, compress);
  return std::string(out.Data().begin(), out.Data().end());
}

// Raw deflate for a body whose four leading format bytes the caller adds itself. The window bits
// of -15 ask zlib for neither header nor checksum trailer, which is the form the message reader
// expects after those bytes.
std::string Deflated(const Bytes& data) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  // deflateBound gives the largest size a single pass can produce, so the one deflate call with
  // Z_FINISH below cannot run out of room and needs no loop.
  Bytes out(deflateBound(&z, static_cast<uLong>(data.size())));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  // avail_out is what was left unused, so size minus avail_out is the length written: 100 bytes
  // reserved with 60 left over gives 40.
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return std::string(out.begin(), out.end());
}

// A client that goes straight to the servers, whatever the machine's proxy.
class DirectClient : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test, so cookies, a wait hook or a changed content
  // type held by one test's client do not reach the next test.
  void SetUp() override {
    client.UseProxy = false;
    client.ProxyHost.clear();
  }
  THttpClient client;
};

TEST_F(DirectClient, PostsTheCompressedRequestOverHttp10WithTheFixedHeaders) {
  StubServer stub([](const httplib::Request&, httplib::Response& res) {
    res.set_content(MessageBody(1, {{"R", "ok"}}), "application/octet-stream");
  });
  client.Request.Clear();
  // The literal is split because a hex escape takes as many hex digits as follow it: "\xEDa" would
  // be read as one escape with the digits EDa.
  client.Request.SetString("USER", "Mar\xED" "a");
  client.Request.SetInteger("N", 3);
  ASSERT_TRUE(client.SendMessage(stub.Url("/base/Orden")));
  EXPECT_EQ(client.Response.GetString("R"), "ok");

  auto seen = stub.Requests();
  ASSERT_EQ(seen.size(), 1u);
  const auto& r = seen[0];
  EXPECT_EQ(r.version, "HTTP/1.0");
  EXPECT_EQ(r.path, "/base/Orden");
  // Gives "(none)" for a missing header, so that absence can be compared as text, as with
  // Authorization below, and the end iterator is not dereferenced.
  auto header = [&](const char* name) {
    auto it = r.headers.find(name);
    return it == r.headers.end() ? std::string("(none)") : it->second;
  };
  EXPECT_EQ(header("Content-Type"), "text/html");
  EXPECT_EQ(header("Accept"), "text/html, */*");
  EXPECT_EQ(header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
  EXPECT_EQ(header("Content-Length"), std::to_string(r.body.size()));
  EXPECT_EQ(header("Authorization"), "(none)");

  // The body is the request, compressed.
  ASSERT_GE(r.body.size(), 4u);
  // Two little-endian words: format 1, then compression 1. The length 4 is passed because a string
  // built from the bare literal would stop at its first zero byte.
  EXPECT_EQ(r.body.substr(0, 4), std::string("\x01\x00\x01\x00", 4));
  // Reads the body back and compares the whole list of value lines, so a missing, extra or
  // reordered value shows: the USER line comes first, then "N=I3".
  TClientServerMessage sent;
  MemoryStream in(Bytes(r.body.begin(), r.body.end()));
  sent.LoadFromStream(in);
  EXPECT_EQ(sent.Values(), client.Request.Values());
}

TEST_F(DirectClient, CookiesReceivedAreSentBack) {
  StubServer stub([](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/login") res.set_header("Set-Cookie", "SESION=abc123; Path=/");
    res.set_content(MessageBody(1, {}), "application/octet-stream");
  });
  ASSERT_TRUE(client.SendMessage(stub.Url("/login")));
  ASSERT_TRUE(client.SendMessage(stub.Url("/next")));
  auto seen = stub.Requests();
  ASSERT_EQ(seen.size(), 2u);
  // The first request has nothing to send back yet. The second carries just the name and value:
  // Path tells the client where the cookie applies and does not travel back.
  EXPECT_EQ(seen[0].headers.count("Cookie"), 0u);
  ASSERT_EQ(seen[1].headers.count("Cookie"), 1u);
  EXPECT_EQ(seen[1].headers.find("Cookie")->second, "SESION=abc123");
}

TEST_F(DirectClient, AnUncompressedAndAnOlderFormAnswerAreReadToo) {
  std::string plain = MessageBody(1, {{"A", "5"}}, false);
  StubServer stub([&](const httplib::Request&, httplib::Response& res) {
    res.set_content(plain, "application/octet-stream");
  });
  EXPECT_TRUE(client.SendMessage(stub.Url("/x")));
  EXPECT_EQ(client.Response.GetInteger("A"), 5);

  // The older form has no format word; its code's low half reads as one, so
  // such an answer can be read but never carries a command out.
  Bytes older = B().I32(0x00050000).I32(6).Text("A=I7\r\n").I32(0).I32(0);
  // The first word travels as 00 00 05 00, so its first two bytes are the zeros that mark the
  // older form. Then come the length 6 of "A=I7\r\n" and two zero counts, for no blobs and no
  // datasets.
  StubServer old([&](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(older.begin(), older.end()), "application/octet-stream");
  });
  // The code read is 0x00050000 and not 1, so the call reports false although the answer was
  // loaded. A false result therefore does not mean that Response is empty.
  EXPECT_FALSE(client.SendMessage(old.Url("/x")));
  EXPECT_EQ(client.Response.Code, 0x00050000);
  EXPECT_EQ(client.Response.GetInteger("A"), 7);
}

// Every failure gives false; ERROR_MSG says why (except for the empty body,
// which clears the response); the values of the previous answer stay.
TEST_F(DirectClient, FailuresGiveFalseWithTheirErrorMessage) {
  // One MiB beyond the limit, so that inflating has to stop on size. Zeros shrink so well that the
  // body sent stays small.
  Bytes bomb(kMaxInflatedSize + 1024 * 1024, 0);
  std::string bombBody = std::string("\x01\x00\x01\x00", 4) + Deflated(bomb);
  // Frees the large buffer now that bombBody holds its compressed form; the stubs below need only
  // that.
  bomb = Bytes();

  struct Case {
    const char* name;
    std::function<void(httplib::Response&)> answer;
    // Whether CURSADO_UUID from the good answer sent just before is still readable after the
    // failure. It is false where the bad answer was itself loaded, or where it cleared the
    // response.
    bool keepsPrevious;
    std::string errorMessage;  // exact; "*" for "starts with the prefix"
  };
  const std::vector<Case> cases = {
      {"empty body", [](httplib::Response& res) { res.set_content("", "text/plain"); }, false, ""},
      {"status 500",
       [](httplib::Response& res) {
         // The body is a valid answer with code 1, so this fails if the client looks at the body
         // before the status.
         res.status = 500;
         res.set_content(MessageBody(1, {}), "application/octet-stream");
       },
       true, Prefix() + "HTTP/1.1 500 Internal Server Error"},
      {"code 0 with the server's text",
       [](httplib::Response& res) {
         // A code 0 answer is a well-formed message and replaces the whole response: ERROR_MSG is
         // the server's own text, without the failure prefix, and the previous values are gone.
         res.set_content(MessageBody(0, {{"ERROR_MSG", "El alumno no existe."}}), "application/octet-stream");
       },
       false, "El alumno no existe."},
      {"body that does not inflate",
       [](httplib::Response& res) {
         // The words announce format 1, compressed, so the reader gets as far as inflating and
         // fails there. A failed load leaves the message it loads into cleared, yet the previous
         // values must survive here, so loading over Response and leaving it at that would not do.
         res.set_content(std::string("\x01\x00\x01\x00", 4) + "certainly not deflate", "application/octet-stream");
       },
       true, Prefix() + Utf8ToWin1252(InflateError::kMessage)},
      {"deflate bomb",
       [&](httplib::Response& res) { res.set_content(bombBody, "application/octet-stream"); }, true,
       Prefix() + Utf8ToWin1252(InflateError::kTooLargeMessage)},
      {"damaged payload",
       [](httplib::Response& res) {
         // Format 1, uncompressed, code 1, then a values length of 0x7FFFFFFF with no bytes behind
         // it.
         res.set_content(std::string("\x01\x00\x00\x00\x01\x00\x00\x00\xff\xff\xff\x7f", 12), "application/octet-stream");
       },
       true, Prefix() + Utf8ToWin1252(MessageFormatError::kMessage)},
      {"unknown format word",
       [](httplib::Response& res) { res.set_content(std::string("\x07\x00\x00\x00", 4), "application/octet-stream"); },
       false, ""},
  };
  // The cases share one client, so each begins with a good answer that puts CURSADO_UUID back and
  // removes the ERROR_MSG of the case before. In the last case format word 7 is no exception: the
  // response is just cleared, which leaves ERROR_MSG empty.
  for (const auto& c : cases) {
    StubServer good([](const httplib::Request&, httplib::Response& res) {
      res.set_content(MessageBody(1, {{"CURSADO_UUID", "previo"}}), "application/octet-stream");
    });
    ASSERT_TRUE(client.SendMessage(good.Url("/ok"))) << c.name;
    StubServer bad([&](const httplib::Request&, httplib::Response& res) { c.answer(res); });
    EXPECT_FALSE(client.SendMessage(bad.Url("/bad"))) << c.name;
    EXPECT_EQ(client.Response.GetString("ERROR_MSG"), c.errorMessage) << c.name;
    // Reading an absent name gives the empty text, which is how a lost value shows here.
    EXPECT_EQ(client.Response.GetString("CURSADO_UUID"), c.keepsPrevious ? "previo" : "") << c.name;
  }
}

TEST_F(DirectClient, AnUnreachableServerGivesTheFailurePrefixAndKeepsThePreviousValues) {
  StubServer good([](const httplib::Request&, httplib::Response& res) {
    res.set_content(MessageBody(1, {{"CURSADO_UUID", "previo"}}), "application/octet-stream");
  });
  ASSERT_TRUE(client.SendMessage(good.Url("/ok")));
  // Nothing is listening on this port, so the connection itself fails and no HTTP status is
  // involved.
  int closedPort = test::FreeLoopbackPort();
  EXPECT_FALSE(client.SendMessage("http://127.0.0.1:" + std::to_string(closedPort) + "/VELDARO_LECCION_INI"));
  std::string error = client.Response.GetString("ERROR_MSG");
  // rfind with position 0 can match only at the start, so this is a "starts with" test. The prefix
  // is spelled out here to pin its text, down to the closing CR, which a comparison with the
  // constant would not do.
  EXPECT_EQ(error.rfind("No se ha podido consultar al servidor. \r", 0), 0u) << error;
  EXPECT_GT(error.size(), Prefix().size()) << "the failure's own message follows";
  EXPECT_EQ(client.Response.GetString("CURSADO_UUID"), "previo");
  // The typed call reads CURSADO_UUID whatever the outcome.
  LessonStartResult start =
      StartLesson(client, "http://127.0.0.1:" + std::to_string(closedPort) + "/", "A", "L", "M");
  // viewingId below is the value kept from the earlier answer, not one of this call. Callers have
  // to look at carried before they use it.
  EXPECT_FALSE(start.carried);
  EXPECT_EQ(start.viewingId, "previo");
}

TEST_F(DirectClient, AnUnknownHostIsTheHostNotFoundFailure) {
  // The top-level domain "invalid" is reserved and does not resolve, so the lookup fails without
  // depending on any real host.
  EXPECT_FALSE(client.SendMessage("http://lectorio-no-such-host.invalid/Cuestionarios"));
  EXPECT_EQ(client.Response.GetString("ERROR_MSG"), Prefix() + "Socket Error # 11001\r\nHost not found.");
  MemoryStream body;
  try {
    client.PostForm("http://lectorio-no-such-host.invalid/Login", {{"USERNAME", "a"}}, body);
    // Reached only if PostForm returned normally. FAIL leaves the test at once, so a missing
    // exception is not taken for success.
    FAIL() << "no failure";
  } catch (const HttpError& e) {
    // The same failure comes out in two ways: SendMessage turns it into false plus a prefixed
    // ERROR_MSG, while PostForm throws it with the bare message and lets the caller ask for the
    // kind.
    EXPECT_TRUE(e.IsHostNotFound());
    EXPECT_EQ(e.Message(), "Socket Error # 11001\r\nHost not found.");
  }
}

TEST_F(DirectClient, PostFormEncodesThePairsInOrderAndAppendsTheAnswer) {
  StubServer stub([](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/Login")
      res.set_content("  Sra. Ana  ", "text/plain");
    else
      res.set_content(MessageBody(1, {}), "application/octet-stream");
  });
  MemoryStream target;
  // Text already in the target shows that the answer is added behind it. The spaces around the
  // name must come through too, as PostForm does not trim.
  target.WriteText(">");
  client.PostForm(stub.Url("/Login"), {{"USERNAME", "ana"}, {"PASSWORD", "a b&c=\xF1"}, {"PRODUCTUUID", "C-1"}},
                  target);
  EXPECT_EQ(std::string(target.Data().begin(), target.Data().end()), ">  Sra. Ana  ");

  auto seen = stub.Requests();
  ASSERT_EQ(seen.size(), 1u);
  // A space becomes %20 and not a plus sign, & and = inside a value are escaped so that they
  // cannot split the pairs, and the hyphen stays. The byte F1 gives the single escape %F1, so the
  // text goes out as Windows-1252 and not as UTF-8.
  EXPECT_EQ(seen[0].body, "USERNAME=ana&PASSWORD=a%20b%26c%3D%F1&PRODUCTUUID=C-1");
  EXPECT_EQ(seen[0].version, "HTTP/1.0");
  EXPECT_EQ(seen[0].headers.find("Content-Type")->second, "application/x-www-form-urlencoded");
  // From then on every request keeps the form content type.
  ASSERT_TRUE(client.SendMessage(stub.Url("/Orden")));
  EXPECT_EQ(stub.Requests()[1].headers.find("Content-Type")->second, "application/x-www-form-urlencoded");
}

TEST_F(DirectClient, PostFormRaisesItsFailures) {
  StubServer stub([](const httplib::Request&, httplib::Response& res) { res.status = 503; });
  MemoryStream target;
  try {
    client.PostForm(stub.Url("/Login"), {{"USERNAME", "ana"}}, target);
    FAIL() << "no failure";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.ErrorKind(), HttpError::Kind::HttpStatus);
    EXPECT_FALSE(e.IsHostNotFound());
    EXPECT_EQ(e.Message(), "HTTP/1.1 503 Service Unavailable");
  }
  // The target is written only by a successful answer; on a failure the caller finds it as it was.
  EXPECT_EQ(target.Size(), 0u);
}

TEST_F(DirectClient, FormLoginLowersUserAndPassword) {
  StubServer stub([](const httplib::Request& req, httplib::Response& res) {
    // Tells apart a client that lowers only the ASCII letters: it would send "clave" with the byte
    // D1 still in capitals and get "0" back. A full lowering turns D1 into F1 and gets the name.
    res.set_content(req.get_param_value("PASSWORD") == "clave\xD1" ? "0" : "Sr. Juan", "text/plain");
  });
  FormLoginResult r = FormLogin(client, stub.Url("/Login"), "JUAN", "CLAVE\xD1", "C1");
  EXPECT_EQ(r.body, "Sr. Juan");
  EXPECT_FALSE(r.Refused());
  EXPECT_EQ(stub.Requests()[0].body, "USERNAME=juan&PASSWORD=clave%F1&PRODUCTUUID=C1");
}

// The caller waits through the hook while the request runs on another thread:
// the server answers only once the hook has started waiting.
TEST_F(DirectClient, TheWaitHookRunsWhileTheRequestIsUnderWay) {
  std::mutex m;
  std::condition_variable cv;
  bool hookStarted = false;
  bool serverSawHook = false;
  StubServer stub([&](const httplib::Request&, httplib::Response& res) {
    // The handler runs on the server's thread, so hookStarted is read and written under this
    // mutex. The wait gives the lock up while it sleeps, which lets the hook set the flag.
    std::unique_lock<std::mutex> lock(m);
    // Bounded, so that a client that never calls the hook fails instead of hanging.
    serverSawHook = cv.wait_for(lock, std::chrono::seconds(30), [&] { return hookStarted; });
    res.set_content(MessageBody(1, {{"R", "x"}}), "application/octet-stream");
  });
  int hookCalls = 0;
  bool finishedWhenLeaving = false;
  // The hook is handed a test for "finished" and has to stay until it holds; sleeping between
  // checks stands in for a caller's message loop.
  client.SetWaitHook([&](const std::function<bool()>& finished) {
    ++hookCalls;
    {
      // The inner block ends the lock before notify_all, so the woken handler can take the mutex
      // straight away.
      std::lock_guard<std::mutex> lock(m);
      hookStarted = true;
    }
    cv.notify_all();
    while (!finished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    finishedWhenLeaving = finished();
  });
  EXPECT_TRUE(client.SendMessage(stub.Url("/x")));
  // One call for the whole request: the hook does the looping itself and is not called again at
  // intervals.
  EXPECT_EQ(hookCalls, 1);
  EXPECT_TRUE(serverSawHook);
  EXPECT_TRUE(finishedWhenLeaving);
  EXPECT_EQ(client.Response.GetString("R"), "x");
}

TEST_F(DirectClient, ARequestStartedFromInsideTheHookIsRefused) {
  StubServer stub([](const httplib::Request&, httplib::Response& res) {
    res.set_content(MessageBody(1, {}), "application/octet-stream");
  });
  // Starts as true, so that a hook that never runs fails the test instead of passing it.
  bool innerResult = true;
  std::string innerError;
  client.SetWaitHook([&](const std::function<bool()>& finished) {
    // The outer request is still under way on its own thread here, and both would share one client
    // and one Response.
    innerResult = client.SendMessage(stub.Url("/inner"));
    // Copied at once: the outer answer is loaded into the same Response later and replaces this
    // message.
    innerError = client.Response.GetString("ERROR_MSG");
    while (!finished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  // The refusal must not disturb the request already running, which still ends with its own
  // answer.
  EXPECT_TRUE(client.SendMessage(stub.Url("/outer")));
  EXPECT_FALSE(innerResult);
  EXPECT_EQ(innerError, Prefix() + Utf8ToWin1252(HttpError::kBusyMessage));
}

}  // namespace
}  // namespace lectorio

namespace lectorio {
namespace {

// Each typed call posts to base + its command name with exactly the values of
// the command table, written here by hand.
TEST_F(DirectClient, TypedCallsSendTheTabledValues) {
  StubServer stub([](const httplib::Request&, httplib::Response& res) {
    res.set_content(MessageBody(1, {}), "application/octet-stream");
  });
  // The base ends in a slash because the typed calls append the command name to it directly.
  std::string base = stub.Url("/curso/");
  struct Case {
    std::function<void()> call;
    std::string path;
    // The lines as stored: name, equals sign, type letter, value. "CANTIDAD=I5" is the integer 5
    // and "COMPLETADO=BT" is true. Their order is compared as well.
    std::vector<std::string> values;
  };
  const std::vector<Case> cases = {
      {[&] { Login(client, base, LoginRequest{"ana", "clave", "C-1", "equipo"}); },
       "/curso/VELDARO_CD_LOGIN",
       {"USER=Sana", "PASS=Sclave", "CURSO=SC-1", "COMPUTADORA=Sequipo"}},
      {[&] { Logout(client, base); }, "/curso/VELDARO_CD_LOGOUT", {}},
      {[&] { FetchQuestionnaires(client, base); }, "/curso/Cuestionarios", {}},
      {[&] { FetchQuestionnaire(client, base, "EV-7", 5); }, "/curso/Cuestionario", {"UUID=SEV-7", "CANTIDAD=I5"}},
      {[&] { SaveQuestionnaire(client, base, "EVAL-1", 3, 27); },
       "/curso/CuestionarioGuardar",
       {"EVALUACION_UUID=SEVAL-1", "CORRECTAS=I3", "PUNTOS=I27"}},
      {[&] { StartLesson(client, base, "AL-1", "LE-2", "MO-3"); },
       "/curso/VELDARO_LECCION_INI",
       {"ALUMNO_UUID=SAL-1", "LESSON_UUID=SLE-2", "MODULE_UUID=SMO-3"}},
      {[&] { EndLesson(client, base, "CU-9", true, 2, 6); },
       "/curso/VELDARO_LECCION_FIN",
       {"CURSADO_UUID=SCU-9", "COMPLETADO=BT", "ESCENA_INICIO=I2", "ESCENA_FIN=I6"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    client.Request.SetString("LEFTOVER", "x");  // each call starts from a cleared request
    cases[i].call();
    auto seen = stub.Requests();
    // The stub gathers requests across the loop, so after case i there must be i + 1: each typed
    // call posts exactly once.
    ASSERT_EQ(seen.size(), i + 1);
    EXPECT_EQ(seen[i].path, cases[i].path);
    TClientServerMessage sent;
    MemoryStream in(Bytes(seen[i].body.begin(), seen[i].body.end()));
    sent.LoadFromStream(in);
    EXPECT_EQ(sent.Values(), cases[i].values) << cases[i].path;
    // A request keeps the code of a cleared message, -1; the typed calls set values only.
    EXPECT_EQ(sent.Code, -1) << cases[i].path;
  }
}

}  // namespace
}  // namespace lectorio
