/*
 * Keeps two rewarded ads loaded, shows the first ready one and adds a fixed number of coins to the
 * stored balance. Loads run in a circle: load() empties the slot and asks the SDK, loaded() hands
 * the answer to ads::slot::complete, and the handlers set there call load() again once the ad
 * closes or fails to open. ShowAd pays by itself, while the rewarded waterfall of the ad service
 * shows the same slots with its own grant and does not pass through here.
 */
#include "ads/RewardedAdController.h"

#include <sstream>

#include "ads/AdSlot.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "state/Catalogue.h"
#include "state/Keys.h"

OFFROAD_HANDLERS(RewardedAdController, .add("LoadAdHigh", &RewardedAdController::LoadAdHigh)
                                           .add("LoadAdLow", &RewardedAdController::LoadAdLow)
                                           .add("ShowAd", &RewardedAdController::ShowAd)
                                           .add("DestroyAdHigh", &RewardedAdController::DestroyAdHigh)
                                           .add("DestroyAdLow", &RewardedAdController::DestroyAdLow)
                                           .add("LogResponseInfo", &RewardedAdController::LogResponseInfo))

platform::Handle<RewardedAdController> RewardedAdController::instance;

namespace {

const ads::slot::Texts kRewardedTexts{
    "Destroying rewarded ad.",
    "Rewarded ad failed to load an ad with error : ",
    "Unexpected error: Rewarded load event fired with null ad and null error.",
    "Rewarded ad loaded with response : ",
    "Rewarded Ad full screen content closed.",
    "Rewarded ad failed to open full screen content with error : ",
};

// What the controller's own ShowAd pays, whatever the SDK reports.
constexpr int kShowAdCoins = catalogue::kRewardedShowCoins;

}  // namespace

void RewardedAdController::onStart() {
  ads::slot::scheduleStartupLoads(*this);
  // Until this runs, the ad service's functions find no rewarded controller and treat both of its
  // slots as empty.
  instance = this;
}

void RewardedAdController::onDestroy() {
  // Empties the slots without a log line and without touching AdLoadedStatus, unlike DestroyAdHigh
  // and DestroyAdLow.
  ads::slot::release(_rewardedAdHigh, _rewardedAdLow);
}

void RewardedAdController::LoadAdHigh() {
  load(Slot::High);
}
void RewardedAdController::LoadAdLow() {
  load(Slot::Low);
}

std::shared_ptr<platform::adsdk::RewardedAd>& RewardedAdController::slotAd(Slot slot) {
  return slot == Slot::High ? _rewardedAdHigh : _rewardedAdLow;
}

void RewardedAdController::load(Slot slot) {
  // The DestroyAd methods also switch AdLoadedStatus off, so they run only for a slot that holds
  // an ad. With High loaded and Low empty, LoadAdLow therefore leaves the status on; with Low full
  // it goes off until a load completes with an ad.
  if (slotAd(slot)) slot == Slot::High ? DestroyAdHigh() : DestroyAdLow();
  log().info("Loading rewarded ad.");
  const platform::adsdk::AdRequest request;
  auto* sdk = ads::slot::sdkFor(*this, kRewardedTexts);
  if (!sdk) return;
  const std::string& unit = slot == Slot::High ? _adUnitIdHigh : _adUnitIdLow;
  sdk->loadRewarded(
      unit, request, platform::guardOf(*this),
      [this, slot](std::shared_ptr<platform::adsdk::RewardedAd> ad, std::optional<platform::adsdk::AdError> error) {
        loaded(slot, std::move(ad), error);
      });
}

void RewardedAdController::loaded(Slot slot, std::shared_ptr<platform::adsdk::RewardedAd> ad,
                                  const std::optional<platform::adsdk::AdError>& error) {
  ads::slot::complete(*this, kRewardedTexts, slotAd(slot), std::move(ad), error, AdLoadedStatus,
                      [this, slot] { load(slot); });
}

void RewardedAdController::DestroyAdHigh() {
  ads::slot::destroy(log(), kRewardedTexts, _rewardedAdHigh);
  setStatus(false);
}

void RewardedAdController::DestroyAdLow() {
  ads::slot::destroy(log(), kRewardedTexts, _rewardedAdLow);
  setStatus(false);
}

void RewardedAdController::ShowAd() {
  // The logging reward callback; the coins are paid at the show, not by it.
  const platform::Handle<RewardedAdController> self(this);
  // The ad keeps this callback and may call it after ShowAd has returned, so it holds a handle and
  // tests it instead of capturing `this`.
  auto logReward = [self](const platform::adsdk::Reward& reward) {
    if (!self) return;
    std::ostringstream line;
    line << "Rewarded ad granted a reward: " << reward.amount << ' ' << reward.type;
    self->log().info(line.str());
  };
  // Runs only inside ShowAd, so a bare `this` is enough. The balance is read after show() returns,
  // which counts a change made during that call. When addCoins reports the sum as held, the error
  // is logged and the balance it returned is still stored.
  auto pay = [this] {
    const int before = settings().getInt(keys::coins);
    const catalogue::CoinSum sum = catalogue::addCoins(before, kShowAdCoins);
    if (sum.held) log().error(catalogue::coinsHeldLine(before, kShowAdCoins));
    settings().setInt(keys::coins, sum.balance);
  };
  if (ads::slot::isReady(_rewardedAdHigh)) {
    log().info("Showing rewarded ad High.");
    _rewardedAdHigh->show(logReward);
    pay();
  } else if (ads::slot::isReady(_rewardedAdLow)) {
    log().info("Showing rewarded ad Low.");
    _rewardedAdLow->show(logReward);
    pay();
    // Only High is requested: Low has just been shown and reloads through its close handler.
    LoadAdHigh();
  } else {
    log().error("Rewarded ad is not ready yet.");
    LoadAdHigh();
    LoadAdLow();
  }
  setStatus(false);
}

// Writes up to two lines, High first, and skips an empty slot; the lines do not name their slot.
void RewardedAdController::LogResponseInfo() {
  if (_rewardedAdHigh) log().info(_rewardedAdHigh->responseInfo());
  if (_rewardedAdLow) log().info(_rewardedAdLow->responseInfo());
}

void RewardedAdController::setStatus(bool on) {
  ads::slot::setActive(AdLoadedStatus, on);
}
