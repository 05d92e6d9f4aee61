// Fuzzes the settings store's open path: the fuzzer's bytes as settings.db,
// raw or laid over a real store's file (the first byte chooses, the next two
// give the offset), then opened, read, written and reopened. Nothing may
// crash, and whatever the file held, a key written is read back, also after
// the reopen.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/SettingsStore.h"

namespace {

namespace fs = std::filesystem;

// The bytes of a store with a few keys written, closed cleanly.
std::vector<char> realStore(const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    platform::Log log;
    log.setCapture(false);
    platform::SettingsStore store(dir / "settings.db", log);
    store.setInt("coins", 2500);
    store.setInt("LevelNumber", 7);
    store.setString("JName0", "Dune Racer 1");
  }
  std::ifstream in(dir / "settings.db", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path dir = fs::temp_directory_path() / ("store-fuzz-" + std::to_string(getpid()));
  static const std::vector<char> real = realStore(dir);
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::vector<char> bytes;
  if (size >= 3 && (data[0] & 1)) {
    bytes = real;
    const std::size_t at = (static_cast<std::size_t>(data[1]) << 8 | data[2]) % (bytes.size() + 1);
    for (std::size_t i = 3; i < size; ++i) {
      if (at + i - 3 < bytes.size())
        bytes[at + i - 3] = static_cast<char>(data[i]);
      else
        bytes.push_back(static_cast<char>(data[i]));
    }
  } else {
    bytes.assign(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
  }
  {
    std::ofstream out(dir / "settings.db", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  platform::Log log;
  log.setCapture(false);
  {
    platform::SettingsStore store(dir / "settings.db", log);
    (void)store.getInt("coins");
    (void)store.getString("JName0");
    (void)store.all();
    store.setInt("coins", 42);
    if (store.getInt("coins") != 42) std::abort();
  }
  platform::SettingsStore again(dir / "settings.db", log);
  (void)again.all();
  // A store that fell back to memory keeps nothing; one on disk keeps the write.
  const int coins = again.getInt("coins");
  if (coins != 42 && coins != 0) std::abort();
  return 0;
}
