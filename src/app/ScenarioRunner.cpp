/*
 * Plays a text script against a running game. Each line is split into words, its first word is
 * looked up in a command table, and the member function found there returns an outcome that lets
 * the script go on or ends it as a failed check or as an error. Commands that give input only post
 * it, and the game sees it in the frames that a later step runs. A second table holds the
 * conditions that waiting and checking commands share. Touches held down, pending key releases,
 * the next pointer id and the controller's plugged-in state carry over from line to line.
 */
#include "app/ScenarioRunner.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <istream>
#include <limits>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "app/Game.h"
#include "bot/Autopilot.h"
#include "platform/AnalyticsLog.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Light.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "platform/adsdk/SimulatedAdSdk.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/Ui.h"
#include "vehicle/BlobShadow.h"

using platform::SceneObject;
using platform::Vec2;

namespace {

// The text a target shows: its own, or else the first below it (a button's label).
platform::Text* textOf(SceneObject& object) {
  if (auto* text = object.get<platform::Text>()) return text;
  return object.getInChildren<platform::Text>(true);
}

// Takes the whole word or nothing: for "1.5x" the parse stops at the x, so p is not end and the
// word is refused. from_chars accepts "inf" and "nan", hence the isfinite test. On false, v may
// already have been written, so callers must not use it then.
bool parseDouble(const std::string& s, double& v) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  return ec == std::errc() && p == end && std::isfinite(v);
}

// Whole numbers only: "5.0" stops at the dot and is refused, and a value too large for 64 bits
// comes back as an error code instead of wrapping. A leading minus is accepted, a leading plus is
// not.
bool parseInt(const std::string& s, long long& v) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  return ec == std::errc() && p == end;
}

std::string fmt3(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

// Nothing inside is escaped, so text that holds a quote or a line break is printed as it is.
std::string quote(const std::string& s) {
  return "\"" + s + "\"";
}

}  // namespace

// The game and the stream are kept by reference and must outlive the runner. The game must have
// been started before a script runs, since the commands go straight to its engine.
ScenarioRunner::ScenarioRunner(Game& game, std::ostream& out) : game_(game), out_(out) {}

// Splits a line into words and marks those written in quotes, which later separates the string "5"
// from the number 5. For example, expect text CoinsTxt "10 000" # note gives four words, the last
// one quoted and holding a space. On false, `why` is set and `out` may hold the words before the
// fault.
bool ScenarioRunner::tokenize(const std::string& line, std::vector<Token>& out, std::string& why) {
  out.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      // A # within quotes does not get here, because the quoted branch jumps past the closing
      // quote. One directly after a bare word does: a#b is the word a and a comment.
      break;
    } else if (c == '"') {
      // There is no escape character, so a quoted word cannot contain a quote. Two quotes in a row
      // give an empty word that still counts as an argument.
      const std::size_t close = line.find('"', i + 1);
      if (close == std::string::npos) {
        why = "unterminated quote";
        return false;
      }
      out.push_back({line.substr(i + 1, close - i - 1), true});
      i = close + 1;
    } else {
      // The character at i is neither blank, # nor a quote, so the word has at least one character
      // and the outer loop moves on. A quote further inside a bare word is an ordinary character.
      std::size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r' && line[j] != '#') ++j;
      out.push_back({line.substr(i, j - i), false});
      i = j;
    }
  }
  return true;
}

int ScenarioRunner::runText(const std::string& text) {
  std::istringstream in(text);
  return run(in);
}

// Returns 0 when the script ends or the game quits, 1 at the first failed check and 2 at the first
// line that cannot be carried out. Nothing after the stopping line runs.
int ScenarioRunner::run(std::istream& script) {
  std::string line;
  int number = 0;
  while (std::getline(script, line)) {
    // Blank and comment lines count too, so the number reported is the one an editor shows.
    ++number;
    // Scripts with Windows line ends leave a carriage return here. It is dropped so that the line
    // repeated in a FAIL message does not carry it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<Token> tokens;
    std::string why;
    if (!tokenize(line, tokens, why)) {
      out_ << "ERROR line " << number << ": " << why << std::endl;
      return 2;
    }
    // execute() reads the first word without looking, so empty lines must be stopped here.
    if (tokens.empty()) continue;
    const Outcome o = execute(tokens);
    if (o.kind == Outcome::Fail) {
      out_ << "FAIL line " << number << ": " << line << ": " << o.message << std::endl;
      return 1;
    }
    if (o.kind == Outcome::Error) {
      out_ << "ERROR line " << number << ": " << o.message << std::endl;
      return 2;
    }
    // A quit is a normal end: the lines that follow are skipped and the result is 0.
    if (game_.engine().quitRequested()) break;
  }
  return 0;
}

// Rounds up, so any real part of a frame counts as a whole one: at 1/60 s a frame, 0.01 s is about
// 0.6 and gives 1. The small slack absorbs division noise, so that 3.0000002 gives 3 and not 4.
// The result stays a double so that callers can test its range before they convert it.
double ScenarioRunner::framesFor(double seconds) const {
  return std::ceil(seconds / game_.options().frameDt - 1e-6);
}

// Steps the game frame by frame, and is how the commands here let time pass. With 0 frames nothing
// happens and pending key changes stay pending. While the app is in the background each step still
// counts, though Game::step then runs no engine frame.
void ScenarioRunner::advance(int frames) {
  for (int i = 0; i < frames; ++i) {
    game_.frame();
    // Posted after the frame, not before it: the frame just run saw the key down, and the next one
    // sees it released.
    for (const auto& [key, down] : afterNextFrame_)
      game_.engine().input().postKey(static_cast<platform::Key>(key), down);
    // Emptied at once, or each later frame of the loop would post the same releases again.
    afterNextFrame_.clear();
    if (game_.engine().quitRequested()) return;
  }
}

