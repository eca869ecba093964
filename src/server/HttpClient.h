#pragma once
// The HTTP client of the course server link: one per process
// (SharedHttpClient), owning the request and the response message.
//
// Requests are synchronous for the caller but run on a worker thread; while
// one runs, the caller waits through the wait hook, which a window layer sets
// so that it can keep painting and handling input (the default just blocks).
// Every POST is HTTP/1.0 with the fixed headers below; cookies that the server
// sets are kept and sent back, which is how it recognises the signed-in
// learner. The proxy comes from the proxy settings (ProxySettings.h).
//
// The network library is loaded by the first request (CurlLibrary.h), not
// when the client is made; when it cannot be loaded, every request fails as
// a connection failure does (kNoNetworkLibraryMessage and the reason).
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/Errors.h"
#include "base/Limits.h"
#include "base/MemoryStream.h"
#include "server/ClientServerMessage.h"

namespace lectorio {

// Why a request failed. Message() is the failure's own text (what follows the
// "No se ha podido consultar al servidor. " line in ERROR_MSG).
class HttpError : public LectorioError {
 public:
  enum class Kind { HostNotFound, Connection, HttpStatus, TooLarge, Busy, Other };
  // The host-not-found failure reads as it always has, whatever the network
  // layer says; the login window tells it apart by this text (or Kind).
  static constexpr const char* kHostNotFoundMessage = "Socket Error # 11001\r\nHost not found.";
  static constexpr const char* kTooLargeMessage = "La respuesta del servidor excede el tamaño permitido.";
  static constexpr const char* kBusyMessage = "Ya hay una consulta en curso.";
  // Followed by the reason in parentheses.
  static constexpr const char* kNoNetworkLibraryMessage = "No se ha podido cargar la biblioteca de red";
  HttpError(Kind kind, std::string message, std::string detail = {})
      : LectorioError(std::move(message), std::move(detail)), kind_(kind) {}
  Kind ErrorKind() const { return kind_; }
  bool IsHostNotFound() const { return kind_ == Kind::HostNotFound; }

 private:
  Kind kind_;
};

struct CurlFunctions;

class THttpClient {
 public:
  // Waits for a request running on the worker thread. It must not return
  // before finished() is true (finished may be polled from the caller's
  // thread at any rate); it may run the window layer's event loop meanwhile.
  using WaitHook = std::function<void(const std::function<bool()>& finished)>;

  // The text that starts ERROR_MSG after a failed request; the failure's own
  // message follows it.
  static constexpr const char* kFailurePrefix = "No se ha podido consultar al servidor. \r";
  static constexpr const char* kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";
  static constexpr const char* kAccept = "text/html, */*";
  // The largest answer body accepted, before inflating.
  static constexpr std::size_t kMaxBodySize = kMaxAnswerBodySize;

  // Reads the proxy settings; the network library is left for the first
  // request.
  THttpClient();
  ~THttpClient();
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  std::string ProxyHost;
  std::int32_t ProxyPort = 0;
  std::string ProxyUser;
  std::string ProxyPassword;
  bool ProxyBasicAuth = false;
  bool UseProxy = false;

  TClientServerMessage Request;
  TClientServerMessage Response;

  std::string LearnerId;
  std::int32_t LearnerNumber = 0;
  std::string LearnerName;

  // Fills ProxyHost, ProxyPort and UseProxy from the proxy settings.
  void ReadProxySettings();

  // Posts Request (compressed) to the address and reads the answer into
  // Response. True when the server carried the command out (Code 1). Never
  // throws: a failed request leaves Response as it was, with ERROR_MSG set to
  // kFailurePrefix and the failure; an empty answer leaves Response cleared.
  bool SendMessage(const std::string& url);

  // Posts the pairs as an URL-encoded form and appends the answer's body to
  // the target at its position. Throws HttpError on failure. From the first
  // form on, every request of this client is sent with the form content type.
  void PostForm(const std::string& url, const std::vector<std::pair<std::string, std::string>>& pairs,
                MemoryStream& target);

  void SetWaitHook(WaitHook hook) { waitHook_ = std::move(hook); }

  // The content type of the next request ("text/html" until a form is posted).
  const std::string& ContentType() const { return contentType_; }

 private:
  struct Result {
    bool ok = false;
    HttpError::Kind kind = HttpError::Kind::Other;
    std::string message;
    std::string detail;
    Bytes body;
  };
  Result Post(const std::string& url, const Bytes& body);
  Result Perform(const std::string& url, const Bytes& body);
  bool MakeHandle(Result& result);

  // The easy handle, made by the first request that finds the library, and
  // the library's functions; the handle keeps the cookies.
  void* curl_ = nullptr;
  const CurlFunctions* curlFunctions_ = nullptr;
  std::string contentType_ = "text/html";
  WaitHook waitHook_;
  bool busy_ = false;
};

// The process's client, created on first use (reading the proxy settings
// then) and destroyed at exit.
THttpClient& SharedHttpClient();

// Form encoding of one value: every byte but letters, digits and "-_.*~"
// becomes %XX.
std::string UrlEncode(const std::string& value);

}  // namespace lectorio
