#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/HttpClient.h"

namespace platform {

class MainThreadQueue;

// HTTP GETs over libcurl's multi interface, driven by a worker thread of its
// own: a new HTTPS connection can block inside the transfer for tens of
// milliseconds, which no frame may wait for. Certificates are checked,
// redirects followed; a body over the limit is a network error. The
// completion is posted to the main-thread queue, guarded by the request: a
// request dropped before it finished gets none. Destroy the client before the
// queue's engine: it stops the worker and drops what is in flight.
class CurlHttpClient : public HttpClient {
 public:
  struct Options {
    long connectTimeoutMs = 30'000;
    long timeoutMs = 60'000;  // the whole transfer, redirects included
    std::size_t maxBodyBytes = std::size_t{1} << 20;
    std::string caFile;  // the CA bundle that peers are verified against; empty: the system's
  };

  explicit CurlHttpClient(MainThreadQueue& queue);
  CurlHttpClient(MainThreadQueue& queue, Options options);
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  std::shared_ptr<HttpRequest> get(const std::string& url, BodyReader reader = {}) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