// Turns a script's name for an object into the object, trying in order the engine's own lookup,
// the end of a path, and the handler a button is bound to. `error` is written only when the result
// is null, and it is then an Error, not a Fail, so a wrong name ends the script with 2.
SceneObject* ScenarioRunner::target(const std::string& name, Outcome& error) {
  auto& engine = game_.engine();
  std::vector<SceneObject*> found = engine.findObjects(name);
  if (found.empty() && name.find('/') != std::string::npos) {
    // A path that starts below a root: "LevelScr/CoinsTxt" under a canvas.
    const std::string tail = "/" + name;
    // The slash in front makes the match begin at a whole path part: LevelScr/CoinsTxt fits
    // Canvas/LevelScr/CoinsTxt but not Canvas/MyLevelScr/CoinsTxt.
    engine.forEachObject([&](SceneObject& o) {
      const std::string p = o.path();
      if (p.size() > tail.size() && p.compare(p.size() - tail.size(), tail.size(), tail) == 0) found.push_back(&o);
    });
  }
  if (found.size() > 1) {
    // A name used more than once: the one that is active, if only one is.
    std::vector<SceneObject*> active;
    for (SceneObject* o : found)
      if (o->activeInHierarchy()) active.push_back(o);
    // With none active, or more than one, there is no ground to prefer any of them, and the script
    // has to give a longer path.
    if (active.size() == 1) return active.front();
    error = {Outcome::Error,
             "target " + name + " names " + std::to_string(found.size()) + " objects; use a longer path"};
    return nullptr;
  }
  if (found.size() == 1) return found.front();
  // A handler binding: the visible button bound to HANDLER(ARG) or HANDLER;
  // of several, the topmost that a pointer can reach.
  const auto bound = game_.events().visibleButtonsBoundTo(name);
  // Walked from the back. A button is taken when the pointer event at its centre would go to that
  // button itself and not to something lying over it.
  for (auto it = bound.rbegin(); it != bound.rend(); ++it) {
    SceneObject& o = (*it)->object();
    auto* rect = o.get<platform::UiRect>();
    if (!rect) continue;
    SceneObject* hit = game_.events().hitTest(rect->screenRect().center());
    if (hit && game_.events().receiverFor(hit) == &o) return &o;
  }
  // None can be reached, but the last one is still returned: conditions can then read it, and a
  // tap on it fails in pointable() with the reason instead of as an unknown target.
  if (!bound.empty()) return &bound.back()->object();
  error = {Outcome::Error, "unknown target " + name};
  return nullptr;
}

// Decides whether a touch at the centre of obj would act on it, so that a script cannot press what
// a player could not. Being no UI element is an Error, a mistake in the script. Hidden, covered or
// not interactable is a Fail, a state of the game. `centre` is meant for use only when the result
// is true.
bool ScenarioRunner::pointable(SceneObject& obj, const std::string& name, Vec2& centre, Outcome& fail) {
  auto& events = game_.events();
  auto* rect = obj.get<platform::UiRect>();
  if (!rect) {
    fail = {Outcome::Error, name + " is not a UI element"};
    return false;
  }
  if (!events.isVisible(obj)) {
    fail = {Outcome::Fail, name + " is hidden"};
    return false;
  }
  centre = rect->screenRect().center();
  SceneObject* hit = events.hitTest(centre);
  SceneObject* mine = events.receiverFor(&obj);
  SceneObject* theirs = hit ? events.receiverFor(hit) : nullptr;
  bool inside = false;
  // Climbs from what was hit to the root. The hit is often a part of the target, such as the label
  // of a button, and that counts as hitting the target.
  for (SceneObject* o = hit; o; o = o->parent())
    if (o == &obj) inside = true;
  // Two ways to pass: the hit lies in obj, or both hand their events to the same receiver, as when
  // the target is a button's label and the hit is the button's own picture. The !mine test keeps
  // two objects without a receiver from matching as null with null.
  if (!hit || (!inside && (!mine || theirs != mine))) {
    fail = {Outcome::Fail, name + " is covered by " + (hit ? hit->path() : std::string("nothing (no hit area)"))};
    return false;
  }
  // What matters is the element that takes the event, which may be a parent of obj. A receiver
  // that has no Button component, for instance a scroll bar, passes without this check.
  SceneObject* receiver = mine ? mine : theirs;
  if (receiver)
    if (auto* button = receiver->get<platform::Button>(); button && !button->interactable) {
      fail = {Outcome::Fail, name + " is not interactable"};
      return false;
    }
  return true;
}

// --- commands: one entry each; the words after the name are counted here.

namespace {
// The upper limit of commands that take an open number of words.
constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();
}  // namespace

