// offroad: the game. Plays in a window, or headless (--headless) for tests and
// tools; --script runs a scenario and exits with its result.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "app/ScenarioRunner.h"
#include "platform/Log.h"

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
