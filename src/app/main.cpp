// offroad: the game. Plays in a window, or headless (--headless) for tests and
// tools; --script runs a scenario and exits with its result.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "app/ScenarioRunner.h"
#include "platform/Engine.h"
#include "platform/Log.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  CommandLine cl;
  if (int status = parseCommandLine(args, cl, std::cout, std::cerr); status >= 0) return status;

  std::ifstream script;
  if (!cl.script.empty()) {
    script.open(cl.script);
    if (!script) {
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
  if (!script.is_open()) game.engine().log().setCapture(false);  // only a script reads the log back
  if (script.is_open()) {
    ScenarioRunner runner(game, std::cout);
    return runner.run(script);
  }
  if (game.windowed()) {
    game.play();
    return 0;
  }
  // Headless play: frames until the game asks to quit.
  while (!game.engine().quitRequested()) game.frame();
  return 0;
}
