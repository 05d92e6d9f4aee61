#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Math.h"

class Game;
namespace platform {
class SceneObject;
}

// Runs a scenario script against the game, one command a line, and returns the
// exit status: 0 when every command ran and every expectation held, 1 after
// "FAIL line N: <line>: <what was found instead>", 2 after "ERROR line N: <why>".
class ScenarioRunner {
 public:
  ScenarioRunner(Game& game, std::ostream& out);

  int run(std::istream& script);
  int runText(const std::string& text);

  struct Token {
    std::string text;
    bool quoted = false;
  };
  // Splits a line at spaces; a double-quoted text is one token; '#' outside
  // quotes starts a comment. False (with `why`) on an unterminated quote.
  static bool tokenize(const std::string& line, std::vector<Token>& out, std::string& why);

 private:
  struct Outcome {
    enum Kind { Ok, Fail, Error } kind = Ok;
    std::string message;
  };
  struct Check {
    bool holds = false;
    std::string found;  // what was there instead, for the failure line
  };

  Outcome execute(const std::vector<Token>& t);
  // Evaluates a condition starting at t[from]; an Error outcome when it cannot be read.
  Outcome condition(const std::vector<Token>& t, std::size_t from, std::size_t to, Check& check);

  void advance(int frames);
  int framesFor(double seconds) const;
  platform::SceneObject* target(const std::string& name, Outcome& error);
  // The centre of a UI target, after checking it can take a pointer.
  bool pointable(platform::SceneObject& obj, const std::string& name, platform::Vec2& centre, Outcome& fail);
  void dump();

  Game& game_;
  std::ostream& out_;
  std::vector<std::pair<int, bool>> afterNextFrame_;  // keys to post after the next frame
  struct Held {
    int pointerId;
    platform::Vec2 at;
  };
  std::map<std::string, Held> pressed_;  // press T: the pointer held on T
  int nextPointerId_ = 1000;
};
