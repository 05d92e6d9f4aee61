// Fuzzes the deployment file: the fuzzer's bytes as the file given to
// --config. Nothing may crash; a refused file says why and leaves the
// deployment values as they were.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/DeploymentFile.h"
#include "state/Deployment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("deployment-fuzz-" + std::to_string(getpid()) + ".json");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  Deployment d;
  const Deployment defaults;
  std::string error;
  const bool ok = loadDeploymentFile(file, d, error);
  if (!ok && error.empty()) std::abort();
  if (!ok && (d.title != defaults.title || d.promoUrl != defaults.promoUrl || d.moreGames != defaults.moreGames))
    std::abort();
  return 0;
}
