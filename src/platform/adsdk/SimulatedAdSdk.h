#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Engine.h"
#include "platform/adsdk/AdSdk.h"
#include "platform/adsdk/AdSettings.h"
#include "platform/adsdk/AdWorker.h"

namespace platform::adsdk {

// Error codes and texts the simulated network reports.
namespace errors {
inline constexpr int kNotReady = 1;        // shown before it was loaded, or destroyed
inline constexpr int kAlreadyShown = 2;    // a second show of the same ad
inline constexpr int kNoFill = 3;          // fill=no
inline constexpr int kAnotherShowing = 4;  // another ad is on screen
inline constexpr int kShowFailed = 5;      // show=fail
inline constexpr const char* kNoFillText = "No fill.";
inline constexpr const char* kShowFailedText = "The ad could not be shown.";
inline constexpr const char* kAlreadyShownText = "The ad has already been shown.";
inline constexpr const char* kNotReadyText = "The ad is not ready to be shown.";
inline constexpr const char* kAnotherShowingText = "Another ad is already showing.";
}  // namespace errors

struct SimulatedAdSdkOptions {
  // Which slot each of the game's ad unit ids belongs to; an id in no slot
  // gets the unassigned settings.
  std::map<std::string, AdSlot, std::less<>> adUnits;
  // Headless or scripted runs: a shown ad closes itself after its `close`
  // seconds (a rewarded one reports its reward then). Otherwise the player
  // closes it with its close button: at once for an interstitial, after
  // kRewardSeconds for a rewarded ad, whose reward comes at that point.
  bool selfClosing = true;
  AdSettings settings;
};

// The ad SDK's contract, played by a test network on a thread of its own.
//
// Loads and shows go to the worker, which answers on the SDK's clock: the
// engine's unscaled time, handed over at the start of each service phase.
// There the simulator waits for the worker to finish everything due by then,
// so what it posts runs in that same frame's drain and a headless run is the
// same every time. A load asked for in frame k completes in the first frame
// whose unscaled time is at least `latency` past frame k's (at the earliest
// frame k + 1); a show opens, or fails to open, in the next service phase.
//
// While an ad is on screen a full-screen test ad (TestAdOverlay) covers the
// game, kept among the engine's survivors so that it stays over scene loads;
// the game runs on beneath it. "ad shown ..." and "ad closed ..." go to the
// platform log.
//
// The simulator adds itself to the engine's frame services and provides
// itself as the engine's AdSdk; it must go before the engine does. An empty
// guard counts as no guard (its reports are always delivered).
class SimulatedAdSdk final : public AdSdk, public FrameService {
 public:
  // Seconds a rewarded ad must stay on screen for its reward when the player closes it.
  static constexpr double kRewardSeconds = 5;

  explicit SimulatedAdSdk(Engine& engine, SimulatedAdSdkOptions options = {});
  // Stops the worker (pending requests are never answered) and takes the
  // overlay down.
  ~SimulatedAdSdk() override;
  SimulatedAdSdk(const SimulatedAdSdk&) = delete;
  SimulatedAdSdk& operator=(const SimulatedAdSdk&) = delete;

  void loadInterstitial(const std::string& adUnitId, const AdRequest& request, std::weak_ptr<const void> guard,
                        InterstitialLoaded done) override;
  void loadRewarded(const std::string& adUnitId, const AdRequest& request, std::weak_ptr<const void> guard,
                    RewardedLoaded done) override;
  void beginFrame(const Time& time) override;

  // --- configuration. fill and latency count for loads asked for from then
  // on; show, close and reward for shows asked for from then on.
  const AdSettings& settings() const;
  void setSettings(const AdSettings& settings);
  // applyAdItems / applyAdList on the settings: the error line, or nothing.
  std::optional<std::string> configureItems(const std::vector<std::string>& items,
                                            std::optional<AdSlot> slot = std::nullopt);
  std::optional<std::string> configure(std::string_view list);
  void assignAdUnit(const std::string& adUnitId, AdSlot slot);
  std::optional<AdSlot> slotOf(std::string_view adUnitId) const;
  bool selfClosing() const;
  void setSelfClosing(bool selfClosing);

  // --- the screen
  // Closes the ad on screen (no reward for a rewarded one closed early); the
  // closed event follows in the next service phase. False when none is up.
  bool closeShown();
  // Whether the test ad covers the game.
  bool adOnScreen() const;
  // The ads the SDK knows that are still alive, in request order.
  std::vector<std::shared_ptr<Ad>> ads() const;

  // The simulator's workings, in SimulatedAdSdk.cpp.
  class State;

 private:
  Engine& engine_;
  std::shared_ptr<State> state_;
  AdWorker worker_;  // after the state: stopped before it goes
};

}  // namespace platform::adsdk
