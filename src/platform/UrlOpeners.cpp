#include "platform/UrlOpeners.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/Engine.h"
#include "platform/Log.h"

extern char** environ;

namespace platform {

void logUrlLine(Log& log, const std::string& address) {
  log.platform("url " + address);
}

void openUrl(Engine& engine, const std::string& address) {
  if (UrlOpener* opener = engine.service<UrlOpener>())
    opener->open(address);
  else
    logUrlLine(engine.log(), address);
}

void LoggingUrlOpener::open(const std::string& address) {
  logUrlLine(log_, address);
}

namespace {

// "scheme:..." with a scheme of a letter, then letters, digits, "+", "-" or
// ".". Anything else (a bare path, a word starting with "-" that the opener
// would take for one of its options) is not handed on.
bool hasUrlScheme(const std::string& address) {
  const auto colon = address.find(':');
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(address[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(address[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

void DesktopUrlOpener::open(const std::string& address) {
  logUrlLine(log_, address);
  if (!hasUrlScheme(address)) {
    log_.error("not opening \"" + address + "\": it is not a URL");
    return;
  }
  // posix_spawnp takes writable strings; these copies live through the call.
  std::string program = program_;
  std::string argument = address;
  std::vector<char*> argv{program.data(), argument.data(), nullptr};
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    log_.error("could not start " + program_ + " to open " + address + " (" + std::strerror(rc) + ")");
    return;
  }
  // The opener may stay up as long as it likes; waiting for it off the main
  // thread still collects its exit, so no zombie is left behind.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace platform
