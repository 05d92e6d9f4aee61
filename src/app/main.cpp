// offroad: the game. Plays in a window, or headless (--headless) for tests and
// tools; --script runs a scenario and exits with its result.
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "app/ScenarioRunner.h"
#include "platform/Log.h"

namespace {

// A data directory made for one run and removed, with all it holds, when the
// run ends.
class TemporaryDataDir {
 public:
  // False with `why` when none can be made.
  bool make(std::string& why) {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "offroad-XXXXXX").string();
    if (ec) {
      why = ec.message();
      return false;
    }
    if (!mkdtemp(pattern.data())) {
      why = pattern + ": " + std::generic_category().message(errno);
      return false;
    }
    path_ = pattern;
    return true;
  }
  ~TemporaryDataDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  CommandLine cl;
  if (int status = parseCommandLine(args, cl, std::cout, std::cerr); status >= 0) return status;

  std::ifstream script;
  if (!cl.script.empty()) {
    // A directory opens as a stream but has no lines to read.
    std::error_code ec;
    if (!std::filesystem::is_directory(cl.script, ec)) script.open(cl.script);
    if (!script.is_open()) {
      std::cerr << "offroad: --script: cannot read " << cl.script << std::endl;
      return 2;
    }
  }

  // Declared before the game, so that it is removed after the game let go of it.
  TemporaryDataDir temporary;
  if (cl.temporaryDataDir) {
    std::string why;
    if (!temporary.make(why)) {
      std::cerr << "offroad: --script without --data-dir: cannot make a temporary data directory: " << why << std::endl;
      return 2;
    }
    cl.game.dataDir = temporary.path();
    // On standard error: the script's own output stays the same from run to run.
    std::cerr << "offroad: --script without --data-dir: using the fresh data directory " << temporary.path().string()
              << ", removed at exit" << std::endl;
  }

  // A script decides everything itself: the window only shows it.
  cl.game.windowInput = cl.script.empty();
  Game game(cl.game);
  if (!game.start()) {
    if (!game.windowError().empty())
      std::cerr << "offroad: cannot open a window: " << game.windowError() << "; use --headless" << std::endl;
    else
      std::cerr << "offroad: could not start; see the log above" << std::endl;
    return 2;
  }
  if (!script.is_open()) game.log().setCapture(false);  // only a script reads the log back
  if (script.is_open()) {
    ScenarioRunner runner(game, std::cout);
    return runner.run(script);
  }
  game.play();
  return 0;
}
