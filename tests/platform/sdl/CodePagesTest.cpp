// Letting go of the pages of read-only file mappings: the ones that hold the
// file's own bytes leave the resident set and read the same afterwards; a
// page that differs from its file (copied on write, anonymous) is never
// touched.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/sdl/CodePages.h"
#include "support/TestDir.h"

namespace codepagestest {

namespace {

constexpr std::size_t kPages = 64;

std::size_t pageSize() {
  return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// The byte the test file holds at `offset`.
char patternAt(std::size_t offset) {
  return static_cast<char>((offset * 7 + offset / 4096) & 0xff);
}

// The resident KiB of the mapping that starts at `address`, from smaps; -1 when there is none.
long residentKib(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  char begin[32];
  std::snprintf(begin, sizeof begin, "%llx-",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
  std::string line;
  bool in = false;
  while (std::getline(smaps, line)) {
    if (line.find('-') < 20 && line.find(' ') > line.find('-')) in = line.rfind(begin, 0) == 0;
    long kib = 0;
    if (in && std::sscanf(line.c_str(), "Rss: %ld kB", &kib) == 1) return kib;
  }
  return -1;
}

// Reads every page, so each is resident; gives whether all hold the file's pattern.
bool readsPattern(const char* p, std::size_t bytes) {
  bool same = true;
  for (std::size_t i = 0; i < bytes; ++i) same = same && p[i] == patternAt(i);
  return same;
}

class CodePagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bytes_ = kPages * pageSize();
    std::string content(bytes_, '\0');
    for (std::size_t i = 0; i < bytes_; ++i) content[i] = patternAt(i);
    file_ = dir_.write("code.bin", content).string();
  }
  // Maps the test file with `protection` (private) and reads it all.
  char* map(int protection) {
    FILE* f = std::fopen(file_.c_str(), "rb");
    void* p = mmap(nullptr, bytes_, protection, MAP_PRIVATE, fileno(f), 0);
    std::fclose(f);
    EXPECT_NE(p, MAP_FAILED);
    if (p == MAP_FAILED) return nullptr;
    maps_.push_back(static_cast<char*>(p));
    EXPECT_TRUE(readsPattern(static_cast<char*>(p), bytes_));
    return static_cast<char*>(p);
  }
  void TearDown() override {
    for (char* p : maps_) munmap(p, bytes_);
  }

  testsupport::TestDir dir_{"codepages"};
  std::string file_;
  std::size_t bytes_ = 0;
  std::vector<char*> maps_;
};

TEST_F(CodePagesTest, ReadOnlyFilePagesLeaveTheResidentSetAndReadTheSameAfter) {
  char* code = map(PROT_READ);
  ASSERT_NE(code, nullptr);
  const long before = residentKib(code);
  ASSERT_GT(before, 0);

  const platform::CodePagesReleased released = platform::releaseCodePages();
  EXPECT_EQ(residentKib(code), 0);
  EXPECT_GE(released.mappings, 1u);
  EXPECT_GE(released.kib, static_cast<std::size_t>(before));

  // Touched again, each page comes back from the file.
  EXPECT_TRUE(readsPattern(code, bytes_));
  EXPECT_GT(residentKib(code), 0);
}

TEST_F(CodePagesTest, PagesThatDifferFromTheirFileStay) {
  // A private mapping written and then made read-only (how the loader leaves
  // relocated constants), a writable one, an anonymous one, and a read-only
  // one the caller names to keep.
  char* relocated = map(PROT_READ | PROT_WRITE);
  char* writable = map(PROT_READ | PROT_WRITE);
  char* kept = map(PROT_READ);
  ASSERT_TRUE(relocated && writable && kept);
  relocated[pageSize() * 3] = 'R';
  ASSERT_EQ(mprotect(relocated, bytes_, PROT_READ), 0);
  writable[5] = 'W';
  void* anonymous = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(anonymous, MAP_FAILED);
  std::memset(anonymous, 'A', bytes_);
  ASSERT_EQ(mprotect(anonymous, bytes_, PROT_READ), 0);

  const struct {
    const char* what;
    const void* at;
    long resident;
  } cases[] = {{"relocated", relocated, residentKib(relocated)},
               {"writable", writable, residentKib(writable)},
               {"named to keep", kept, residentKib(kept)},
               {"anonymous", anonymous, residentKib(anonymous)}};
  platform::releaseCodePages(dir_.path().string());

  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GT(c.resident, 0);
    EXPECT_EQ(residentKib(c.at), c.resident);
  }
  EXPECT_EQ(relocated[pageSize() * 3], 'R');
  EXPECT_EQ(relocated[pageSize() * 3 + 1], patternAt(pageSize() * 3 + 1));
  EXPECT_EQ(writable[5], 'W');
  EXPECT_EQ(static_cast<const char*>(anonymous)[bytes_ - 1], 'A');
  EXPECT_TRUE(readsPattern(kept, bytes_));
  munmap(anonymous, bytes_);
}

}  // namespace

}  // namespace codepagestest
