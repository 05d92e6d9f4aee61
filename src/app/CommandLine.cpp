/*
 * Turns the program's arguments into a CommandLine in two stages. CLI11 first splits the arguments
 * and stores the values, some straight into the CommandLine and the rest as typed in a Typed. The
 * four readers then check them in turn, and each either fills its part of GameOptions or returns
 * the text of the refusal, which ends the work with code 2. Because values are stored along the
 * way, the CommandLine may be partly filled after a refusal. The data directory is chosen last,
 * once everything else is accepted.
 */
#include "app/CommandLine.h"

#include "app/DeploymentFile.h"
#include "state/Catalogue.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <sstream>

namespace {

constexpr double kMinFrameDt = 1e-4;  // seconds

// "1280x720" -> {1280, 720}; each side 1 ... 16384.
bool parseScreen(const std::string& s, platform::Vec2& size) {
  // Splits at the first x, so in "1280x720x2" the second part is "720x2".
  const auto x = s.find('x');
  if (x == std::string::npos) return false;
  int w = 0, h = 0;
  const char* b = s.data();
  const char* e = s.data() + s.size();
  auto r1 = std::from_chars(b, b + x, w);
  auto r2 = std::from_chars(b + x + 1, e, h);
  // Each number must use up its whole part, not just begin it: "720x2" stops at the x and is
  // refused, as are "1280x" and "1280 x720". `size` is written only after all the checks, so a
  // refusal leaves the default.
  if (r1.ec != std::errc() || r1.ptr != b + x || r2.ec != std::errc() || r2.ptr != e) return false;
  if (w < 1 || h < 1 || w > 16384 || h > 16384) return false;
  size = {static_cast<float>(w), static_cast<float>(h)};
  return true;
}

// The options' values as typed; each is checked and moved into the command
// line by one of the readers below.
struct Typed {
  std::string dataDir, screen, dpi, gl, seed, ads, config, review, promoUrl;
  double frameDt = 1.0 / 60.0;
};

// CLI11 keeps references to the fields bound here and writes them during the parse, so `cl` and
// `t` must outlive it. An option not given leaves its field at the default.
void declareOptions(CLI::App& app, CommandLine& cl, Typed& t) {
  app.set_help_flag("--help", "Print this help and exit");
  app.add_flag("--headless", cl.game.headless,
               "No window and no sound device; fixed-duration frames as fast as possible");
  app.add_option("--script", cl.script, "Run this scenario script, then exit");
  app.add_option("--data-dir", t.dataDir, "Where the settings store, the log file and saved pictures live");
  app.add_option("--frame-dt", t.frameDt, "Unscaled seconds per headless frame, 0.0001 ... 1 (default 1/60)");
  app.add_option("--screen", t.screen, "Screen size WxH in pixels (default 1280x720)");
  app.add_option("--dpi", t.dpi,
                 "The screen's pixel density in dots per inch, 50 ... 1000: the UI keeps touch targets at least 9 mm "
                 "tall and inside the screen's safe area (default: none, the desktop layout)");
  app.add_option("--gl", t.gl, "The window's OpenGL context: core33 (OpenGL 3.3 core, default) or es3 (OpenGL ES 3.0)");
  app.add_option("--seed", t.seed, "Seed of the random generator (default 0)");
  app.add_option("--scene", cl.game.scene, "Start in this scene instead of the boot scene");
  app.add_flag("--autopilot", cl.game.play.autopilot, "The driving bot drives every level");
  app.add_option("--level", cl.game.level,
                 "Store this level (1 ... " + std::to_string(catalogue::kLevelCount) +
                     ") as the one to play before the first scene");
  app.add_option("--ads", t.ads,
                 "How the test ad network answers: KEY=VALUE items, comma-separated, each optionally for one slot "
                 "(e.g. fill=yes,latency=0.5,rewarded-high:fill=no)");
  // Any other word is refused by CLI11 itself as a ParseError, so readServices only has to compare
  // with "ok".
  app.add_option("--review", t.review, "How the in-app review service answers a request: ok (default) or error")
      ->check(CLI::IsMember({"ok", "error"}));
  app.add_option("--config", t.config, "A JSON file of deployment settings (ad units, links, title)");
  app.add_option("--promo-url", t.promoUrl,
                 "Download the cross-promotion record from this http, https or file address");
}

// Each reader returns the line that refuses a bad value ("--OPTION: why"),
// or nothing when every value it reads is good.
using Refusal = std::optional<std::string>;

std::string quoted(const std::string& s) {
  return "\"" + s + "\"";
}

// How the frames are made and shown: --frame-dt, --screen, --dpi, --gl.
Refusal readDisplay(const CLI::App& app, const Typed& t, GameOptions& game) {
  // Below a tenth of a millisecond a frame moves game time by next to nothing
  // (and in float it may be none at all).
  if (!(t.frameDt >= kMinFrameDt && t.frameDt <= 1)) {
    // NaN also ends up here: both comparisons are false for it, and the condition is their
    // negation. The same form guards --dpi below.
    std::ostringstream line;
    line << "--frame-dt: " << t.frameDt << " is not within [" << kMinFrameDt << ", 1] seconds";
    return line.str();
  }
  game.frameDt = static_cast<float>(t.frameDt);
  if (!t.screen.empty() && !parseScreen(t.screen, game.screen))
    return "--screen: " + quoted(t.screen) + " is not WxH (e.g. 1280x720)";
  if (app.count("--dpi")) {
    char* end = nullptr;
    const double value = std::strtod(t.dpi.c_str(), &end);
    // The end pointer must reach the end of the text, so "160dpi" is refused even though strtod
    // reads 160 from it.
    if (t.dpi.empty() || end != t.dpi.c_str() + t.dpi.size() || !(value >= 50 && value <= 1000))
      return "--dpi: " + quoted(t.dpi) + " is not a density within 50 ... 1000 dots per inch";
    game.dpi = static_cast<float>(value);
  }
  if (app.count("--gl")) {
    if (t.gl != "core33" && t.gl != "es3") return "--gl: " + quoted(t.gl) + " is not core33 or es3";
    game.gles = t.gl == "es3";
  }
  return {};
}

// --seed, read as text so that a value past any integer type is named as given.
Refusal readSeed(const CLI::App& app, const std::string& seed, GameOptions& game) {
  if (!app.count("--seed")) return {};
  // The sign is set aside so that "-5" counts as a whole number and gets the range message below,
  // while "abc" or a lone "-" gets the message here.
  const std::string_view digits = std::string_view(seed).substr(seed.starts_with('-') ? 1 : 0);
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
    return "--seed: " + quoted(seed) + " is not a whole number";
  std::uint32_t value = 0;
  // With only digits left, the failure to expect is overflow: 4294967295 fits 32 bits, and for
  // 4294967296 from_chars reports an error and does not write `value`.
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (seed.starts_with('-') || ec != std::errc() || end != digits.data() + digits.size())
    return "--seed: " + seed + " is not within 0 ... 4294967295";
  game.seed = value;
  return {};
}

// Where the game starts: --script, --scene, --level.
Refusal readStart(const CLI::App& app, const CommandLine& cl) {
  // The count tells an option given with an empty value, which is refused, from one not given,
  // which is fine.
  if (app.count("--script") && cl.script.empty()) return "--script: needs a file";
  if (app.count("--scene") && cl.game.scene.empty()) return "--scene: needs a scene name";
  // CLI11 has already stored the number in cl.game.level; this only judges it, and only when the
  // option was given.
  if (app.count("--level") && (cl.game.level < 1 || cl.game.level > catalogue::kLevelCount))
    return "--level: " + std::to_string(cl.game.level) + " is not within 1 ... " +
           std::to_string(catalogue::kLevelCount);
  return {};
}

// The outside services: --review, --ads, --config, --promo-url (over --config's).
Refusal readServices(const CLI::App& app, const Typed& t, GameOptions& game) {
  if (app.count("--review")) game.reviewSucceeds = t.review == "ok";
  if (app.count("--ads")) {
    if (auto bad = platform::adsdk::applyAdList(game.adSettings, t.ads)) return "--ads: " + *bad;
  }
  if (app.count("--config")) {
    // An empty path skips the load, so this text is what gets reported; otherwise
    // loadDeploymentFile replaces it with its own fault.
    std::string why = "needs a file";
    if (t.config.empty() || !loadDeploymentFile(t.config, game.deployment, why)) return "--config: " + why;
  }
  if (app.count("--promo-url")) {
    const bool known =
        t.promoUrl.starts_with("http://") || t.promoUrl.starts_with("https://") || t.promoUrl.starts_with("file://");
    if (!known) return "--promo-url: needs an http, https or file address";
    // Must come after --config, whose file may also set promoUrl. The flag records that the
    // address came from the command line; a promoUrl from the file does not set it here.
    game.deployment.promoUrl = t.promoUrl;
    game.promoUrlGiven = true;
  }
  return {};
}

}  // namespace

