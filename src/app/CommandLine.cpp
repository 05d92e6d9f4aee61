#include "app/CommandLine.h"

#include "app/DeploymentFile.h"
#include "state/Catalogue.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <ostream>

namespace {

constexpr double kMinFrameDt = 1e-4;  // seconds

// "1280x720" -> {1280, 720}; each side 1 ... 16384.
bool parseScreen(const std::string& s, platform::Vec2& size) {
  const auto x = s.find('x');
  if (x == std::string::npos) return false;
  int w = 0, h = 0;
  const char* b = s.data();
  const char* e = s.data() + s.size();
  auto r1 = std::from_chars(b, b + x, w);
  auto r2 = std::from_chars(b + x + 1, e, h);
  if (r1.ec != std::errc() || r1.ptr != b + x || r2.ec != std::errc() || r2.ptr != e) return false;
  if (w < 1 || h < 1 || w > 16384 || h > 16384) return false;
  size = {static_cast<float>(w), static_cast<float>(h)};
  return true;
}

}  // namespace

int parseCommandLine(const std::vector<std::string>& args, CommandLine& cl, std::ostream& out, std::ostream& err) {
  CLI::App app{"An off-road driving game.", "offroad"};
  app.set_help_flag("--help", "Print this help and exit");
  std::string dataDir, screen, ads, config, review, promoUrl, gl;
  double frameDt = 1.0 / 60.0;
  std::string seed;
  app.add_flag("--headless", cl.game.headless,
               "No window and no sound device; fixed-duration frames as fast as possible");
  app.add_option("--script", cl.script, "Run this scenario script, then exit");
  app.add_option("--data-dir", dataDir, "Where the settings store, the log file and saved pictures live");
  app.add_option("--frame-dt", frameDt, "Unscaled seconds per headless frame, 0.0001 ... 1 (default 1/60)");
  app.add_option("--screen", screen, "Screen size WxH in pixels (default 1280x720)");
  std::string dpi;
  app.add_option("--dpi", dpi,
                 "The screen's pixel density in dots per inch, 50 ... 1000: the UI keeps touch targets at least 9 mm "
                 "tall and inside the screen's safe area (default: none, the desktop layout)");
  app.add_option("--gl", gl, "The window's OpenGL context: core33 (OpenGL 3.3 core, default) or es3 (OpenGL ES 3.0)");
  app.add_option("--seed", seed, "Seed of the random generator (default 0)");
  app.add_option("--scene", cl.game.scene, "Start in this scene instead of the boot scene");
  app.add_flag("--autopilot", cl.game.play.autopilot, "The driving bot drives every level");
  app.add_option("--level", cl.game.level,
                 "Store this level (1 ... " + std::to_string(catalogue::kLevelCount) +
                     ") as the one to play before the first scene");
  app.add_option("--ads", ads,
                 "How the test ad network answers: KEY=VALUE items, comma-separated, each optionally for one slot "
                 "(e.g. fill=yes,latency=0.5,rewarded-high:fill=no)");
  app.add_option("--review", review, "How the in-app review service answers a request: ok (default) or error")
      ->check(CLI::IsMember({"ok", "error"}));
  app.add_option("--config", config, "A JSON file of deployment settings (ad units, links, title)");
  app.add_option("--promo-url", promoUrl, "Download the cross-promotion record from this http, https or file address");

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    cl.help = true;
    return 0;
  } catch (const CLI::ParseError& e) {
    err << "offroad: " << e.what() << " (see --help)" << std::endl;
    return 2;
  }
  // Below a tenth of a millisecond a frame moves game time by next to nothing
  // (and in float it may be none at all).
  if (!(frameDt >= kMinFrameDt && frameDt <= 1)) {
    err << "offroad: --frame-dt: " << frameDt << " is not within [" << kMinFrameDt << ", 1] seconds" << std::endl;
    return 2;
  }
  cl.game.frameDt = static_cast<float>(frameDt);
  if (!screen.empty() && !parseScreen(screen, cl.game.screen)) {
    err << "offroad: --screen: \"" << screen << "\" is not WxH (e.g. 1280x720)" << std::endl;
    return 2;
  }
  if (app.count("--dpi")) {
    char* end = nullptr;
    const double value = std::strtod(dpi.c_str(), &end);
    if (dpi.empty() || end != dpi.c_str() + dpi.size() || !(value >= 50 && value <= 1000)) {
      err << "offroad: --dpi: \"" << dpi << "\" is not a density within 50 ... 1000 dots per inch" << std::endl;
      return 2;
    }
    cl.game.dpi = static_cast<float>(value);
  }
  if (app.count("--gl")) {
    if (gl != "core33" && gl != "es3") {
      err << "offroad: --gl: \"" << gl << "\" is not core33 or es3" << std::endl;
      return 2;
    }
    cl.game.gles = gl == "es3";
  }
  if (app.count("--seed")) {
    // Read as text, so that a value past any integer type is named as given.
    const std::string_view digits = std::string_view(seed).substr(seed.starts_with('-') ? 1 : 0);
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
      err << "offroad: --seed: \"" << seed << "\" is not a whole number" << std::endl;
      return 2;
    }
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (seed.starts_with('-') || ec != std::errc() || end != digits.data() + digits.size()) {
      err << "offroad: --seed: " << seed << " is not within 0 ... 4294967295" << std::endl;
      return 2;
    }
    cl.game.seed = value;
  }
  if (app.count("--script") && cl.script.empty()) {
    err << "offroad: --script: needs a file" << std::endl;
    return 2;
  }
  if (app.count("--scene") && cl.game.scene.empty()) {
    err << "offroad: --scene: needs a scene name" << std::endl;
    return 2;
  }
  if (app.count("--level") && (cl.game.level < 1 || cl.game.level > catalogue::kLevelCount)) {
    err << "offroad: --level: " << cl.game.level << " is not within 1 ... " << catalogue::kLevelCount << std::endl;
    return 2;
  }
  if (app.count("--review")) cl.game.reviewSucceeds = review == "ok";
  if (app.count("--ads")) {
    if (auto bad = platform::adsdk::applyAdList(cl.game.adSettings, ads)) {
      err << "offroad: --ads: " << *bad << std::endl;
      return 2;
    }
  }
  if (app.count("--config")) {
    std::string why = "needs a file";
    if (config.empty() || !loadDeploymentFile(config, cl.game.deployment, why)) {
      err << "offroad: --config: " << why << std::endl;
      return 2;
    }
  }
  if (app.count("--promo-url")) {
    const bool known =
        promoUrl.starts_with("http://") || promoUrl.starts_with("https://") || promoUrl.starts_with("file://");
    if (!known) {
      err << "offroad: --promo-url: needs an http, https or file address" << std::endl;
      return 2;
    }
    cl.game.deployment.promoUrl = promoUrl;  // over --config's
    cl.game.promoUrlGiven = true;
  }
  if (!dataDir.empty())
    cl.game.dataDir = dataDir;
  else if (!cl.script.empty())
    cl.temporaryDataDir = true;
  else
    cl.game.dataDir = Game::defaultDataDir();
  return -1;
}