// A new command needs an entry here and a member function. The two counts leave out the command's
// own name and are checked before the function runs, so it may index its required words freely. A
// gap in the accepted counts is the function's own matter: place is entered as 2 to 5 and turns 3
// down itself.
const ScenarioRunner::Command ScenarioRunner::kCommands[] = {
    {"run", 1, 1, "run SECONDS", &ScenarioRunner::runSeconds},
    {"frames", 1, 1, "frames N", &ScenarioRunner::runFrames},
    {"until", 1, kAny, "until COND [within SECONDS]", &ScenarioRunner::runUntil},
    {"down", 1, 1, "down|up|key KEY", &ScenarioRunner::keyDown},
    {"up", 1, 1, "down|up|key KEY", &ScenarioRunner::keyUp},
    {"key", 1, 1, "down|up|key KEY", &ScenarioRunner::keyTap},
    {"tap", 1, 1, "tap|press|release TARGET", &ScenarioRunner::tap},
    {"touch", 2, 2, "touch TARGET SECONDS", &ScenarioRunner::touch},
    {"press", 1, 1, "tap|press|release TARGET", &ScenarioRunner::press},
    {"release", 1, 1, "tap|press|release TARGET", &ScenarioRunner::release},
    {"pointer", 2, 2, "pointer X Y", &ScenarioRunner::pointer},
    {"drag", 5, 5, "drag X0 Y0 X1 Y1 SECONDS", &ScenarioRunner::drag},
    {"wheel", 1, 1, "wheel N", &ScenarioRunner::wheel},
    {"tilt", 1, 1, "tilt DEGREES", &ScenarioRunner::tilt},
    {"pad", 2, 2, "pad BUTTON 0|1 | pad AXIS VALUE", &ScenarioRunner::pad},
    {"call", 1, 2, "call CLASS.HANDLER [ARG]", &ScenarioRunner::call},
    {"set", 2, 2, "set KEY VALUE", &ScenarioRunner::set},
    {"expect", 1, kAny, "expect COND", &ScenarioRunner::expect},
    {"screenshot", 1, 1, "screenshot FILE", &ScenarioRunner::screenshot},
    {"ads", 1, kAny, "ads close | ads [SLOT] KEY=VALUE ...", &ScenarioRunner::ads},
    {"autopilot", 1, 1, "autopilot on|off", &ScenarioRunner::autopilot},
    {"print", 1, 1, "print TARGET", &ScenarioRunner::print},
    {"place", 2, 5, "place TARGET X Y Z [YAW] | place TARGET OBJECT", &ScenarioRunner::place},
    {"dump", 0, 0, "dump", &ScenarioRunner::dumpState},
    {"buttons", 0, 0, "buttons", &ScenarioRunner::listButtons},
    {"swipe", 5, 5, "swipe X0 Y0 X1 Y1 SECONDS", &ScenarioRunner::swipe},
    {"background", 0, 0, "background", &ScenarioRunner::background},
    {"foreground", 0, 0, "foreground", &ScenarioRunner::foreground},
};

// `t` must hold at least one word. The Words handed on point into it and are good only for the
// duration of the call.
ScenarioRunner::Outcome ScenarioRunner::execute(const std::vector<Token>& t) {
  const std::string& name = t[0].text;
  for (const Command& cmd : kCommands) {
    if (cmd.name != name) continue;
    const Words w{t.data() + 1, t.size() - 1, cmd.name, cmd.usage};
    if (w.size() < cmd.minArgs || w.size() > cmd.maxArgs) return usage(w);
    return (this->*cmd.run)(w);
  }
  return error("unknown command " + name);
}

bool ScenarioRunner::readNumber(const Token& t, double& v, Outcome& bad) {
  if (parseDouble(t.text, v)) return true;
  bad = error("bad number " + t.text);
  return false;
}

// Parsed in 64 bits and then checked against 32, so 3000000000 is a bad number and not a wrapped
// negative one. `v` is left alone on failure.
bool ScenarioRunner::readInt(const Token& t, int& v, Outcome& bad) {
  long long n;
  if (parseInt(t.text, n) && n >= INT32_MIN && n <= INT32_MAX) {
    v = static_cast<int>(n);
    return true;
  }
  bad = error("bad number " + t.text);
  return false;
}

// For counts of frames: 0 is allowed, a negative count is not, and one too large for an int gets a
// message of its own.
bool ScenarioRunner::readFrames(const Token& t, int& frames, Outcome& bad) {
  long long n;
  if (!parseInt(t.text, n) || n < 0) {
    bad = error("bad number " + t.text);
    return false;
  }
  if (n > INT32_MAX) {
    bad = error(t.text + " is more than " + std::to_string(INT32_MAX) + " frames");
    return false;
  }
  frames = static_cast<int>(n);
  return true;
}

// Gives both the seconds, for messages, and the frames they take: 0.5 s at 1/60 s a frame is 30.
// `frames` is set only on success.
bool ScenarioRunner::readSeconds(const Token& t, double& seconds, int& frames, Outcome& bad) const {
  if (!parseDouble(t.text, seconds) || seconds < 0) {
    bad = error("bad number " + t.text);
    return false;
  }
  const double n = framesFor(seconds);
  // Tested before the cast, since converting a double that does not fit an int is undefined. The
  // negated form also catches NaN, which a plain n > limit would let through: with a frame time of
  // 0, 0 s divides to NaN and anything longer to infinity.
  if (!(n <= INT32_MAX)) {
    bad = error(t.text + " s is more than " + std::to_string(INT32_MAX) + " frames");
    return false;
  }
  frames = std::max(0, static_cast<int>(n));
  return true;
}

// Both edges belong to the screen: on 1280x720 the point (1280, 720) is accepted and (1281, 0) is
// not. `p` is written only once both numbers are good.
bool ScenarioRunner::readPoint(const Token& x, const Token& y, Vec2& p, Outcome& bad) const {
  double px, py;
  if (!readNumber(x, px, bad) || !readNumber(y, py, bad)) return false;
  const Vec2 screen = game_.engine().screenSize();
  if (px < 0 || py < 0 || px > screen.x || py > screen.y) {
    bad = error("(" + x.text + ", " + y.text + ") is off the " + std::to_string(static_cast<int>(screen.x)) + "x" +
                std::to_string(static_cast<int>(screen.y)) + " screen");
    return false;
  }
  p = Vec2(static_cast<float>(px), static_cast<float>(py));
  return true;
}

ScenarioRunner::Outcome ScenarioRunner::runSeconds(const Words& w) {
  double seconds;
  int frames;
  Outcome bad;
  if (!readSeconds(w[0], seconds, frames, bad)) return bad;
  advance(frames);
  return {};
}

ScenarioRunner::Outcome ScenarioRunner::runFrames(const Words& w) {
  int frames;
  Outcome bad;
  if (!readFrames(w[0], frames, bad)) return bad;
  advance(frames);
  return {};
}

