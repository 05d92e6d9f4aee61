#pragma once

#include <functional>

namespace platform {
class Log;
}

// What the game's screens use of the ad service: the two waterfalls and the
// readiness check, over the slots of InterstitialAdController::instance and
// RewardedAdController::instance. With no controller alive its slots read
// empty. The waterfalls write their lines to the caller's log.
namespace ads {

// Shows the first ready interstitial, high before low; logs an error when
// none is ready. Requests no loads.
void showInterstitialWaterfall(platform::Log& log);

// Shows the first ready ad of rewarded high, rewarded low, interstitial high,
// interstitial low, and calls `grant` as soon as the show returns (the player
// need not watch to the end; an interstitial in a rewarded ad's place pays
// too). Then requests the loads of its row. With nothing ready it grants
// nothing and requests all four slots.
void showRewardedWaterfall(platform::Log& log, const std::function<void()>& grant);

// Whether any of the four slots is ready, asked rewarded high, rewarded low,
// interstitial high, interstitial low, stopping at the first that is.
bool isRewardedReady();

}  // namespace ads
