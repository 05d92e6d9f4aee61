#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/Game.h"

struct CommandLine {
  GameOptions game;
  std::string script;  // empty: play
  bool help = false;
  // A script without --data-dir: it runs on a fresh temporary data directory
  // (game.dataDir is left empty for the caller to make), never on the
  // player's own.
  bool temporaryDataDir = false;
};

// Parses the arguments. On an unknown option or a bad value it writes one line
// naming the option to `err` and returns 2; with --help it writes the usage to
// `out` and returns 0 with help set; otherwise -1 (go on).
int parseCommandLine(const std::vector<std::string>& args, CommandLine& cl, std::ostream& out, std::ostream& err);
