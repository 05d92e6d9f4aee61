// The GET client against a server on 127.0.0.1: each way a request ends
// (body, HTTP error, network error), completed on the main thread in the
// service phase, with redirects, size limit and time-out; and against an
// HTTPS server there, the peer's verification and the redirects allowed.

#include <sys/stat.h>
#include "platform/net/CurlHttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/EngineFixture.h"
#include "support/LocalHttpServer.h"
#include "support/LocalTlsServer.h"
#include "support/TestDir.h"
#include "support/Until.h"

namespace nettest {
using namespace testsupport;
using platform::HttpResult;
using Outcome = platform::HttpResult::Outcome;
namespace {

class CurlHttpClientTest : public EngineFixture {
 protected:
  static platform::CurlHttpClient::Options quick() {
    platform::CurlHttpClient::Options o;
    o.timeoutMs = 1000;
    return o;
  }
  // Sends a GET (through `via`, else the client) and runs frames until it is done.
  const HttpResult& fetch(const std::string& url, platform::CurlHttpClient* via = nullptr) {
    request = (via ? *via : client).get(url);
    EXPECT_GE(framesUntil(engine, [this] { return request->isDone(); }), 0) << url << " never completed";
    return request->result();
  }
  LocalHttpServer server;
  platform::CurlHttpClient client{engine.mainThread(), quick()};
  std::shared_ptr<platform::HttpRequest> request;
};

TEST_F(CurlHttpClientTest, ABodyArrivesOnTheMainThreadInAFrame) {
  server.on("/a.json", LocalHttpServer::response(200, R"({"x":"y"})"));
  request = client.get(server.url("/a.json"));
  EXPECT_FALSE(request->isDone()) << "never completed inside the call";
  // Long enough for the local transfer to finish, so the next check shows that completion waits
  // for a frame and not for the network.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(request->isDone()) << "completes only when a frame drains the queue";
  engine.frame(kFrameDt);
  ASSERT_TRUE(request->isDone());
  EXPECT_EQ(request->result().outcome, Outcome::Ok);
  EXPECT_EQ(request->result().status, 200);
  EXPECT_EQ(request->result().body, R"({"x":"y"})");
}

TEST_F(CurlHttpClientTest, EachWayARequestEnds) {
  const std::string big(std::size_t{1} << 20, 'a');
  // Without a Content-Length the excess can be noticed only by counting bytes as they arrive.
  const std::string headerless = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
  struct Case {
    const char* what;
    std::string reply;  // "" never answers
    Outcome outcome;
    // The status survives a failure in the body: the truncated reply delivers 9 of 100 announced
    // bytes and still reports 200. It is 0 when no status line came.
    long status;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"not found", LocalHttpServer::response(404, "gone"), Outcome::HttpError, 404, ""},
      {"server error", LocalHttpServer::response(500, "oops"), Outcome::HttpError, 500, ""},
      {"no content", LocalHttpServer::response(204, ""), Outcome::Ok, 204, ""},
      {"redirect", LocalHttpServer::redirect("/target"), Outcome::Ok, 200, "arrived"},
      {"truncated", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n{\"Name0\":",
       Outcome::NetworkError, 200, ""},
      {"1 MiB exactly", LocalHttpServer::response(200, big), Outcome::Ok, 200, big},
      {"over 1 MiB, announced", LocalHttpServer::response(200, big + "b"), Outcome::NetworkError, 200, ""},
      {"over 1 MiB, unannounced", headerless + big + "b", Outcome::NetworkError, 200, ""},
      {"never answers", "", Outcome::NetworkError, 0, ""},
  };
  server.on("/target", LocalHttpServer::response(200, "arrived"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each round replaces the reply at the same path; an empty reply sets the last field, which
    // leaves the request unanswered.
    server.on("/case", LocalHttpServer::Reply{c.reply, 0, c.reply.empty()});
    const HttpResult& r = fetch(server.url("/case"));
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
    // Only network errors carry text; a 404 or 500 leaves it empty.
    EXPECT_EQ(r.error.empty(), c.outcome != Outcome::NetworkError) << r.error;
  }
}

TEST_F(CurlHttpClientTest, ABodyOverTheLimitSaysSo) {
  server.on("/big", LocalHttpServer::response(200, std::string((std::size_t{1} << 20) + 1, 'a')));
  EXPECT_EQ(fetch(server.url("/big")).error, "response body over 1048576 bytes");
}

TEST_F(CurlHttpClientTest, ARefusedConnectionIsANetworkErrorWithItsText) {
  std::string url;
  {
    // The inner scope destroys this server before the fetch, leaving a well-formed address with
    // nobody listening.
    LocalHttpServer gone;
    url = gone.url("/x");
  }
  const HttpResult& r = fetch(url);
  EXPECT_EQ(r.outcome, Outcome::NetworkError);
  // Leaving out the first letter matches both "Connect" and "connect".
  EXPECT_NE(r.error.find("onnect"), std::string::npos) << r.error;
}

TEST_F(CurlHttpClientTest, FramesRunWhileASlowServerAnswers) {
  server.on("/slow", LocalHttpServer::Reply{LocalHttpServer::response(200, "late"), 300});
  request = client.get(server.url("/slow"));
  const auto start = std::chrono::steady_clock::now();
  int frames = 0;
  while (!request->isDone() && frames < 5000) {
    engine.frame(kFrameDt);
    ++frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(request->isDone());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(290));
  // With 1 ms sleeps, a 300 ms delay leaves room for far more than 20 frames; one blocking frame
  // would use it up.
  EXPECT_GT(frames, 20) << "no frame waited for the transfer";
  EXPECT_EQ(request->result().body, "late");
}

TEST_F(CurlHttpClientTest, ADroppedRequestGetsNoCompletion) {
  server.on("/slow", LocalHttpServer::Reply{LocalHttpServer::response(200, "late"), 100});
  std::weak_ptr<platform::HttpRequest> weak = client.get(server.url("/slow"));
  EXPECT_TRUE(weak.expired()) << "the client holds no request object";
  // Waits until the server has seen the request, so the drop is tested on a transfer that really
  // started.
  EXPECT_GE(framesUntil(engine, [this] { return server.requests() == 1; }), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  runFrames(engine, 3);
  EXPECT_TRUE(errors().empty());
}

TEST_F(CurlHttpClientTest, AFileAddressReadsTheFile) {
  TestDir dir("curl-file");
  const auto path = dir.write("promo.json", "{}");
  const HttpResult& r = fetch("file://" + path.string());
  EXPECT_EQ(r.outcome, Outcome::Ok);
  EXPECT_EQ(r.body, "{}");
  // This fetch replaces the request behind r, so r has to be checked first.
  EXPECT_EQ(fetch("file://" + (dir.path() / "absent.json").string()).outcome, Outcome::NetworkError);
}

// A FIFO with no writer, a device without end and a file over the limit are
// refused at once rather than read: the worker never blocks on them, so the
// transfers after them and the client's destruction never wait.
TEST_F(CurlHttpClientTest, AFileAddressOfAnythingButABoundedRegularFileIsRefusedAtOnce) {
  TestDir dir("curl-file");
  const auto fifo = dir.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto big = dir.write("big.json", std::string((std::size_t{1} << 20) + 1, ' '));
  struct Case {
    std::string url;
    std::string error;
  };
  for (const Case& c : std::vector<Case>{
           {"file://" + fifo.string(), fifo.string() + ": cannot read it: it is not a regular file"},
           {"file:///dev/zero", "/dev/zero: cannot read it: it is not a regular file"},
           {"file://" + big.string(), big.string() + ": cannot read it: it is over 1048576 bytes"},
       }) {
    const HttpResult& r = fetch(c.url);
    EXPECT_EQ(r.outcome, Outcome::NetworkError) << c.url;
    EXPECT_EQ(r.error, c.error);
  }
  const auto good = dir.write("promo%20x.json", "{}");
  EXPECT_EQ(fetch("file://" + (dir.path() / "promo%2520x.json").string()).body, "{}") << "escapes decoded";
}

// The HTTPS server's throwaway certificate is trusted through the client's CA
// file, with verification on: a redirect goes from HTTP up to HTTPS and within
// HTTPS, never from HTTPS down to plain HTTP, whose server then sees nothing.
// The client with the system's CA bundle refuses the certificate.
TEST_F(CurlHttpClientTest, HttpsVerifiesThePeerAndNeverRedirectsDownToPlainHttp) {
  LocalTlsServer tls;
  platform::CurlHttpClient::Options trustingOptions = quick();
  trustingOptions.caFile = tls.certificateFile().string();
  platform::CurlHttpClient trusting{engine.mainThread(), trustingOptions};
  TestDir dir("curl-tls");
  platform::CurlHttpClient::Options absentOptions = quick();
  absentOptions.caFile = (dir.path() / "absent.pem").string();
  platform::CurlHttpClient absentCa{engine.mainThread(), absentOptions};

  tls.on("/body", LocalHttpServer::response(200, "secure"));
  tls.on("/to-https", LocalHttpServer::redirect(tls.url("/body")));
  tls.on("/to-http", LocalHttpServer::redirect(server.url("/plain")));
  server.on("/plain", LocalHttpServer::response(200, "in the clear"));
  server.on("/to-https", LocalHttpServer::redirect(tls.url("/body")));
  struct Case {
    const char* what;
    std::string url;
    platform::CurlHttpClient* via;
    Outcome outcome;
    long status;
    std::string body;
    std::string errorStart;     // what the error line starts with ("" none)
    std::string errorMentions;  // and a part of it
    int tlsRequests;            // the requests each server sees
    int plainRequests;
    int failedHandshakes;  // -1: either (the client closes before or during the handshake)
  };
  const std::vector<Case> cases = {
      {"https", tls.url("/body"), &trusting, Outcome::Ok, 200, "secure", "", "", 1, 0, 0},
      {"https to https", tls.url("/to-https"), &trusting, Outcome::Ok, 200, "secure", "", "", 2, 0, 0},
      {"https to http", tls.url("/to-http"), &trusting, Outcome::NetworkError, 302, "", "refused: ", "\"http\"", 1, 0,
       0},
      {"http to https", server.url("/to-https"), &trusting, Outcome::Ok, 200, "secure", "", "", 1, 1, 0},
      {"untrusted certificate", tls.url("/body"), &client, Outcome::NetworkError, 0, "", "SSL", "certificate", 0, 0, 1},
      {"absent CA file", tls.url("/body"), &absentCa, Outcome::NetworkError, 0, "", "", absentOptions.caFile, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int tlsBefore = tls.requests();
    const int plainBefore = server.requests();
    const int failedBefore = tls.failedHandshakes();
    const HttpResult& r = fetch(c.url, c.via);
    EXPECT_EQ(r.outcome, c.outcome) << r.error;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
    EXPECT_TRUE(r.error.starts_with(c.errorStart)) << r.error;
    EXPECT_NE(r.error.find(c.errorMentions), std::string::npos) << r.error;
    EXPECT_EQ(r.error.empty(), c.outcome == Outcome::Ok) << r.error;
    EXPECT_EQ(tls.requests() - tlsBefore, c.tlsRequests);
    EXPECT_EQ(server.requests() - plainBefore, c.plainRequests);
    // The server counts a failed handshake on its own thread, which may be
    // after the client has given up: wait for it (2 s at most).
    for (int i = 0; i < 200 && tls.failedHandshakes() - failedBefore < c.failedHandshakes; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (c.failedHandshakes >= 0) {
      EXPECT_EQ(tls.failedHandshakes() - failedBefore, c.failedHandshakes);
    }
  }
}

TEST_F(CurlHttpClientTest, DestroyedWithATransferInFlight) {
  server.on("/never", LocalHttpServer::Reply{"", 0, true});
  auto other = std::make_unique<platform::CurlHttpClient>(engine.mainThread());
  auto pending = other->get(server.url("/never"));
  EXPECT_GE(framesUntil(engine, [this] { return server.requests() == 1; }), 0);
  // The transfer is still open here, and the pending request outlives its client; later frames
  // must neither complete it nor reach the destroyed client.
  other.reset();
  runFrames(engine, 2);
  EXPECT_FALSE(pending->isDone());
}

}  // namespace
}  // namespace nettest
