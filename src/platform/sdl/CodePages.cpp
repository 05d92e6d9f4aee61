#include "platform/sdl/CodePages.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace platform {

namespace {

struct Mapping {
  std::uintptr_t begin = 0, end = 0;
  bool eligible = false;               // private, not writable, backed by a file
  std::size_t rss = 0, anonymous = 0;  // KiB
};

}  // namespace

CodePagesReleased releaseCodePages(const std::string& skip) {
  CodePagesReleased out;
#if defined(__linux__)
  std::ifstream smaps("/proc/self/smaps");
  if (!smaps) return out;
  std::vector<Mapping> mappings;
  std::string line;
  while (std::getline(smaps, line)) {
    // A mapping's first line: "begin-end perms offset dev inode [path]";
    // then "Key: value kB" lines about it.
    unsigned long long begin = 0, end = 0;
    char perms[8] = {};
    int pathAt = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx %7s %*s %*s %*s %n", &begin, &end, perms, &pathAt) >= 3 &&
        std::strlen(perms) == 4) {
      Mapping m;
      m.begin = static_cast<std::uintptr_t>(begin);
      m.end = static_cast<std::uintptr_t>(end);
      const std::string path = pathAt > 0 ? line.substr(static_cast<std::size_t>(pathAt)) : std::string();
      m.eligible = perms[0] == 'r' && perms[1] == '-' && perms[3] == 'p' && !path.empty() && path[0] == '/' &&
                   path.find(" (deleted)") == std::string::npos &&
                   (skip.empty() || path.find(skip) == std::string::npos);
      mappings.push_back(m);
      continue;
    }
    if (mappings.empty()) continue;
    std::size_t kib = 0;
    if (std::sscanf(line.c_str(), "Rss: %zu kB", &kib) == 1)
      mappings.back().rss = kib;
    else if (std::sscanf(line.c_str(), "Anonymous: %zu kB", &kib) == 1)
      mappings.back().anonymous = kib;
  }
  for (const Mapping& m : mappings) {
    // A page copied on write (a relocated constant, a breakpoint) would be
    // lost: such a mapping stays whole.
    if (!m.eligible || m.anonymous > 0 || m.rss == 0) continue;
    if (madvise(reinterpret_cast<void*>(m.begin), m.end - m.begin, MADV_DONTNEED) != 0) continue;
    ++out.mappings;
    out.kib += m.rss;
  }
#else
  (void)skip;
#endif
  return out;
}

}  // namespace platform