// Looks at the condition, runs one frame and looks again until it holds or the limit is reached.
// Without a "within" the limit is 30 s, which is 1800 frames at 1/60 s. A condition that already
// holds costs no frame.
ScenarioRunner::Outcome ScenarioRunner::runUntil(const Words& w) {
  std::size_t end = w.size();
  double within = 30;
  int limit = static_cast<int>(framesFor(within));
  // The time is recognised only as the last two words, with "within" unquoted and at least one
  // word before it. In until scene Menu within 5 there are five words, so `end` drops to 3 and the
  // condition is scene Menu.
  if (w.size() >= 3 && w[end - 2].text == "within" && !w[end - 2].quoted) {
    Outcome bad;
    if (!readSeconds(w[end - 1], within, limit, bad)) return bad;
    end -= 2;
  }
  // The condition is read after 0, 1, ... limit frames: the last look is on
  // the frame the time runs out.
  for (int frame = 0;; ++frame) {
    Check c;
    Outcome o = condition(w.first, w.first + end, c);
    // An error ends the wait at once. A target must therefore resolve at the first look; until
    // waits for a state of it, not for an object that is still to be created.
    if (o.kind != Outcome::Ok) return o;
    if (c.holds) return {};
    // Comes after the look, so a condition that becomes true in the very last frame still counts.
    // A quit ends the wait too, as no further frames would change anything.
    if (frame >= limit || game_.engine().quitRequested())
      return {Outcome::Fail, "not within " + fmt3(within) + " s: " + c.found};
    advance(1);
  }
}

// Posts the key now, for the next frame to see. With upAfterNextFrame the release is queued, and
// advance() posts it after one frame.
ScenarioRunner::Outcome ScenarioRunner::postKey(const Token& name, bool down, bool upAfterNextFrame) {
  auto k = platform::keyFromName(name.text);
  if (!k) return error("unknown key " + name.text);
  game_.engine().input().postKey(*k, down);
  if (upAfterNextFrame) afterNextFrame_.push_back({static_cast<int>(*k), false});
  return {};
}

ScenarioRunner::Outcome ScenarioRunner::keyDown(const Words& w) {
  return postKey(w[0], true, false);
}

ScenarioRunner::Outcome ScenarioRunner::keyUp(const Words& w) {
  return postKey(w[0], false, false);
}

// Runs no frame itself: the key is down for the first frame that a later command runs and is let
// go after it.
ScenarioRunner::Outcome ScenarioRunner::keyTap(const Words& w) {
  return postKey(w[0], true, true);
}

// Puts a finger down at the target's centre, holds it for the given frames and lifts it. The last
// frame lets the game handle the lift before the next script line, so a tap takes two frames in
// all.
ScenarioRunner::Outcome ScenarioRunner::touchFor(const std::string& name, int frames) {
  Outcome o;
  SceneObject* obj = target(name, o);
  if (!obj) return o;
  Vec2 centre;
  if (!pointable(*obj, name, centre, o)) return o;
  auto& input = game_.engine().input();
  // A new id for each touch keeps it apart from fingers that press still holds down.
  const int id = nextPointerId_++;
  input.postTouch(id, centre, true);
  advance(frames);
  input.postTouch(id, centre, false);
  advance(1);
  return {};
}

ScenarioRunner::Outcome ScenarioRunner::tap(const Words& w) {
  return touchFor(w[0].text, 1);
}

ScenarioRunner::Outcome ScenarioRunner::touch(const Words& w) {
  double hold;
  int frames;
  Outcome bad;
  if (!readSeconds(w[1], hold, frames, bad)) return bad;
  // At least one frame, even for 0 s: otherwise down and up would be posted with no frame between
  // them.
  return touchFor(w[0].text, std::max(1, frames));
}

// Leaves the finger down and runs no frame. The touch is remembered under the name as typed, so
// release has to use the same spelling even where another one finds the same object.
ScenarioRunner::Outcome ScenarioRunner::press(const Words& w) {
  const std::string& name = w[0].text;
  Outcome o;
  SceneObject* obj = target(name, o);
  if (!obj) return o;
  if (pressed_.count(name)) return error(name + " is already pressed");
  Vec2 centre;
  if (!pointable(*obj, name, centre, o)) return o;
  const int id = nextPointerId_++;
  game_.engine().input().postTouch(id, centre, true);
  pressed_[name] = {id, centre};
  return {};
}

// The target is looked up only so that an unknown name is reported as such. It need not be visible
// or uncovered any more: a finger can be lifted from a button that has since been hidden.
ScenarioRunner::Outcome ScenarioRunner::release(const Words& w) {
  const std::string& name = w[0].text;
  Outcome o;
  if (!target(name, o)) return o;
  auto it = pressed_.find(name);
  if (it == pressed_.end()) return error("release " + name + " without a press");
  // Lifted where it went down: the finger has not moved.
  game_.engine().input().postTouch(it->second.pointerId, it->second.at, false);
  pressed_.erase(it);
  return {};
}

ScenarioRunner::Outcome ScenarioRunner::pointer(const Words& w) {
  Vec2 p;
  Outcome bad;
  if (!readPoint(w[0], w[1], p, bad)) return bad;
  game_.engine().input().postMouseMove(p);
  return {};
}

// The motion that drag and swipe share; the three callbacks say what down, move and up mean for a
// mouse or a finger. They are used only before this returns, so the callers may capture their
// locals by reference.
ScenarioRunner::Outcome ScenarioRunner::stroke(const Words& w, const Pointer& pointer) {
  Vec2 from, to;
  double seconds;
  int frames;
  Outcome bad;
  // Each of the five words is checked before anything is posted, and the first bad one is
  // reported. A faulty line therefore leaves no button or finger down.
  if (!readPoint(w[0], w[1], from, bad) || !readPoint(w[2], w[3], to, bad) || !readSeconds(w[4], seconds, frames, bad))
    return bad;
  frames = std::max(1, frames);
  // Down at the start (a frame), along the line (a frame each), lifted where it ends (a frame).
  pointer.down(from);
  advance(1);
  // Starts at 1 because the start point has had its frame, and ends with a ratio of exactly 1.
  // From x 0 to 100 in 4 frames the pointer stands at 25, 50, 75 and 100.
  for (int i = 1; i <= frames; ++i) {
    pointer.move(glm::mix(from, to, static_cast<float>(i) / static_cast<float>(frames)));
    advance(1);
  }
  pointer.up(to);
  advance(1);
  return {};
}