int parseCommandLine(const std::vector<std::string>& args, CommandLine& cl, std::ostream& out, std::ostream& err) {
  CLI::App app{"An off-road driving game.", "offroad"};
  Typed typed;
  declareOptions(app, cl, typed);
  // CLI11's parse of a vector takes the arguments from the back, so they are handed over in
  // reverse.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    // CallForHelp derives from ParseError, so its handler has to stand first, or --help would be
    // reported as an error with code 2.
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    cl.help = true;
    return 0;
  } catch (const CLI::ParseError& e) {
    err << "offroad: " << e.what() << " (see --help)" << std::endl;
    return 2;
  }
  // The readers in turn; the first refusal ends the parse.
  Refusal refusal = readDisplay(app, typed, cl.game);
  if (!refusal) refusal = readSeed(app, typed.seed, cl.game);
  if (!refusal) refusal = readStart(app, cl);
  if (!refusal) refusal = readServices(app, typed, cl.game);
  if (refusal) {
    err << "offroad: " << *refusal << std::endl;
    return 2;
  }
  // A named directory wins; without one, a script gets a temporary directory and normal play gets
  // the default. For example, --script alone sets temporaryDataDir, while --script with --data-dir
  // leaves it false.
  if (!typed.dataDir.empty())
    cl.game.dataDir = typed.dataDir;
  else if (!cl.script.empty())
    cl.temporaryDataDir = true;
  else
    cl.game.dataDir = Game::defaultDataDir();
  return -1;
}
