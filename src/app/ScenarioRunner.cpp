#include "app/ScenarioRunner.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <istream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "app/Game.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "platform/ui/Ui.h"

using platform::SceneObject;
using platform::Vec2;

namespace {

bool parseDouble(const std::string& s, double& v) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  return ec == std::errc() && p == end && std::isfinite(v);
}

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

std::string quote(const std::string& s) {
  return "\"" + s + "\"";
}

}  // namespace

ScenarioRunner::ScenarioRunner(Game& game, std::ostream& out) : game_(game), out_(out) {}

bool ScenarioRunner::tokenize(const std::string& line, std::vector<Token>& out, std::string& why) {
  out.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      const std::size_t close = line.find('"', i + 1);
      if (close == std::string::npos) {
        why = "unterminated quote";
        return false;
      }
      out.push_back({line.substr(i + 1, close - i - 1), true});
      i = close + 1;
    } else {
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

int ScenarioRunner::run(std::istream& script) {
  std::string line;
  int number = 0;
  while (std::getline(script, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<Token> tokens;
    std::string why;
    if (!tokenize(line, tokens, why)) {
      out_ << "ERROR line " << number << ": " << why << std::endl;
      return 2;
    }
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
    if (game_.engine().quitRequested()) break;
  }
  return 0;
}

int ScenarioRunner::framesFor(double seconds) const {
  const double frames = seconds / game_.options().frameDt;
  return static_cast<int>(std::ceil(frames - 1e-6));
}

void ScenarioRunner::advance(int frames) {
  for (int i = 0; i < frames; ++i) {
    game_.frame();
    for (const auto& [key, down] : afterNextFrame_)
      game_.engine().input().postKey(static_cast<platform::Key>(key), down);
    afterNextFrame_.clear();
    if (game_.engine().quitRequested()) return;
  }
}

SceneObject* ScenarioRunner::target(const std::string& name, Outcome& error) {
  auto& engine = game_.engine();
  std::vector<SceneObject*> found = engine.findObjects(name);
  if (found.empty() && name.find('/') != std::string::npos) {
    // A path that starts below a root: "LevelScr/CoinsTxt" under a canvas.
    const std::string tail = "/" + name;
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
    if (active.size() == 1) return active.front();
    error = {Outcome::Error,
             "target " + name + " names " + std::to_string(found.size()) + " objects; use a longer path"};
    return nullptr;
  }
  if (found.size() == 1) return found.front();
  // A handler binding: the visible button bound to HANDLER(ARG) or HANDLER;
  // of several, the topmost that a pointer can reach.
  const auto bound = game_.events().visibleButtonsBoundTo(name);
  for (auto it = bound.rbegin(); it != bound.rend(); ++it) {
    SceneObject& o = (*it)->object();
    auto* rect = o.get<platform::UiRect>();
    if (!rect) continue;
    SceneObject* hit = game_.events().hitTest(rect->screenRect().center());
    if (hit && game_.events().receiverFor(hit) == &o) return &o;
  }
  if (!bound.empty()) return &bound.back()->object();
  error = {Outcome::Error, "unknown target " + name};
  return nullptr;
}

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
  for (SceneObject* o = hit; o; o = o->parent())
    if (o == &obj) inside = true;
  if (!hit || (!inside && (!mine || theirs != mine))) {
    fail = {Outcome::Fail, name + " is covered by " + (hit ? hit->path() : std::string("nothing (no hit area)"))};
    return false;
  }
  SceneObject* receiver = mine ? mine : theirs;
  if (receiver)
    if (auto* button = receiver->get<platform::Button>(); button && !button->interactable) {
      fail = {Outcome::Fail, name + " is not interactable"};
      return false;
    }
  return true;
}

ScenarioRunner::Outcome ScenarioRunner::execute(const std::vector<Token>& t) {
  auto& engine = game_.engine();
  const std::string& cmd = t[0].text;
  const std::size_t n = t.size();
  auto args = [&](std::size_t want) -> bool { return n == want + 1; };
  auto bad = [&](const std::string& why) { return Outcome{Outcome::Error, why}; };
  auto usage = [&](const char* form) { return bad(std::string("usage: ") + form); };

  if (cmd == "run") {
    double s;
    if (!args(1)) return usage("run SECONDS");
    if (!parseDouble(t[1].text, s) || s < 0) return bad("bad number " + t[1].text);
    advance(framesFor(s));
    return {};
  }
  if (cmd == "frames") {
    long long f;
    if (!args(1)) return usage("frames N");
    if (!parseInt(t[1].text, f) || f < 0) return bad("bad number " + t[1].text);
    advance(static_cast<int>(f));
    return {};
  }
  if (cmd == "until") {
    std::size_t end = n;
    double within = 30;
    if (n >= 4 && t[n - 2].text == "within" && !t[n - 2].quoted) {
      if (!parseDouble(t[n - 1].text, within) || within < 0) return bad("bad number " + t[n - 1].text);
      end = n - 2;
    }
    if (end < 2) return usage("until COND [within SECONDS]");
    const int limit = framesFor(within);
    for (int frame = 0;; ++frame) {
      Check c;
      Outcome o = condition(t, 1, end, c);
      if (o.kind != Outcome::Ok) return o;
      if (c.holds) return {};
      if (frame >= limit || engine.quitRequested())
        return {Outcome::Fail, "not within " + fmt3(within) + " s: " + c.found};
      advance(1);
    }
  }
  if (cmd == "down" || cmd == "up" || cmd == "key") {
    if (!args(1)) return usage("down|up|key KEY");
    auto k = platform::keyFromName(t[1].text);
    if (!k) return bad("unknown key " + t[1].text);
    if (cmd == "up") {
      engine.input().postKey(*k, false);
    } else {
      engine.input().postKey(*k, true);
      if (cmd == "key") afterNextFrame_.push_back({static_cast<int>(*k), false});
    }
    return {};
  }
  if (cmd == "tap" || cmd == "touch" || cmd == "press" || cmd == "release") {
    const bool timed = cmd == "touch";
    if (!args(timed ? 2 : 1)) return usage(timed ? "touch TARGET SECONDS" : "tap|press|release TARGET");
    double hold = 0;
    if (timed && (!parseDouble(t[2].text, hold) || hold < 0)) return bad("bad number " + t[2].text);
    Outcome o;
    SceneObject* obj = target(t[1].text, o);
    if (!obj) return o;
    if (cmd == "release") {
      auto it = pressed_.find(t[1].text);
      if (it == pressed_.end()) return bad("release " + t[1].text + " without a press");
      // Lifted where it went down: the finger has not moved.
      engine.input().postTouch(it->second.pointerId, it->second.at, false);
      pressed_.erase(it);
      return {};
    }
    if (cmd == "press" && pressed_.count(t[1].text)) return bad(t[1].text + " is already pressed");
    Vec2 centre;
    if (!pointable(*obj, t[1].text, centre, o)) return o;
    const int id = nextPointerId_++;
    engine.input().postTouch(id, centre, true);
    if (cmd == "press") {
      pressed_[t[1].text] = {id, centre};
      return {};
    }
    advance(cmd == "tap" ? 1 : std::max(1, framesFor(hold)));
    engine.input().postTouch(id, centre, false);
    advance(1);
    return {};
  }
  if (cmd == "call") {
    if (n != 2 && n != 3) return usage("call CLASS.HANDLER [ARG]");
    const std::string& what = t[1].text;
    const auto dot = what.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == what.size()) return usage("call CLASS.HANDLER [ARG]");
    std::optional<int> arg;
    if (n == 3) {
      long long v;
      if (!parseInt(t[2].text, v) || v < INT32_MIN || v > INT32_MAX) return bad("bad number " + t[2].text);
      arg = static_cast<int>(v);
    }
    const std::string cls = what.substr(0, dot), handler = what.substr(dot + 1);
    platform::Behaviour* b = engine.findFirstByClass(cls);
    if (!b) return bad("no active behaviour of class " + cls);
    if (!b->hasHandler(handler)) return bad(cls + " has no handler " + handler);
    b->callHandler(handler, arg);
    return {};
  }
  if (cmd == "set") {
    if (!args(2)) return usage("set KEY VALUE");
    if (t[2].quoted) {
      engine.settings().setString(t[1].text, t[2].text);
    } else {
      long long v;
      if (!parseInt(t[2].text, v) || v < INT32_MIN || v > INT32_MAX) return bad("bad number " + t[2].text);
      engine.settings().setInt(t[1].text, static_cast<int>(v));
    }
    return {};
  }
  if (cmd == "expect") {
    if (n < 2) return usage("expect COND");
    Check c;
    Outcome o = condition(t, 1, n, c);
    if (o.kind != Outcome::Ok) return o;
    if (!c.holds) return {Outcome::Fail, c.found};
    return {};
  }
  if (cmd == "screenshot") {
    if (!args(1)) return usage("screenshot FILE");
    // Headless there is no picture: the line says so and the script goes on,
    // so one script serves the headless check and the windowed pictures.
    if (!game_.windowed()) {
      engine.log().error("screenshot " + t[1].text + ": no picture without a window (headless run)");
      return {};
    }
    std::string why;
    if (!game_.screenshot(t[1].text, why)) return bad("screenshot " + t[1].text + ": " + why);
    return {};
  }
  if (cmd == "dump") {
    if (!args(0)) return usage("dump");
    dump();
    return {};
  }
  return bad("unknown command " + cmd);
}