ScenarioRunner::Outcome ScenarioRunner::drag(const Words& w) {
  auto& input = game_.engine().input();
  // The pointer gets there before the button goes down, so the press is no
  // movement of a held button.
  return stroke(w, {[&](Vec2 p) {
                      input.postMouseMove(p);
                      // This frame comes on top of those stroke() runs, so a drag lasts one frame
                      // longer than a swipe of the same length.
                      advance(1);
                      input.postMouseButton(0, true);
                    },
                    [&](Vec2 p) { input.postMouseMove(p); }, [&](Vec2) { input.postMouseButton(0, false); }});
}

ScenarioRunner::Outcome ScenarioRunner::swipe(const Words& w) {
  auto& input = game_.engine().input();
  // A finger of its own.
  const int id = nextPointerId_++;
  return stroke(w, {[&](Vec2 p) { input.postTouch(id, p, true); }, [&](Vec2 p) { input.postTouchMove(id, p); },
                    [&](Vec2 p) { input.postTouch(id, p, false); }});
}

ScenarioRunner::Outcome ScenarioRunner::background(const Words&) {
  auto& engine = game_.engine();
  if (engine.inBackground()) return error("background: the game is already in the background");
  // As the window does: whatever is held as the app leaves is let go.
  engine.input().releaseAll();
  // Those fingers have just been lifted, so a later release of the same name is reported as having
  // no press.
  pressed_.clear();
  engine.setInBackground(true);
  return {};
}

ScenarioRunner::Outcome ScenarioRunner::foreground(const Words&) {
  auto& engine = game_.engine();
  if (!engine.inBackground()) return error("foreground: the game is not in the background");
  engine.setInBackground(false);
  return {};
}

ScenarioRunner::Outcome ScenarioRunner::wheel(const Words& w) {
  int notches;
  Outcome bad;
  if (!readInt(w[0], notches, bad)) return bad;
  game_.engine().input().postWheelNotches(static_cast<float>(notches));
  return {};
}

ScenarioRunner::Outcome ScenarioRunner::tilt(const Words& w) {
  double degrees;
  Outcome bad;
  if (!readNumber(w[0], degrees, bad)) return bad;
  if (degrees < -90 || degrees > 90) return error("tilt " + w[0].text + " is outside -90 ... 90 degrees");
  game_.engine().input().postTilt(static_cast<float>(degrees));
  return {};
}

// Checks name and value in full before anything is posted, so a faulty line does not plug the
// controller in. Buttons take 0 or 1, axes -1 to 1 with both ends included.
ScenarioRunner::Outcome ScenarioRunner::pad(const Words& w) {
  double value;
  Outcome bad;
  if (!readNumber(w[1], value, bad)) return bad;
  platform::Input& input = game_.engine().input();
  const auto button = platform::padButtonFromName(w[0].text);
  const auto axis = platform::padAxisFromName(w[0].text);
  if (!button && !axis) return error("unknown controller button or axis " + w[0].text);
  if (button && value != 0 && value != 1) return error("pad " + w[0].text + " takes 0 or 1, not " + w[1].text);
  if (axis && (value < -1 || value > 1)) return error("pad " + w[0].text + " takes -1 ... 1, not " + w[1].text);
  // The first pad command plugs the simulated controller in.
  if (!padConnected_) {
    // Posted once per runner, ahead of the first button or axis event, so the controller is known
    // when that event arrives.
    input.postPadConnected(true);
    padConnected_ = true;
  }
  if (button) input.postPadButton(*button, value != 0);
  if (axis) input.postPadAxis(*axis, static_cast<float>(value));
  return {};
}

// Invokes a handler directly and at once, with no pointer, no frame and no test whether a button
// for it is visible. The name is split at its first dot, and neither half may be empty.
ScenarioRunner::Outcome ScenarioRunner::call(const Words& w) {
  const std::string& what = w[0].text;
  const auto dot = what.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == what.size()) return usage(w);
  std::optional<int> arg;
  if (w.size() == 2) {
    int v;
    Outcome bad;
    if (!readInt(w[1], v, bad)) return bad;
    arg = v;
  }
  const std::string cls = what.substr(0, dot), handler = what.substr(dot + 1);
  platform::Behaviour* b = game_.engine().findFirstByClass(cls);
  if (!b) return error("no active behaviour of class " + cls);
  if (!b->hasHandler(handler)) return error(cls + " has no handler " + handler);
  b->callHandler(handler, arg);
  return {};
}

// The quotes choose the type stored: set K "5" writes a string, set K 5 an integer. An unquoted
// value that is not a whole number is an error.
ScenarioRunner::Outcome ScenarioRunner::set(const Words& w) {
  auto& settings = game_.engine().settings();
  if (w[1].quoted) {
    settings.setString(w[0].text, w[1].text);
    return {};
  }
  int v;
  Outcome bad;
  if (!readInt(w[1], v, bad)) return bad;
  settings.setInt(w[0].text, v);
  return {};
}

// One look at the present state, with no frame run first. A condition that is false is a Fail, one
// that cannot be read stays an Error.
ScenarioRunner::Outcome ScenarioRunner::expect(const Words& w) {
  Check c;
  Outcome o = condition(w.first, w.first + w.size(), c);
  if (o.kind != Outcome::Ok) return o;
  if (!c.holds) return {Outcome::Fail, c.found};
  return {};
}

ScenarioRunner::Outcome ScenarioRunner::screenshot(const Words& w) {
  const std::string& file = w[0].text;
  // Headless there is no picture: the line says so and the script goes on,
  // so one script serves the headless check and the windowed pictures.
  if (!game_.windowed()) {
    game_.engine().log().error("screenshot " + file + ": no picture without a window (headless run)");
    return {};
  }
  std::string why;
  // The picture is that of the last rendered frame, so input or settings changed since then do not
  // show until another frame has run.
  if (!game_.screenshot(file, why)) return error("screenshot " + file + ": " + why);
  return {};
}

