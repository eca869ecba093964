#include "server/HttpClient.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/Text1252.h"
#include "server/CurlLibrary.h"
#include "server/ProxySettings.h"

namespace lectorio {

namespace {

// What the worker collects from one transfer.
struct Transfer {
  Bytes body;
  bool tooLarge = false;
  std::string statusLine;  // the last status line seen (after any 100 Continue)
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  if (t->body.size() + n > THttpClient::kMaxBodySize) {
    t->tooLarge = true;
    return 0;  // aborts the transfer
  }
  t->body.insert(t->body.end(), data, data + n);
  return n;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  std::string line(data, n);
  if (line.rfind("HTTP/", 0) == 0) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    t->statusLine = line;
  }
  return n;
}

// Connection set-up and stalled transfers are bounded so that a request can
// never wait forever; a working server answers far inside these.
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kStallSeconds = 120;

}  // namespace

std::string UrlEncode(const std::string& value) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '*' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

THttpClient::THttpClient() { ReadProxySettings(); }

THttpClient::~THttpClient() {
  Request.Clear();
  Response.Clear();
  if (curl_) curlFunctions_->easy_cleanup(static_cast<CURL*>(curl_));
}

void THttpClient::ReadProxySettings() {
  ProxyChoice choice = ApplyProxyRules(LoadProxySettingValues());
  UseProxy = choice.useProxy;
  if (!choice.host.empty() || choice.useProxy) {
    ProxyHost = choice.host;
    ProxyPort = choice.port;
  }
}

// The first request loads the library and makes the handle; a request that
// cannot leaves the failure in the result, and the next one asks again
// (LoadCurl keeps one outcome per file name).
bool THttpClient::MakeHandle(Result& result) {
  CurlLoad load = LoadCurl();
  if (!load.functions) {
    result.kind = HttpError::Kind::Connection;
    result.message = std::string(HttpError::kNoNetworkLibraryMessage) + " (" + load.error + ").";
    result.detail = load.error;
    return false;
  }
  CURL* handle = load.functions->easy_init();
  if (!handle) {
    result.kind = HttpError::Kind::Other;
    result.message = "No se pudo iniciar la conexión.";
    return false;
  }
  // The cookie engine is switched on once, with nothing to load; the handle
  // keeps the session's cookies from one request to the next.
  load.functions->easy_setopt(handle, CURLOPT_COOKIEFILE, "");
  curl_ = handle;
  curlFunctions_ = load.functions;
  return true;
}

THttpClient::Result THttpClient::Perform(const std::string& url, const Bytes& body) {
  Result result;
  if (!curl_ && !MakeHandle(result)) return result;
  CURL* curl = static_cast<CURL*>(curl_);
  const CurlFunctions& f = *curlFunctions_;
  // The handle is not reset between requests (a reset leaks the cookie
  // engine's file list in libcurl 7.88): every option a request depends on
  // is set again below, the conditional ones cleared when unused.
  Transfer transfer;
  char errorText[CURL_ERROR_SIZE] = {0};
  f.easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  f.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  f.easy_setopt(curl, CURLOPT_URL, url.c_str());
  f.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  f.easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  f.easy_setopt(curl, CURLOPT_POST, 1L);
  f.easy_setopt(curl, CURLOPT_POSTFIELDS, body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
  f.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  f.easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
  f.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  f.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  f.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  f.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  f.easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  f.easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  f.easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  f.easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);

  struct curl_slist* headers = nullptr;
  std::string contentType = "Content-Type: " + contentType_;
  std::string accept = std::string("Accept: ") + kAccept;
  headers = f.slist_append(headers, contentType.c_str());
  headers = f.slist_append(headers, accept.c_str());
  headers = f.slist_append(headers, "Expect:");
  f.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  // The proxy: only when it is to be used and a host is named; otherwise
  // straight to the server (and never the environment's proxy behind our back).
  std::string proxy;
  if (UseProxy && !ProxyHost.empty()) proxy = "http://" + ProxyHost + ":" + std::to_string(ProxyPort);
  f.easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
  if (!proxy.empty() && ProxyBasicAuth) {
    f.easy_setopt(curl, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
    f.easy_setopt(curl, CURLOPT_PROXYUSERNAME, ProxyUser.c_str());
    f.easy_setopt(curl, CURLOPT_PROXYPASSWORD, ProxyPassword.c_str());
  } else {
    f.easy_setopt(curl, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
    f.easy_setopt(curl, CURLOPT_PROXYUSERNAME, nullptr);
    f.easy_setopt(curl, CURLOPT_PROXYPASSWORD, nullptr);
  }

  CURLcode rc = f.easy_perform(curl);
  f.slist_free_all(headers);
  f.easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  f.easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);

  if (rc != CURLE_OK) {
    if (rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY) {
      result.kind = HttpError::Kind::HostNotFound;
      result.message = HttpError::kHostNotFoundMessage;
    } else if (transfer.tooLarge) {
      result.kind = HttpError::Kind::TooLarge;
      result.message = HttpError::kTooLargeMessage;
    } else {
      result.kind = rc == CURLE_COULDNT_CONNECT ? HttpError::Kind::Connection : HttpError::Kind::Other;
      result.message = errorText[0] ? std::string(errorText) : std::string(f.easy_strerror(rc));
    }
    result.detail = std::string("curl: ") + f.easy_strerror(rc);
    return result;
  }
  long status = 0;
  f.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) {
    result.kind = HttpError::Kind::HttpStatus;
    result.message = transfer.statusLine.empty() ? "HTTP " + std::to_string(status) : transfer.statusLine;
    result.detail = "status " + std::to_string(status);
    return result;
  }
  result.ok = true;
  result.body = std::move(transfer.body);
  return result;
}

