#pragma once

// A small HTTP server on 127.0.0.1 (a free port) for the download tests. Each
// path answers with bytes written out in full by the test, optionally after a
// delay, or never (held until the server stops). Each connection is served on
// a thread of its own; unknown paths answer 404. The bytes go over the socket
// as they are, or through a layer a maker puts on each accepted socket (TLS,
// LocalTlsServer.h).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// One accepted connection's bytes, as recv() and send() move them: the count
// moved, or 0 or less once the connection has ended.
class ServerConnection {
 public:
  virtual ~ServerConnection() = default;
  virtual long read(char* data, std::size_t size) = 0;
  virtual long write(const char* data, std::size_t size) = 0;
};

// Starts the connection on an accepted socket, on that connection's own
// thread; none when it cannot (a failed handshake). The server closes the
// socket after the connection is gone.
using ServerConnectionMaker = std::function<std::unique_ptr<ServerConnection>(int fd)>;

class LocalHttpServer {
 public:
  struct Reply {
    std::string bytes;   // the whole response, status line and headers included
    int delayMs = 0;     // before answering
    bool never = false;  // hold the connection open without answering
  };

  // A complete response with a body.
  static std::string response(int status, const std::string& body, const std::string& extraHeaders = "") {
    // The length is taken from the body, so "not here" gives 8. Each extra header must bring its
    // own CRLF, since the blank line that ends the head follows directly.
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
  }
  static std::string redirect(const std::string& location) {
    return response(302, "", "Location: " + location + "\r\n");
  }

  LocalHttpServer() : LocalHttpServer(plain) {}
  explicit LocalHttpServer(ServerConnectionMaker makeConnection) : makeConnection_(std::move(makeConnection)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
  }
  ~LocalHttpServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    acceptor_.join();
    for (auto& t : workers_) t.join();
    ::close(listener_);
  }
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  void on(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
  }
  void on(const std::string& path, std::string bytes) { on(path, Reply{std::move(bytes)}); }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int port() const { return port_; }
  // The requests that reached the server (over a connection that started).
  int requests() const { return requests_; }

 private:
  class PlainConnection : public ServerConnection {
   public:
    explicit PlainConnection(int fd) : fd_(fd) {}
    long read(char* data, std::size_t size) override { return ::recv(fd_, data, size, 0); }
    long write(const char* data, std::size_t size) override { return ::send(fd_, data, size, MSG_NOSIGNAL); }

   private:
    int fd_;
  };
  static std::unique_ptr<ServerConnection> plain(int fd) { return std::make_unique<PlainConnection>(fd); }

  void acceptLoop() {
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
      }
      pollfd p{listener_, POLLIN, 0};
      // The 20 ms timeout bounds how long a stop goes unnoticed, as no connection may ever arrive
      // to wake the poll.
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      workers_.emplace_back([this, fd] { serve(fd); });
    }
  }

  void serve(int fd) {
    if (std::unique_ptr<ServerConnection> connection = makeConnection_(fd)) answer(*connection);
    ::close(fd);
  }

  void answer(ServerConnection& connection) {
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const long n = connection.read(buf, sizeof buf);
      if (n <= 0) break;
      request.append(buf, static_cast<std::size_t>(n));
    }
    ++requests_;
    const auto start = request.find(' ');
    const auto end = request.find(' ', start + 1);
    const std::string path = start == std::string::npos ? "" : request.substr(start + 1, end - start - 1);
    Reply reply{response(404, "not here")};
    {
      std::lock_guard lock(mutex_);
      if (auto it = replies_.find(path); it != replies_.end()) reply = it->second;
    }
    {
      std::unique_lock lock(mutex_);
      if (reply.never)
        wake_.wait(lock, [this] { return stopping_; });
      else if (reply.delayMs > 0)
        wake_.wait_for(lock, std::chrono::milliseconds(reply.delayMs), [this] { return stopping_; });
    }
    std::size_t sent = 0;
    while (!reply.never && sent < reply.bytes.size()) {
      const long n = connection.write(reply.bytes.data() + sent, reply.bytes.size() - sent);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
  }

  ServerConnectionMaker makeConnection_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::map<std::string, Reply> replies_;
  std::thread acceptor_;
  std::vector<std::thread> workers_;  // the acceptor's only
};

}  // namespace testsupport