// Either closes the ad on screen or changes how the simulated ads answer. Closing when none is
// shown is an error, so a script notices that an expected ad did not come.
ScenarioRunner::Outcome ScenarioRunner::ads(const Words& w) {
  platform::adsdk::SimulatedAdSdk& sdk = game_.ads();
  if (w[0].text == "close" && !w[0].quoted) {
    if (w.size() != 1) return usage(w);
    if (!sdk.closeShown()) return error("ads close: no ad is on screen");
    return {};
  }
  // A first word without "=" names the slot the items are for.
  std::size_t first = 0;
  std::optional<platform::adsdk::AdSlot> slot;
  if (w[0].text.find('=') == std::string::npos) {
    slot = platform::adsdk::slotNamed(w[0].text);
    if (!slot) return error("ads: unknown slot " + w[0].text);
    // A slot with no KEY=VALUE after it would change nothing, so it counts as misuse.
    if (w.size() == 1) return usage(w);
    first = 1;
  }
  std::vector<std::string> items;
  for (std::size_t i = first; i < w.size(); ++i) items.push_back(w[i].text);
  if (auto bad = sdk.configureItems(items, slot)) return error(*bad);
  return {};
}

ScenarioRunner::Outcome ScenarioRunner::print(const Words& w) {
  Outcome o;
  SceneObject* obj = target(w[0].text, o);
  if (!obj) return o;
  platform::Text* text = textOf(*obj);
  if (!text) return error(w[0].text + " has no text");
  out_ << w[0].text << " " << quote(text->text()) << std::endl;
  return {};
}

// playOptions() is the very object that the game gave the engine by pointer at the start, so
// scenes loaded later read the new value. It is changed before the bot is looked for: turning the
// autopilot on where no bot exists ends the script, turning it off there is fine.
ScenarioRunner::Outcome ScenarioRunner::autopilot(const Words& w) {
  const std::string& mode = w[0].text;
  if (mode != "on" && mode != "off") return usage(w);
  const bool on = mode == "on";
  // The level runs after this one start with it as well.
  game_.playOptions().autopilot = on;
  Autopilot* bot = game_.engine().firstLive<Autopilot>();
  if (!bot && on) return error("autopilot: this scene has no driving bot");
  if (bot) bot->setEngaged(on);
  return {};
}

ScenarioRunner::Outcome ScenarioRunner::place(const Words& w) {
  Outcome o;
  SceneObject* obj = target(w[0].text, o);
  if (!obj) return o;
  if (w.size() == 2) {
    // Onto another object's position, keeping its own rotation.
    SceneObject* at = target(w[1].text, o);
    if (!at) return o;
    obj->setPosition(at->position());
  } else {
    // One or two coordinates are not enough: after the target come one object name, or three
    // numbers, or four with the yaw.
    if (w.size() == 3) return usage(w);
    double v[4] = {0, 0, 0, 0};
    // Word i fills v[i - 1], so v holds X, Y, Z and YAW. The object is moved only after every
    // number has been read.
    for (std::size_t i = 1; i < w.size(); ++i)
      if (!readNumber(w[i], v[i - 1], o)) return o;
    obj->setPosition({static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])});
    // Only a yaw that was given replaces the rotation, and it sets the other two angles to 0.
    // Without one the object stays turned as it was.
    if (w.size() == 5) obj->setEulerAngles({0, static_cast<float>(v[3]), 0});
  }
  // At rest where it is put.
  if (auto* body = obj->get<platform::RigidBody>()) {
    // Otherwise the body would carry its old speed and spin on from the new place.
    body->setLinearVelocity(platform::Vec3(0));
    body->setAngularVelocity(platform::Vec3(0));
  }
  return {};
}

ScenarioRunner::Outcome ScenarioRunner::dumpState(const Words&) {
  dump();
  return {};
}

ScenarioRunner::Outcome ScenarioRunner::listButtons(const Words&) {
  // The buttons a tap reaches now (every element that takes the pointer
  // itself: buttons, the driving panel's, scroll bars), in hierarchy order,
  // each named by a path that names it alone: visible, under no cover, and
  // interactable.
  nlohmann::ordered_json paths = nlohmann::ordered_json::array();
  // Gathered first and tested afterwards, because target() may walk the objects itself.
  std::vector<SceneObject*> candidates;
  game_.engine().forEachObject([&](SceneObject& o) {
    if (o.activeInHierarchy() && o.get<platform::UiRect>() && game_.events().receiverFor(&o) == &o)
      candidates.push_back(&o);
  });
  for (SceneObject* o : candidates) {
    const std::string path = o->path();
    Outcome ignored;
    // Drops an object whose path is ambiguous or leads to another one, so each path printed can be
    // given to tap as it stands.
    if (target(path, ignored) != o) continue;
    Vec2 centre;
    if (pointable(*o, path, centre, ignored)) paths.push_back(path);
  }
  // One line without indentation. The replace handler puts a substitute for bytes that are not
  // valid UTF-8, where the default would throw.
  out_ << "buttons " << paths.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
  return {};
}

// --- conditions: one entry each, with the number of words after the name.

