/*
 * Offers coins for a rewarded video once the stored level is high enough. The start hides the
 * panel and launches a routine that polls the ad service. Polling and the payout share
 * _keepRepeating, and the coin balance lives in the settings store.
 */
#include "screens/VideoAdsScript.h"

#include <string>

#include "ads/AdService.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "platform/ui/Ui.h"
#include "state/Catalogue.h"
#include "state/Keys.h"

OFFROAD_HANDLERS(VideoAdsScript, .add("CheckingRewardAds", &VideoAdsScript::CheckingRewardAds)
                                     .add("VideoAdCoins", &VideoAdsScript::VideoAdCoins))

namespace {

// The offer is made from this level on.
constexpr int kFirstLevel = 3;
// The wait between two checks, in scaled game time.
constexpr double kCheckInterval = 5;  // s
// What one shown ad pays.
constexpr int kReward = catalogue::kCoinOfferReward;  // coins

void showPanel(platform::SceneObject* object, bool on) {
  if (object) object->setActive(on);
}

}  // namespace

void VideoAdsScript::onStart() {
  showPanel(RewardAdsPanel, false);
  // The level is read once, here; an absent key reads 0, so a fresh installation starts no checks.
  if (settings().getInt(keys::LevelNumber) >= kFirstLevel) startRoutine(RepeatCode());
}

platform::Routine VideoAdsScript::RepeatCode() {
  for (;;) {
    // Tested only at the top of a pass: after a check finds an ad, the routine still waits 5 s
    // before ending here.
    if (!_keepRepeating) co_return;
    CheckingRewardAds();
    log().info("Code executed!");
    co_await platform::waitSeconds(kCheckInterval);
  }
}

void VideoAdsScript::CheckingRewardAds() {
  if (ads::isRewardedReady()) {
    showPanel(RewardAdsPanel, true);
    _keepRepeating = false;
  } else {
    _keepRepeating = true;
    showPanel(RewardAdsPanel, false);
    log().error("Rewarded Ads are not ready yet.");
  }
}

void VideoAdsScript::VideoAdCoins() {
  ads::showRewardedWaterfall(log(), [this] {
    const int before = settings().getInt(keys::coins);
    // Near the limit only part is paid: 2147483000 plus 2500 is stored as 2147483647.
    const catalogue::CoinSum sum = catalogue::addCoins(before, kReward);
    if (sum.held) log().error(catalogue::coinsHeldLine(before, kReward));
    settings().setInt(keys::coins, sum.balance);
    if (coinstxt) coinstxt->setText(std::to_string(settings().getInt(keys::coins)));
  });
  _keepRepeating = true;
}