ScenarioRunner::Outcome ScenarioRunner::condition(const std::vector<Token>& t, std::size_t from, std::size_t to,
                                                  Check& c) {
  auto& engine = game_.engine();
  auto bad = [&](const std::string& why) { return Outcome{Outcome::Error, why}; };
  if (from < to && t[from].text == "not" && !t[from].quoted) {
    Outcome o = condition(t, from + 1, to, c);
    if (o.kind == Outcome::Ok) {
      c.holds = !c.holds;
      if (!c.holds) c.found = "it holds";
    }
    return o;
  }
  if (from >= to) return bad("missing condition");
  const std::string& what = t[from].text;
  const std::size_t argc = to - from - 1;
  auto need = [&](std::size_t k, const char* form) -> std::optional<Outcome> {
    if (argc != k) return bad(std::string("usage: ") + form);
    return std::nullopt;
  };
  auto arg = [&](std::size_t i) -> const Token& { return t[from + 1 + i]; };

  if (what == "scene") {
    if (auto e = need(1, "scene NAME")) return *e;
    c.holds = engine.sceneName() == arg(0).text;
    c.found = "scene is " + engine.sceneName();
    return {};
  }
  if (what == "key") {
    if (auto e = need(2, "key KEY VALUE")) return *e;
    const std::string& key = arg(0).text;
    if (arg(1).quoted) {
      const std::string v = engine.settings().getString(key);
      c.holds = v == arg(1).text;
      c.found = key + " is " + quote(v);
    } else {
      long long want;
      if (!parseInt(arg(1).text, want)) return bad("bad number " + arg(1).text);
      const int v = engine.settings().getInt(key);
      c.holds = v == want;
      c.found = key + " is " + std::to_string(v);
    }
    return {};
  }
  if (what == "active" || what == "inactive" || what == "interactable" || what == "text" || what == "fill" ||
      what == "scroll") {
    const bool withValue = what == "text" || what == "fill" || what == "scroll";
    if (withValue) {
      if (auto e = need(2, "text|fill|scroll TARGET VALUE")) return *e;
    } else if (auto e = need(1, "active|inactive|interactable TARGET")) {
      return *e;
    }
    Outcome o;
    SceneObject* obj = target(arg(0).text, o);
    if (!obj) return o;
    const std::string& name = arg(0).text;
    if (what == "active" || what == "inactive") {
      const bool active = obj->activeInHierarchy();
      c.holds = (what == "active") == active;
      c.found = name + " is " + (active ? "active" : "inactive");
    } else if (what == "interactable") {
      auto* b = obj->get<platform::Button>();
      if (!b) return bad(name + " has no button");
      c.holds = b->interactable;
      c.found = name + " is not interactable";
    } else if (what == "text") {
      if (!arg(1).quoted) return bad("text needs a quoted value");
      auto* text = obj->get<platform::Text>();
      if (!text) text = obj->getInChildren<platform::Text>(true);
      if (!text) return bad(name + " has no text");
      c.holds = text->text() == arg(1).text;
      c.found = "text is " + quote(text->text());
    } else {
      double want;
      if (!parseDouble(arg(1).text, want)) return bad("bad number " + arg(1).text);
      double value;
      if (what == "fill") {
        auto* image = obj->get<platform::Image>();
        if (!image) return bad(name + " has no image");
        value = image->fillAmount();
      } else {
        auto* bar = obj->get<platform::Scrollbar>();
        if (!bar) return bad(name + " has no scroll bar");
        value = bar->value();
      }
      c.holds = std::abs(value - want) <= 0.001 + 1e-9;
      c.found = what + " is " + fmt3(value);
    }
    return {};
  }
  if (what == "enabled" || what == "disabled") {
    if (auto e = need(1, "enabled|disabled CLASS")) return *e;
    platform::Behaviour* b = engine.findFirstByClass(arg(0).text, true);
    if (!b) return bad("no behaviour of class " + arg(0).text);
    c.holds = b->enabled() == (what == "enabled");
    c.found = arg(0).text + " is " + (b->enabled() ? "enabled" : "disabled");
    return {};
  }
  if (what == "timescale") {
    if (auto e = need(1, "timescale VALUE")) return *e;
    double want;
    if (!parseDouble(arg(0).text, want)) return bad("bad number " + arg(0).text);
    c.holds = std::abs(engine.timeScale() - want) <= 1e-6;
    c.found = "timescale is " + fmt3(engine.timeScale());
    return {};
  }
  if (what == "muted" || what == "unmuted") {
    if (auto e = need(0, "muted|unmuted")) return *e;
    c.holds = engine.audioPaused() == (what == "muted");
    c.found = engine.audioPaused() ? "muted" : "unmuted";
    return {};
  }
  if (what == "log" || what == "nolog" || what == "logcount") {
    const bool counted = what == "logcount";
    if (auto e = need(counted ? 2 : 1, counted ? "logcount \"TEXT\" N" : "log|nolog \"TEXT\"")) return *e;
    const std::size_t count = engine.log().count(arg(0).text);
    if (counted) {
      long long want;
      if (!parseInt(arg(1).text, want)) return bad("bad number " + arg(1).text);
      c.holds = static_cast<long long>(count) == want;
    } else {
      c.holds = (what == "log") == (count > 0);
    }
    c.found = std::to_string(count) + " log lines contain " + quote(arg(0).text);
    return {};
  }
  return bad("unknown condition " + what);
}

void ScenarioRunner::dump() {
  auto& engine = game_.engine();
  auto round3 = [](double v) {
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
  nlohmann::ordered_json objects = nlohmann::ordered_json::array();
  engine.forEachObject([&](SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    const platform::Vec3 p = o.position();
    objects.push_back({{"path", o.path()}, {"position", {round3(p.x), round3(p.y), round3(p.z)}}});
  });
  j["objects"] = objects;
  out_ << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
}
