#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>

#include "platform/Routine.h"

namespace platform {

// How a finished GET ended.
struct HttpResult {
  enum class Outcome { NetworkError, HttpError, Ok };
  Outcome outcome = Outcome::NetworkError;
  long status = 0;        // the HTTP status; 0 when no response arrived
  std::string error;      // NetworkError: what went wrong
  std::string body;       // Ok: the response body
  std::any read;          // Ok: what the request's body reader made of the body
  std::string readError;  // Ok: what the body reader found wrong, if anything
};

// Reads a response body into what its caller needs, on the transfer's own
// thread (a large body must not be parsed in a frame): returns what it made,
// or sets `why`.
using BodyReader = std::function<std::any(const std::string& body, std::string& why)>;

// Runs `reader`, if any, on a successful result.
inline void readBody(HttpResult& result, const BodyReader& reader) {
  if (reader && result.outcome == HttpResult::Outcome::Ok) result.read = reader(result.body, result.readError);
}

// One GET: an asynchronous operation a routine waits for with
// `co_await request;`. It is done, and result() is valid, once the completion
// ran on the main thread.
class HttpRequest : public AsyncOperation {
 public:
  const HttpResult& result() const { return result_; }
  void complete(HttpResult result) {
    result_ = std::move(result);
    markDone();
  }

 private:
  HttpResult result_;
};

// Sends HTTP GETs. The transfer runs off the main thread; the completion is
// handed back through the engine's main-thread queue. Dropping the request
// object drops its completion. The app provides one as a service:
// engine().service<platform::HttpClient>().
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // `reader`, when given, reads the body off the main thread (readBody).
  virtual std::shared_ptr<HttpRequest> get(const std::string& url, BodyReader reader = {}) = 0;
};

}  // namespace platform