const ScenarioRunner::Condition ScenarioRunner::kConditions[] = {
    {"scene", 1, "scene NAME", &ScenarioRunner::isScene},
    {"key", 2, "key KEY VALUE", &ScenarioRunner::isKey},
    {"active", 1, "active|inactive|interactable TARGET", &ScenarioRunner::isActive},
    {"inactive", 1, "active|inactive|interactable TARGET", &ScenarioRunner::isActive},
    {"interactable", 1, "active|inactive|interactable TARGET", &ScenarioRunner::isInteractable},
    {"text", 2, "text|fill|scroll TARGET VALUE", &ScenarioRunner::hasText},
    {"fill", 2, "text|fill|scroll TARGET VALUE", &ScenarioRunner::hasValue},
    {"scroll", 2, "text|fill|scroll TARGET VALUE", &ScenarioRunner::hasValue},
    {"enabled", 1, "enabled|disabled CLASS", &ScenarioRunner::isEnabled},
    {"disabled", 1, "enabled|disabled CLASS", &ScenarioRunner::isEnabled},
    {"timescale", 1, "timescale VALUE", &ScenarioRunner::hasTimescale},
    {"sky", 1, "sky NAME", &ScenarioRunner::hasSky},
    {"intensity", 2, "intensity TARGET VALUE", &ScenarioRunner::hasIntensity},
    {"near", 3, "near TARGET OTHER METRES", &ScenarioRunner::isNear},
    {"muted", 0, "muted|unmuted", &ScenarioRunner::isMuted},
    {"unmuted", 0, "muted|unmuted", &ScenarioRunner::isMuted},
    {"log", 1, "log|nolog \"TEXT\"", &ScenarioRunner::hasLog},
    {"nolog", 1, "log|nolog \"TEXT\"", &ScenarioRunner::hasLog},
    {"logcount", 2, "logcount \"TEXT\" N", &ScenarioRunner::logCount},
    {"analytics", 2, "analytics EVENT VALUE", &ScenarioRunner::hasAnalytics},
};

// Reads the words from `first` up to, but not including, `last` as one condition and stores the
// answer in `c`. The outcome tells only whether it could be read; whether it is true is c.holds.
// Unlike for commands, the number of words must match exactly.
ScenarioRunner::Outcome ScenarioRunner::condition(const Token* first, const Token* last, Check& c) {
  // Any number of leading "not"s, counted rather than nested: each turns the answer.
  std::size_t nots = 0;
  // Only an unquoted "not" counts. One or three of them turn the answer, two leave it as it was.
  for (; first < last && first->text == "not" && !first->quoted; ++first) ++nots;
  if (first >= last) return error("missing condition");
  for (const Condition& cond : kConditions) {
    if (cond.name != first->text) continue;
    const Words w{first + 1, static_cast<std::size_t>(last - first - 1), cond.name, cond.usage};
    if (w.size() != cond.args) return usage(w);
    Outcome o = (this->*cond.read)(w, c);
    // An error is not turned around: "not active Ghost", where no such object exists, is still an
    // error and does not count as true.
    if (o.kind == Outcome::Ok && nots > 0) {
      if (nots % 2 == 1) c.holds = !c.holds;
      if (!c.holds) c.found = "it holds";
    }
    return o;
  }
  return error("unknown condition " + first->text);
}

ScenarioRunner::Outcome ScenarioRunner::isScene(const Words& w, Check& c) {
  const std::string& scene = game_.engine().sceneName();
  c.holds = scene == w[0].text;
  c.found = "scene is " + scene;
  return {};
}

// As with set, quotes decide whether the string or the integer is read. The wanted number is kept
// in 64 bits, so one that no int can hold is simply unequal.
ScenarioRunner::Outcome ScenarioRunner::isKey(const Words& w, Check& c) {
  auto& settings = game_.engine().settings();
  const std::string& key = w[0].text;
  if (w[1].quoted) {
    const std::string v = settings.getString(key);
    c.holds = v == w[1].text;
    c.found = key + " is " + quote(v);
    return {};
  }
  long long want;
  if (!parseInt(w[1].text, want)) return error("bad number " + w[1].text);
  const int v = settings.getInt(key);
  c.holds = v == want;
  c.found = key + " is " + std::to_string(v);
  return {};
}

// Serves both words. For "inactive" the left comparison is false, so it holds when the object is
// not active. An object that does not exist is an error, not inactive.
ScenarioRunner::Outcome ScenarioRunner::isActive(const Words& w, Check& c) {
  Outcome o;
  SceneObject* obj = target(w[0].text, o);
  if (!obj) return o;
  const bool active = obj->activeInHierarchy();
  c.holds = (w.name == "active") == active;
  c.found = w[0].text + " is " + (active ? "active" : "inactive");
  return {};
}

// Reads the button's own flag alone. A hidden or covered button can still count as interactable
// here, though a tap on it would fail.
ScenarioRunner::Outcome ScenarioRunner::isInteractable(const Words& w, Check& c) {
  Outcome o;
  SceneObject* obj = target(w[0].text, o);
  if (!obj) return o;
  auto* b = obj->get<platform::Button>();
  if (!b) return error(w[0].text + " has no button");
  c.holds = b->interactable;
  c.found = w[0].text + " is not interactable";
  return {};
}

ScenarioRunner::Outcome ScenarioRunner::hasText(const Words& w, Check& c) {
  Outcome o;
  SceneObject* obj = target(w[0].text, o);
  if (!obj) return o;
  if (!w[1].quoted) return error("text needs a quoted value");
  platform::Text* text = textOf(*obj);
  if (!text) return error(w[0].text + " has no text");
  c.holds = text->text() == w[1].text;
  c.found = "text is " + quote(text->text());
  return {};
}

ScenarioRunner::Outcome ScenarioRunner::hasValue(const Words& w, Check& c) {
  Outcome o;
  SceneObject* obj = target(w[0].text, o);
  double want;
  if (!obj || !readNumber(w[1], want, o)) return o;
  double value;
  if (w.name == "fill") {
    auto* image = obj->get<platform::Image>();
    if (!image) return error(w[0].text + " has no image");
    value = image->fillAmount();
  } else {
    auto* bar = obj->get<platform::Scrollbar>();
    if (!bar) return error(w[0].text + " has no scroll bar");
    value = bar->value();
  }
  // Allows a thousandth either way, so a fill of one third matches 0.333. The tiny extra keeps
  // rounding from refusing a difference of exactly 0.001.
  c.holds = std::abs(value - want) <= 0.001 + 1e-9;
  c.found = std::string(w.name) + " is " + fmt3(value);
  return {};
}

ScenarioRunner::Outcome ScenarioRunner::isEnabled(const Words& w, Check& c) {
  platform::Behaviour* b = game_.engine().findFirstByClass(w[0].text, true);
  if (!b) return error("no behaviour of class " + w[0].text);
  c.holds = b->enabled() == (w.name == "enabled");
  c.found = w[0].text + " is " + (b->enabled() ? "enabled" : "disabled");
  return {};
}

