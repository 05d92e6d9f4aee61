// A main for a fuzz target outside libFuzzer, for the regular build's test
// run: every file named (a folder: every file in it) goes through the target
// as it is, then COUNT inputs made from them by seeded mutations (bytes
// flipped, cut, repeated, spliced, or random bytes). The same arguments give
// the same inputs.
//   <target>_replay COUNT SEED [FILE|FOLDER...]
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

void add(const std::filesystem::path& file, std::vector<Bytes>& into) {
  std::ifstream in(file, std::ios::binary);
  into.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes mutate(const std::vector<Bytes>& seeds, std::mt19937& rng) {
  auto pick = [&](std::size_t n) {
    return n == 0 ? std::size_t{0} : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  Bytes b = seeds.empty() ? Bytes{} : seeds[pick(seeds.size())];
  const int steps = 1 + static_cast<int>(pick(4));
  for (int s = 0; s < steps; ++s) {
    switch (pick(6)) {
      case 0:  // flip bytes
        for (std::size_t i = 0, n = 1 + pick(8); i < n && !b.empty(); ++i)
          b[pick(b.size())] = static_cast<std::uint8_t>(rng());
        break;
      case 1:  // cut the tail
        b.resize(pick(b.size() + 1));
        break;
      case 2: {  // repeat a stretch
        if (b.empty()) break;
        const std::size_t at = pick(b.size()), len = 1 + pick(std::min<std::size_t>(64, b.size() - at));
        const Bytes stretch(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + len));
        b.insert(b.begin() + static_cast<long>(pick(b.size() + 1)), stretch.begin(), stretch.end());
        break;
      }
      case 3: {  // splice another seed in
        if (seeds.empty()) break;
        const Bytes& o = seeds[pick(seeds.size())];
        const std::size_t from = pick(o.size() + 1);
        b.resize(pick(b.size() + 1));
        b.insert(b.end(), o.begin() + static_cast<long>(from), o.end());
        break;
      }
      case 4:  // remove a byte
        if (!b.empty()) b.erase(b.begin() + static_cast<long>(pick(b.size())));
        break;
      default:  // random bytes
        b.resize(pick(256));
        for (auto& c : b) c = static_cast<std::uint8_t>(rng());
    }
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s COUNT SEED [FILE|FOLDER...]\n", argv[0]);
    return 2;
  }
  const long count = std::strtol(argv[1], nullptr, 10);
  std::mt19937 rng(static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)));
  std::vector<Bytes> seeds;
  for (int i = 3; i < argc; ++i) {
    const std::filesystem::path p(argv[i]);
    if (std::filesystem::is_directory(p)) {
      for (const auto& e : std::filesystem::recursive_directory_iterator(p))
        if (e.is_regular_file()) add(e.path(), seeds);
    } else {
      add(p, seeds);
    }
  }
  for (const Bytes& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());
  for (long i = 0; i < count; ++i) {
    const Bytes b = mutate(seeds, rng);
    LLVMFuzzerTestOneInput(b.data(), b.size());
  }
  std::printf("%zu seeds and %ld mutations, no crash\n", seeds.size(), count);
  return 0;
}
