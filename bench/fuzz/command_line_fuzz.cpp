// Fuzzes the command line: the fuzzer's bytes split at newlines into the
// arguments after the program's name. Nothing may crash; an accepted line
// keeps its values in range, a refused one says why in one line and gives 2.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args{"offroad"};
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    args.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // Options that read files or devices are the deployment file's fuzzer's
  // concern; here a path is kept off the disk.
  for (const std::string& a : args)
    if (a.find("--config") == 0 || a.find("--script") == 0 || a.find("--data-dir") == 0) return 0;
  CommandLine cl;
  std::ostringstream out, err;
  const int status = parseCommandLine(args, cl, out, err);
  if (status == 2) {
    const std::string e = err.str();
    if (e.empty() || e.back() != '\n' || e.find('\n') != e.size() - 1) std::abort();  // one line
  } else if (status == -1) {
    if (!(cl.game.frameDt >= 0.0001f && cl.game.frameDt <= 1.0f)) std::abort();
    if (cl.game.level < 0 || cl.game.level > 35) std::abort();
    if (!(cl.game.screen.x > 0 && cl.game.screen.y > 0)) std::abort();
  } else if (status != 0) {
    std::abort();
  }
  return 0;
}
