#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/Game.h"

struct CommandLine {
  GameOptions game;
  std::string script;  // empty: play
  bool help = false;
};

// Parses the arguments. On an unknown option or a bad value it writes one line
// naming the option to `err` and returns 2; with --help it writes the usage to
// `out` and returns 0 with help set; otherwise -1 (go on).
int parseCommandLine(const std::vector<std::string>& args, CommandLine& cl, std::ostream& out, std::ostream& err);