THttpClient::Result THttpClient::Post(const std::string& url, const Bytes& body) {
  if (busy_) {
    Result r;
    r.kind = HttpError::Kind::Busy;
    r.message = HttpError::kBusyMessage;
    return r;
  }
  busy_ = true;
  Result result;
  std::mutex m;
  std::condition_variable cv;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    try {
      result = Perform(url, body);
    } catch (const std::exception& e) {
      result = Result{};
      result.message = e.what();
    }
    {
      std::lock_guard<std::mutex> lock(m);
      done = true;
    }
    cv.notify_all();
  });
  std::exception_ptr hookFailure;
  if (waitHook_) {
    WaitHook hook = waitHook_;  // the hook may replace itself while it runs
    try {
      hook([&] { return done.load(); });
    } catch (...) {
      // The hook's own failure must not leave the worker running unjoined:
      // it goes on to the caller once the worker is done.
      hookFailure = std::current_exception();
    }
  }
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return done.load(); });
  }
  worker.join();
  busy_ = false;
  if (hookFailure) std::rethrow_exception(hookFailure);
  return result;
}

bool THttpClient::SendMessage(const std::string& url) {
  MemoryStream body;
  try {
    Request.SaveToStream(body, true);
  } catch (const LectorioError& e) {
    Response.SetString("ERROR_MSG", kFailurePrefix + Utf8ToWin1252(e.Message()));
    return false;
  }
  Result r = Post(url, body.Data());
  if (!r.ok) {
    Response.SetString("ERROR_MSG", kFailurePrefix + Utf8ToWin1252(r.message));
    return false;
  }
  if (r.body.empty()) {
    Response.Clear();
    return false;
  }
  // Parsed aside, so that a broken answer leaves the previous values in place.
  TClientServerMessage parsed;
  MemoryStream in(std::move(r.body));
  try {
    parsed.LoadFromStream(in);
  } catch (const LectorioError& e) {
    Response.SetString("ERROR_MSG", kFailurePrefix + Utf8ToWin1252(e.Message()));
    return false;
  }
  Response = std::move(parsed);
  return Response.Code == 1;
}

void THttpClient::PostForm(const std::string& url, const std::vector<std::pair<std::string, std::string>>& pairs,
                           MemoryStream& target) {
  contentType_ = "application/x-www-form-urlencoded";
  std::string form;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i) form += '&';
    form += pairs[i].first + "=" + UrlEncode(pairs[i].second);
  }
  Result r = Post(url, Bytes(form.begin(), form.end()));
  if (!r.ok) throw HttpError(r.kind, r.message, r.detail);
  target.Write(r.body);
}

THttpClient& SharedHttpClient() {
  static THttpClient client;
  return client;
}

}  // namespace lectorio
