#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

namespace platform {

// The most a local file read by the game (a deployment file, a record given
// as a file address) may hold, as for a download.
inline constexpr std::size_t kLocalFileLimit = std::size_t{1} << 20;  // bytes

// Reads a whole local file into `text`, bounded in size and time: only a
// regular file is read (a FIFO, a device such as /dev/zero or a directory is
// refused without waiting on it), one over `maxBytes` is refused, and a read
// that takes longer than `timeLimit` is given up. False with `why`, one line
// ("it is not a regular file", "it is over 1048576 bytes", ...).
bool readLocalFile(const std::filesystem::path& file, std::string& text, std::string& why,
                   std::size_t maxBytes = kLocalFileLimit,
                   std::chrono::milliseconds timeLimit = std::chrono::milliseconds(5000));

// The path of a "file://" address (percent escapes decoded); false when it
// has no absolute path.
bool pathOfFileUrl(const std::string& url, std::filesystem::path& path);

}  // namespace platform
