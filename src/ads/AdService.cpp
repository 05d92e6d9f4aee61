/*
 * Chooses which of four ad slots to show, two rewarded and two interstitial, and pays a reward
 * where the caller gives a grant. Each call builds a fresh Slots from the two controller
 * instances, tests the slots in a fixed order and then works on the controllers' own ads. The slot
 * that was shown is left to the close handler that ads::slot::complete gave its ad; the rewarded
 * waterfall itself requests only slots it found not ready.
 */
#include "ads/AdService.h"

#include "ads/AdSlot.h"
#include "ads/InterstitialAdController.h"
#include "ads/RewardedAdController.h"
#include "platform/Log.h"

namespace ads {

namespace {

// The slots of the live controllers (null ones when a controller is gone).
struct Slots {
  // These are raw pointers read once from the handles, so a Slots serves one call and must not be
  // kept beyond it.
  InterstitialAdController* interstitial = InterstitialAdController::instance.get();
  RewardedAdController* rewarded = RewardedAdController::instance.get();

  bool interstitialHighReady() const { return interstitial && slot::isReady(interstitial->_interstitialAdHigh); }
  bool interstitialLowReady() const { return interstitial && slot::isReady(interstitial->_interstitialAdLow); }
  bool rewardedHighReady() const { return rewarded && slot::isReady(rewarded->_rewardedAdHigh); }
  bool rewardedLowReady() const { return rewarded && slot::isReady(rewarded->_rewardedAdLow); }

  void loadRewarded() const {
    if (!rewarded) return;
    rewarded->LoadAdHigh();
    rewarded->LoadAdLow();
  }
};

// The waterfalls' own rewarded shows pay through their grant, not the SDK's report.
void ignoreReward(const platform::adsdk::Reward&) {}

}  // namespace

void showInterstitialWaterfall(platform::Log& log) {
  const Slots s;
  if (s.interstitialHighReady()) {
    log.info("Showing interstitial ad High.");
    s.interstitial->_interstitialAdHigh->show();
  } else if (s.interstitialLowReady()) {
    log.info("Showing interstitial ad Low.");
    s.interstitial->_interstitialAdLow->show();
  } else {
    log.error("Interstitial ad is not ready yet.");
  }
}

void showRewardedWaterfall(platform::Log& log, const std::function<void()>& grant) {
  const Slots s;
  // Calling an empty std::function throws, so a caller without a grant still gets its ad shown.
  auto pay = [&] {
    if (grant) grant();
  };
  if (s.rewardedHighReady()) {
    log.info("Showing rewarded ad High.");
    s.rewarded->_rewardedAdHigh->show(ignoreReward);
    pay();
  } else if (s.rewardedLowReady()) {
    log.info("Showing rewarded ad Low.");
    s.rewarded->_rewardedAdLow->show(ignoreReward);
    pay();
    // High was not ready or this row would not be reached, so it is requested now.
    s.rewarded->LoadAdHigh();
  } else if (s.interstitialHighReady()) {
    log.info("Showing interstitial ad High.");
    s.interstitial->_interstitialAdHigh->show();
    pay();
    s.loadRewarded();
  } else if (s.interstitialLowReady()) {
    log.info("Showing interstitial ad Low.");
    s.interstitial->_interstitialAdLow->show();
    pay();
    // Three slots were passed over on the way here, so three loads follow: both rewarded ones,
    // then interstitial High.
    s.loadRewarded();
    s.interstitial->LoadAdHigh();
  } else {
    log.error("Rewarded ad is not ready yet.");
    s.loadRewarded();
    if (s.interstitial) {
      s.interstitial->LoadAdHigh();
      s.interstitial->LoadAdLow();
    }
  }
}

bool isRewardedReady() {
  const Slots s;
  return s.rewardedHighReady() || s.rewardedLowReady() || s.interstitialHighReady() || s.interstitialLowReady();
}

}  // namespace ads
