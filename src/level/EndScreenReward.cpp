/*
 * Offers rewards for watching an ad and pays them out. onStart hides the panels and starts a
 * routine that asks the ad service at once and then at intervals, until an ad is ready and the
 * panels appear. Each offer passes its payout as a callback, so neither coins nor skip are granted
 * by the button press itself.
 */
#include "level/EndScreenReward.h"

#include <string>

#include "ads/AdService.h"
#include "level/endScreen.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "platform/ui/Ui.h"
#include "state/Catalogue.h"
#include "state/Keys.h"

OFFROAD_HANDLERS(EndScreenReward, .add("CheckingRewardAds", &EndScreenReward::CheckingRewardAds)
                                      .add("FiveTimeReward", &EndScreenReward::FiveTimeReward)
                                      .add("SkipLevelAds", &EndScreenReward::SkipLevelAds))

void EndScreenReward::onStart() {
  showPanels(false);
  if (AdRewardRow) AdRewardRow->setActive(false);
  startRoutine(RepeatCode());
}

platform::Routine EndScreenReward::RepeatCode() {
  // The flag is read again after each wait, so the check that finds an ad lets the routine end
  // after one last wait.
  while (_keepRepeating) {
    CheckingRewardAds();
    log().info("Code executed!");
    co_await platform::waitSeconds(kCheckSeconds);
  }
}

void EndScreenReward::CheckingRewardAds() {
  if (ads::isRewardedReady()) {
    showPanels(true);
    _keepRepeating = false;
    return;
  }
  _keepRepeating = true;
  showPanels(false);
  log().error("Rewarded Ads are not ready yet.");
}

void EndScreenReward::FiveTimeReward() {
  ads::showRewardedWaterfall(log(), [this] {
    // The balance is read when the callback runs, so coins gained since the press are kept.
    const int before = settings().getInt(keys::coins);
    const catalogue::CoinSum sum = catalogue::addCoins(before, kRewardCoins);
    if (sum.held) log().error(catalogue::coinsHeldLine(before, kRewardCoins));
    settings().setInt(keys::coins, sum.balance);
    // Shows the level's win coins plus this reward, not the player's balance.
    if (totalReward) totalReward->setText(std::to_string(catalogue::kWinCoins + kRewardCoins));
    if (AdsTextColor) AdsTextColor->setText(std::to_string(kRewardCoins));
    if (AdRewardRow) AdRewardRow->setActive(true);
  });
  _keepRepeating = true;
}

void EndScreenReward::SkipLevelAds() {
  ads::showRewardedWaterfall(log(), [] {
    // Looked up when the callback runs, as the result screen may be gone by then; in that case
    // nothing is skipped.
    if (endScreen* screen = endScreen::instance.get()) screen->SkipBtn();
  });
  _keepRepeating = true;
}

void EndScreenReward::showPanels(bool shown) {
  if (RewardAdsPanel) RewardAdsPanel->setActive(shown);
  if (SkipLevelPanel) SkipLevelPanel->setActive(shown);
}
