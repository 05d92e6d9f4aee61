/*
 * Runs HTTP GETs on one worker thread and hands each result to the main-thread queue. get() puts a
 * Transfer into a list under the mutex and wakes the worker, which takes the whole list, reads
 * file addresses itself and gives the rest to the curl multi handle. A finished transfer leaves
 * the running map, is turned into an HttpResult and is posted. The mutex guards only the incoming
 * list and the stop flag; the running map belongs to the worker until it is joined.
 */
#include "platform/net/CurlHttpClient.h"

#include <curl/curl.h>

#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/LocalFile.h"
#include "platform/MainThreadQueue.h"

namespace platform {

// The Impl below holds transfers, so their type has a name outside this unit.
namespace curl_http_client {

// One GET from queueing to result. It holds the request weakly, so the caller's pointer alone
// decides whether anyone still wants the answer. libcurl is given raw pointers to this object and
// its error buffer, so it must stay at one address while the handle lives; that is why it is
// passed around in a unique_ptr.
struct Transfer {
  std::weak_ptr<HttpRequest> request;
  std::string url;
  BodyReader reader;
  std::string body;
  std::size_t maxBody = 0;
  bool tooLarge = false;
  char errorText[CURL_ERROR_SIZE] = {};
  CURL* easy = nullptr;

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
  }
};

// Collects the body as libcurl delivers it. A chunk that would pass the limit is refused whole:
// with a limit of 1048576 and 1048000 bytes held, a chunk of 1000 makes 1049000 and stops the
// transfer, while a body of exactly 1048576 is accepted.
std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (t->body.size() + n > t->maxBody) {
    t->tooLarge = true;
    return 0;  // aborts the transfer
  }
  t->body.append(data, n);
  return n;
}

