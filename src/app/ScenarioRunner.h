#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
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
  // The words of a command or condition after its name.
  struct Words {
    const Token* first = nullptr;
    std::size_t count = 0;
    std::string_view name;   // the command or condition
    std::string_view usage;  // its form, for "usage: ..."
    const Token& operator[](std::size_t i) const { return first[i]; }
    std::size_t size() const { return count; }
  };
  // A command: its name, how many words may follow it, its form, what it does.
  struct Command {
    std::string_view name;
    std::size_t minArgs, maxArgs;
    std::string_view usage;
    Outcome (ScenarioRunner::*run)(const Words&);
  };
  // A condition: its name, how many words follow it, its form, how it is read.
  struct Condition {
    std::string_view name;
    std::size_t args;
    std::string_view usage;
    Outcome (ScenarioRunner::*read)(const Words&, Check&);
  };
  static const Command kCommands[];
  static const Condition kConditions[];

  static Outcome error(std::string why) { return {Outcome::Error, std::move(why)}; }
  static Outcome usage(const Words& w) { return error("usage: " + std::string(w.usage)); }

  Outcome execute(const std::vector<Token>& t);
  // Evaluates the condition written in [first, last); an Error outcome when it cannot be read.
  Outcome condition(const Token* first, const Token* last, Check& check);

  // Readers of a command's numbers: false with an Error outcome when the word
  // is no such number.
  static bool readNumber(const Token& t, double& v, Outcome& bad);
  static bool readInt(const Token& t, int& v, Outcome& bad);
  // A frame count, 0 ... INT_MAX.
  static bool readFrames(const Token& t, int& frames, Outcome& bad);
  // Seconds >= 0, and the frames they take, which must fit an int.
  // What a stroke does with its pointer: goes down, moves, lifts.
  struct Pointer {
    std::function<void(platform::Vec2)> down, move, up;
  };
  // "X0 Y0 X1 Y1 S": the pointer down at the start, along the line over S
  // seconds (a frame at least), lifted at the end.
  Outcome stroke(const Words& w, const Pointer& pointer);
  bool readSeconds(const Token& t, double& seconds, int& frames, Outcome& bad) const;
  // A point on the screen, in pixels from its bottom-left corner.
  bool readPoint(const Token& x, const Token& y, platform::Vec2& p, Outcome& bad) const;

  Outcome runSeconds(const Words& w);
  Outcome runFrames(const Words& w);
  Outcome runUntil(const Words& w);
  Outcome keyDown(const Words& w);
  Outcome keyUp(const Words& w);
  Outcome keyTap(const Words& w);
  Outcome tap(const Words& w);
  Outcome touch(const Words& w);
  Outcome press(const Words& w);
  Outcome release(const Words& w);
  Outcome pointer(const Words& w);
  Outcome drag(const Words& w);
  Outcome wheel(const Words& w);
  Outcome tilt(const Words& w);
  Outcome pad(const Words& w);
  Outcome call(const Words& w);
  Outcome set(const Words& w);
  Outcome expect(const Words& w);
  Outcome screenshot(const Words& w);
  Outcome ads(const Words& w);
  Outcome autopilot(const Words& w);
  Outcome print(const Words& w);
  Outcome place(const Words& w);
  Outcome dumpState(const Words& w);
  Outcome listButtons(const Words& w);
  Outcome swipe(const Words& w);
  Outcome background(const Words& w);
  Outcome foreground(const Words& w);

  Outcome isScene(const Words& w, Check& c);
  Outcome hasSky(const Words& w, Check& c);
  Outcome hasIntensity(const Words& w, Check& c);
  Outcome isNear(const Words& w, Check& c);
  Outcome isKey(const Words& w, Check& c);
  Outcome isActive(const Words& w, Check& c);  // active, inactive
  Outcome isInteractable(const Words& w, Check& c);
  Outcome hasText(const Words& w, Check& c);
  Outcome hasValue(const Words& w, Check& c);   // fill, scroll
  Outcome isEnabled(const Words& w, Check& c);  // enabled, disabled
  Outcome hasTimescale(const Words& w, Check& c);
  Outcome isMuted(const Words& w, Check& c);  // muted, unmuted
  Outcome hasLog(const Words& w, Check& c);   // log, nolog
  Outcome logCount(const Words& w, Check& c);
  Outcome hasAnalytics(const Words& w, Check& c);  // analytics EVENT VALUE: logged in this run

  // A pointer of its own down on UI target `name`, held `frames` frames, then lifted.
  Outcome touchFor(const std::string& name, int frames);
  // Posts key `name` going down or up (and, for a tap, up again after the next frame).
  Outcome postKey(const Token& name, bool down, bool upAfterNextFrame);

  void advance(int frames);
  // The frames that `seconds` of unscaled time take (a whole number, maybe beyond an int).
  double framesFor(double seconds) const;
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
  bool padConnected_ = false;  // the simulated controller, plugged in by the first `pad`
};