ScenarioRunner::Outcome ScenarioRunner::hasTimescale(const Words& w, Check& c) {
  double want;
  Outcome bad;
  if (!readNumber(w[0], want, bad)) return bad;
  const float scale = game_.engine().timeScale();
  // The scale is a float and the wanted value a double: 0.3 differs between the two by about
  // 0.00000001, so an exact comparison would fail.
  c.holds = std::abs(scale - want) <= 1e-6;
  c.found = "timescale is " + fmt3(scale);
  return {};
}

ScenarioRunner::Outcome ScenarioRunner::hasSky(const Words& w, Check& c) {
  const std::string& sky = game_.engine().renderSettings().skybox.name;
  c.holds = sky == w[0].text;
  c.found = "sky is " + quote(sky);
  return {};
}

ScenarioRunner::Outcome ScenarioRunner::hasIntensity(const Words& w, Check& c) {
  Outcome o;
  SceneObject* obj = target(w[0].text, o);
  if (!obj) return o;
  double want;
  if (!readNumber(w[1], want, o)) return o;
  const auto* light = obj->get<platform::Light>();
  if (!light) return error(w[0].text + " has no light");
  c.holds = std::abs(light->intensity - want) <= 1e-4;
  c.found = "intensity is " + fmt3(light->intensity);
  return {};
}

// Measures in a straight line between the two objects' positions, not their surfaces, with the
// limit included. Positions (0, 0, 0) and (3, 4, 0) are 5 apart, so near A B 5 holds and near A B
// 4.9 does not.
ScenarioRunner::Outcome ScenarioRunner::isNear(const Words& w, Check& c) {
  Outcome o;
  SceneObject* a = target(w[0].text, o);
  if (!a) return o;
  SceneObject* b = target(w[1].text, o);
  if (!b) return o;
  double metres;
  if (!readNumber(w[2], metres, o)) return o;
  if (metres < 0) return error("bad distance " + w[2].text);
  const double apart = glm::length(a->position() - b->position());
  c.holds = apart <= metres;
  c.found = w[0].text + " is " + fmt3(apart) + " m from " + w[1].text;
  return {};
}

ScenarioRunner::Outcome ScenarioRunner::isMuted(const Words& w, Check& c) {
  const bool muted = game_.engine().audioPaused();
  c.holds = muted == (w.name == "muted");
  c.found = muted ? "muted" : "unmuted";
  return {};
}

namespace {

std::string logLines(std::size_t count, const std::string& text) {
  return std::to_string(count) + " log lines contain " + quote(text);
}

}  // namespace

ScenarioRunner::Outcome ScenarioRunner::hasLog(const Words& w, Check& c) {
  const std::size_t count = game_.engine().log().count(w[0].text);
  // For "nolog" both sides are false when the count is 0, so it holds just when no line contains
  // the text.
  c.holds = (w.name == "log") == (count > 0);
  c.found = logLines(count, w[0].text);
  return {};
}

ScenarioRunner::Outcome ScenarioRunner::logCount(const Words& w, Check& c) {
  const std::size_t count = game_.engine().log().count(w[0].text);
  long long want;
  if (!parseInt(w[1].text, want)) return error("bad number " + w[1].text);
  // Compared as signed numbers, so a negative N does not turn into a huge unsigned one and is
  // merely unequal.
  c.holds = static_cast<long long>(count) == want;
  c.found = logLines(count, w[0].text);
  return {};
}

ScenarioRunner::Outcome ScenarioRunner::hasAnalytics(const Words& w, Check& c) {
  const std::string& want = w[1].text;
  const platform::AnalyticsLog& sink = game_.analytics();
  const std::string& event = w[0].text;
  c.holds = sink.count(event, want) > 0;
  // Fetched for the message: a failed check then shows which values the event did carry, separated
  // by commas.
  const auto values = sink.values(event);
  if (values.empty()) {
    c.found = "no analytics event " + quote(event);
  } else {
    c.found = "analytics event " + quote(event) + " with";
    for (std::size_t i = 0; i < values.size(); ++i) c.found += (i ? ", " : " ") + values[i];
  }
  return {};
}

// Writes the state as one line of JSON. The ordered type keeps members in the order they are added
// here, so two dumps can be compared as text.
void ScenarioRunner::dump() {
  auto& engine = game_.engine();
  auto round3 = [](double v) {
    // Rounds to thousandths: 1.23456 becomes 1.235. A small negative such as -0.0004 rounds to
    // minus zero, which the next line turns into plain 0.
    const double r = std::round(v * 1000.0) / 1000.0;
    return r == 0 ? 0.0 : r;  // no "-0"
  };
  nlohmann::ordered_json j;
  j["scene"] = engine.sceneName();
  j["time"] = round3(engine.time().time);
  j["timescale"] = round3(engine.timeScale());
  nlohmann::ordered_json keys = nlohmann::ordered_json::object();
  for (const auto& e : engine.settings().all()) {
    if (const int* i = std::get_if<int>(&e.value))
      keys[e.key] = *i;
    else
      keys[e.key] = std::get<std::string>(e.value);
  }
  j["keys"] = keys;
  // Without a renderer the blob shadows are not laid each frame: laid now,
  // they read where a drawn frame shows them.
  if (!engine.hasRenderer()) engine.forEachLive<BlobShadow>([](BlobShadow& s) { s.place(); });
  nlohmann::ordered_json objects = nlohmann::ordered_json::array();
  engine.forEachObject([&](SceneObject& o) {
    // Inactive objects are left out, so an object missing from the dump need not have been
    // destroyed.
    if (!o.activeInHierarchy()) return;
    const platform::Vec3 p = o.position();
    objects.push_back({{"path", o.path()}, {"position", {round3(p.x), round3(p.y), round3(p.z)}}});
  });
  j["objects"] = objects;
  out_ << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
}
