#pragma once

#include <cstddef>
#include <string>

namespace platform {

// What a call to releaseCodePages() let go of.
struct CodePagesReleased {
  std::size_t mappings = 0;  // read-only file mappings whose pages were let go
  std::size_t kib = 0;       // their resident KiB just before
};

// Lets go of the process's resident pages of read-only, private file
// mappings that hold only the file's own bytes (program code and constant
// data of the loaded libraries: no page copied on write, so no page differs
// from the file). Nothing is lost: a page touched again is mapped again from
// the file, which the system keeps cached. The GL driver's shader compiler
// is the reason: loading it touches most of its code and each shader build
// more, while drawing uses none of it, so between builds these pages are
// most of the window's resident memory. Mappings whose path contains
// `skip` (when not empty) stay.
//
// Reads /proc/self/smaps; where it cannot (no such file), releases nothing.
CodePagesReleased releaseCodePages(const std::string& skip = {});

}  // namespace platform
