#pragma once

// An HTTPS server on 127.0.0.1 (a free port) for the download tests: the
// paths answer as LocalHttpServer's do, over TLS. At start it makes a
// throwaway key and a self-signed certificate for 127.0.0.1 (subject alt name
// IP:127.0.0.1), in memory, and writes the certificate as PEM to a test
// directory of its own: a client trusts the server through that file.

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <climits>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "support/LocalHttpServer.h"
#include "support/TestDir.h"

namespace testsupport {

class LocalTlsServer {
 public:
  LocalTlsServer() : dir_("tls"), context_(makeContext()), http_([this](int fd) { return start(fd); }) {}
  LocalTlsServer(const LocalTlsServer&) = delete;
  LocalTlsServer& operator=(const LocalTlsServer&) = delete;

  void on(const std::string& path, LocalHttpServer::Reply reply) { http_.on(path, std::move(reply)); }
  void on(const std::string& path, std::string bytes) { http_.on(path, std::move(bytes)); }

  std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port()) + path; }
  int port() const { return http_.port(); }
  // The requests that reached the server over a finished handshake.
  int requests() const { return http_.requests(); }
  // The PEM file of the server's certificate, which is its own issuer.
  const std::filesystem::path& certificateFile() const { return certificateFile_; }
  // Handshakes that failed, a client refusing the certificate among them.
  int failedHandshakes() const { return failedHandshakes_; }

 private:
  struct FreeContext {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
  };
  struct FreeKey {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  };
  struct FreeCertificate {
    void operator()(X509* c) const { X509_free(c); }
  };
  struct FreeExtension {
    void operator()(X509_EXTENSION* e) const { X509_EXTENSION_free(e); }
  };
  struct FreeBio {
    void operator()(BIO* b) const { BIO_free(b); }
  };

  class TlsConnection : public ServerConnection {
   public:
    explicit TlsConnection(SSL* ssl) : ssl_(ssl) {}
    ~TlsConnection() override {
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
    TlsConnection(const TlsConnection&) = delete;
    TlsConnection& operator=(const TlsConnection&) = delete;
    long read(char* data, std::size_t size) override { return SSL_read(ssl_, data, clamp(size)); }
    long write(const char* data, std::size_t size) override { return SSL_write(ssl_, data, clamp(size)); }

   private:
    static int clamp(std::size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }
    SSL* ssl_;
  };

  // Throws with OpenSSL's own reason when a step of the set-up fails.
  static void need(bool ok, const std::string& what) {
    if (ok) return;
    char reason[256] = {};
    ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
    throw std::runtime_error("test TLS server: " + what + " failed: " + reason);
  }

  std::unique_ptr<SSL_CTX, FreeContext> makeContext() {
    std::unique_ptr<EVP_PKEY, FreeKey> key(EVP_EC_gen("P-256"));
    need(key != nullptr, "making a key");
    std::unique_ptr<X509, FreeCertificate> cert(X509_new());
    need(cert != nullptr, "making a certificate");
    X509* c = cert.get();
    need(X509_set_version(c, X509_VERSION_3) == 1, "setting the certificate's version");
    need(ASN1_INTEGER_set(X509_get_serialNumber(c), 1) == 1, "setting the serial number");
    need(X509_gmtime_adj(X509_getm_notBefore(c), -3600) != nullptr, "setting the start of validity");
    need(X509_gmtime_adj(X509_getm_notAfter(c), 24 * 3600) != nullptr, "setting the end of validity");
    need(X509_set_pubkey(c, key.get()) == 1, "setting the public key");
    X509_NAME* name = X509_get_subject_name(c);
    need(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                    -1, 0) == 1,
         "naming the subject");
    need(X509_set_issuer_name(c, name) == 1, "naming the issuer");
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, c, c, nullptr, nullptr, 0);
    for (const auto& [nid, value] :
         {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      std::unique_ptr<X509_EXTENSION, FreeExtension> ext(X509V3_EXT_conf_nid(nullptr, &v3, nid, value));
      need(ext != nullptr, std::string("making the extension ") + value);
      need(X509_add_ext(c, ext.get(), -1) == 1, std::string("adding the extension ") + value);
    }
    need(X509_sign(c, key.get(), EVP_sha256()) > 0, "signing the certificate");

    certificateFile_ = dir_.path() / "server.pem";
    {
      std::unique_ptr<BIO, FreeBio> file(BIO_new_file(certificateFile_.c_str(), "w"));
      need(file != nullptr, "opening " + certificateFile_.string());
      need(PEM_write_bio_X509(file.get(), c) == 1, "writing " + certificateFile_.string());
    }

    std::unique_ptr<SSL_CTX, FreeContext> context(SSL_CTX_new(TLS_server_method()));
    need(context != nullptr, "making the TLS context");
    need(SSL_CTX_use_certificate(context.get(), c) == 1, "using the certificate");
    need(SSL_CTX_use_PrivateKey(context.get(), key.get()) == 1, "using the key");
    return context;
  }

  // On the connection's thread: a peer that hangs up mid-write gives an
  // error there rather than SIGPIPE, which would end the test process.
  std::unique_ptr<ServerConnection> start(int fd) {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    SSL* ssl = SSL_new(context_.get());
    if (!ssl) return nullptr;
    if (SSL_set_fd(ssl, fd) != 1 || SSL_accept(ssl) != 1) {
      ++failedHandshakes_;
      ERR_clear_error();
      SSL_free(ssl);
      return nullptr;
    }
    return std::make_unique<TlsConnection>(ssl);
  }

  TestDir dir_;
  std::filesystem::path certificateFile_;
  std::atomic<int> failedHandshakes_{0};
  std::unique_ptr<SSL_CTX, FreeContext> context_;
  LocalHttpServer http_;  // last: its threads stop before the context goes
};

}  // namespace testsupport
