/*
 * Reads local files under a size and time bound, and turns file URLs into paths. The two public
 * functions are independent and share no state; both report failure by returning false and leave
 * their main output untouched. The reader opens first, then checks the open descriptor, then reads
 * in chunks into a private buffer that is handed over only at end of file.
 */
#include "platform/LocalFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform {

namespace {

std::string errnoText(int code) {
  return std::generic_category().message(code);
}

// Gives -1 for a non-hex character, which callers test before using the value.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool readLocalFile(const std::filesystem::path& file, std::string& text, std::string& why, std::size_t maxBytes,
                   std::chrono::milliseconds timeLimit) {
  const auto deadline = std::chrono::steady_clock::now() + timeLimit;
  // Non-blocking: opening a FIFO with no writer returns at once.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    why = "cannot read it: " + errnoText(errno);
    return false;
  }
  // Closes the descriptor on every return below, early failures included.
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  // Asking the descriptor, not the path, means the file checked is the one read, even if the path
  // is replaced meanwhile.
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    why = "cannot read it: " + errnoText(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    why = "cannot read it: it is a directory";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "cannot read it: it is not a regular file";
    return false;
  }
  if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    why = "cannot read it: it is over " + std::to_string(maxBytes) + " bytes";
    return false;
  }
  std::string out;
  char buf[65536];
  for (;;) {
    if (std::chrono::steady_clock::now() > deadline) {
      why = "cannot read it: reading took longer than " + std::to_string(timeLimit.count()) + " ms";
      return false;
    }
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // An interrupted read is retried through the deadline check, so repeated signals cannot extend
    // the limit.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = "cannot read it: " + errnoText(errno);
      return false;
    }
    if (n == 0) break;
    // The file may grow while it is read.
    if (out.size() + static_cast<std::size_t>(n) > maxBytes) {
      why = "cannot read it: it is over " + std::to_string(maxBytes) + " bytes";
      return false;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  text = std::move(out);
  return true;
}

bool pathOfFileUrl(const std::string& url, std::filesystem::path& path) {
  constexpr std::string_view kScheme = "file://";
  if (!url.starts_with(kScheme)) return false;
  std::string_view rest = std::string_view(url).substr(kScheme.size());
  if (rest.starts_with("localhost/")) rest.remove_prefix(std::string_view("localhost").size());
  if (!rest.starts_with('/')) return false;
  std::string decoded;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // The length test comes first so both digits exist. "%2F" gives 2 * 16 + 15 = 47, a slash; a
    // malformed or cut-off escape such as "%4" is kept literally.
    if (rest[i] == '%' && i + 2 < rest.size() + 0 && hexDigit(rest[i + 1]) >= 0 && hexDigit(rest[i + 2]) >= 0) {
      decoded += static_cast<char>(hexDigit(rest[i + 1]) * 16 + hexDigit(rest[i + 2]));
      i += 2;
    } else {
      decoded += rest[i];
    }
  }
  path = decoded;
  return true;
}

}  // namespace platform