void initCurlOnce() {
  static std::once_flag once;
  // libcurl's global setup must come before its other calls, and several clients may be
  // constructed, so it is done once per process.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace curl_http_client

using namespace curl_http_client;

struct CurlHttpClient::Impl {
  MainThreadQueue& queue;
  Options options;
  CURLM* multi = nullptr;
  std::mutex mutex;
  std::vector<std::unique_ptr<Transfer>> incoming;     // guarded by mutex
  bool stopping = false;                               // guarded by mutex
  std::map<CURL*, std::unique_ptr<Transfer>> running;  // worker only
  std::thread worker;

  Impl(MainThreadQueue& q, Options o) : queue(q), options(std::move(o)) {
    initCurlOnce();
    multi = curl_multi_init();
    // Started last, because run() uses the multi handle at once.
    worker = std::thread([this] { run(); });
  }

  ~Impl() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    // The worker may be asleep in curl_multi_poll for up to a second; this ends the wait so that
    // the join is quick.
    curl_multi_wakeup(multi);
    worker.join();
    // Only after the join may this thread touch the map. Each handle has to leave the multi handle
    // before the Transfer's destructor cleans it up.
    for (auto& [easy, t] : running) curl_multi_remove_handle(multi, easy);
    running.clear();
    curl_multi_cleanup(multi);
  }

  void setUp(Transfer& t) {
    t.easy = curl_easy_init();
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
    // Any other scheme fails with CURLE_UNSUPPORTED_PROTOCOL, which resultOf() reports as
    // "refused".
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect never leaves HTTPS for plain HTTP.
    const bool secure = t.url.starts_with("https://");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options.caFile.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, options.timeoutMs);
    // Refuses a body whose announced length is over the limit; writeBody() counts the bytes for a
    // server that announces none.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    // Keeps libcurl from using signals for timeouts, which does not go together with threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
  }

  // Turns curl's code and the HTTP status into a result. A transfer that completed with status 404
  // is an HttpError and its body is not passed on; one with 200 is Ok and takes the body out of
  // the Transfer.
  HttpResult resultOf(Transfer& t, CURLcode code) const {
    HttpResult r;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
    if (code != CURLE_OK) {
      r.outcome = HttpResult::Outcome::NetworkError;
      // A stop by writeBody() arrives as a general write error, so the flag is what tells an
      // oversized body from other failures.
      if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        r.error = "response body over " + std::to_string(options.maxBodyBytes) + " bytes";
      else if (code == CURLE_TOO_MANY_REDIRECTS)
        r.error = "redirect loop (more than 10 redirects)";
      else if (code == CURLE_UNSUPPORTED_PROTOCOL)
        r.error = std::string("refused: ") + (t.errorText[0] ? t.errorText : curl_easy_strerror(code));
      else
        r.error = t.errorText[0] ? t.errorText : curl_easy_strerror(code);
    } else if (r.status >= 400) {
      r.outcome = HttpResult::Outcome::HttpError;
    } else {
      r.outcome = HttpResult::Outcome::Ok;
      r.body = std::move(t.body);
    }
    return r;
  }

  void post(const Transfer& t, HttpResult result) {
    // The caller's reader is handed over here, on the worker, before the result is queued for the
    // main thread.
    readBody(result, t.reader);
    std::weak_ptr<HttpRequest> request = t.request;
    queue.post(request, [request, result = std::move(result)]() mutable {
      // The request may be dropped while the result waits in the queue, so it is locked again just
      // before completion.
      if (auto r = request.lock()) r->complete(std::move(result));
    });
  }

  // A file address is read here rather than by libcurl, whose file reader
  // blocks on a FIFO and reads a device without end: only a regular file of
  // at most the body limit is read.
  void readFile(const Transfer& t) {
    HttpResult r;
    std::filesystem::path path;
    if (!pathOfFileUrl(t.url, path)) {
      r.error = "refused: " + t.url + " has no absolute path";
    } else if (readLocalFile(path, r.body, r.error, options.maxBodyBytes,
                             std::chrono::milliseconds(options.timeoutMs))) {
      r.outcome = HttpResult::Outcome::Ok;
    } else {
      r.error = path.string() + ": " + r.error;
    }
    post(t, std::move(r));
  }

  void finish(CURL* easy, CURLcode code) {
    auto it = running.find(easy);
    if (it == running.end()) return;
    // Ownership is taken out before the erase; otherwise the erase would destroy the Transfer and
    // its handle while still attached to the multi handle.
    std::unique_ptr<Transfer> t = std::move(it->second);
    running.erase(it);
    curl_multi_remove_handle(multi, easy);
    post(*t, resultOf(*t, code));
  }

  void run() {
    for (;;) {
      std::vector<std::unique_ptr<Transfer>> added;
      {
        std::lock_guard lock(mutex);
        if (stopping) return;
        // The swap keeps the lock short: file reads and transfers run without it, so get() does
        // not wait for them.
        added.swap(incoming);
      }
      for (auto& t : added) {
        if (t->url.starts_with("file://")) {
          readFile(*t);
          continue;
        }
        setUp(*t);
        CURL* easy = t->easy;
        curl_multi_add_handle(multi, easy);
        running.emplace(easy, std::move(t));
      }
      int still = 0;
      curl_multi_perform(multi, &still);
      int queued = 0;
      // The result code is passed by value because the message is no longer valid once finish()
      // removes its handle.
      while (CURLMsg* msg = curl_multi_info_read(multi, &queued))
        if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
      // Sleeps until there is socket activity, a timeout or a wakeup. A wakeup sent before the
      // poll begins still ends it, so a request queued since the swap is not left waiting.
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
  }
};

CurlHttpClient::CurlHttpClient(MainThreadQueue& queue) : CurlHttpClient(queue, Options{}) {}

CurlHttpClient::CurlHttpClient(MainThreadQueue& queue, Options options)
    : impl_(std::make_unique<Impl>(queue, std::move(options))) {}

CurlHttpClient::~CurlHttpClient() = default;

std::shared_ptr<HttpRequest> CurlHttpClient::get(const std::string& url, BodyReader reader) {
  auto request = std::make_shared<HttpRequest>();
  auto t = std::make_unique<Transfer>();
  t->request = request;
  t->url = url;
  t->reader = std::move(reader);
  t->maxBody = impl_->options.maxBodyBytes;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->incoming.push_back(std::move(t));
  }
  // The Transfer now belongs to the worker and must not be touched here.
  curl_multi_wakeup(impl_->multi);
  return request;
}

}  // namespace platform
