#pragma once

#include <memory>
#include <string>

#include "platform/Routine.h"

namespace platform {

// How a finished GET ended.
struct HttpResult {
  enum class Outcome { NetworkError, HttpError, Ok };
  Outcome outcome = Outcome::NetworkError;
  long status = 0;    // the HTTP status; 0 when no response arrived
  std::string error;  // NetworkError: what went wrong
  std::string body;   // Ok: the response body
};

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
  virtual std::shared_ptr<HttpRequest> get(const std::string& url) = 0;
};

}  // namespace platform
