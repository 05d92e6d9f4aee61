/*
 * Keeps two interstitial ads loaded and shows the better one that is ready. The start-up timer
 * calls LoadAdHigh and LoadAdLow, both of which go through load(); the SDK answers into loaded(),
 * and ads::slot::complete stores the ad with handlers that call load() again when it closes or
 * fails to open. A failed load is not retried from here: the slot stays empty until ShowAd, a
 * waterfall or another caller requests it.
 */
#include "ads/InterstitialAdController.h"

#include "ads/AdSlot.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"

// ads::slot::scheduleStartupLoads invokes LoadAdHigh and LoadAdLow by these strings, so a rename
// has to be made in both places.
OFFROAD_HANDLERS(InterstitialAdController, .add("LoadAdHigh", &InterstitialAdController::LoadAdHigh)
                                               .add("LoadAdLow", &InterstitialAdController::LoadAdLow)
                                               .add("ShowAd", &InterstitialAdController::ShowAd)
                                               .add("DestroyAd", &InterstitialAdController::DestroyAd))

platform::Handle<InterstitialAdController> InterstitialAdController::instance;

namespace {

// The order must follow the fields of Texts: all are plain char pointers, so two swapped lines
// still compile and log the wrong text.
const ads::slot::Texts kInterstitialTexts{
    "Destroying interstitial ad.",
    "Interstitial ad failed to load an ad with error : ",
    "Unexpected error: Interstitial load event fired with null ad and null error.",
    "Interstitial ad loaded with response : ",
    "Interstitial Ad full screen content closed.",
    "Interstitial ad failed to open full screen content with error : ",
};

}  // namespace

void InterstitialAdController::onStart() {
  ads::slot::scheduleStartupLoads(*this);
  instance = this;
}

void InterstitialAdController::onDestroy() {
  ads::slot::release(_interstitialAdHigh, _interstitialAdLow);
}

void InterstitialAdController::LoadAdHigh() {
  load(Slot::High);
}
void InterstitialAdController::LoadAdLow() {
  load(Slot::Low);
}

// Returns the member by reference, because destroy() empties it and complete() fills it in place.
std::shared_ptr<platform::adsdk::InterstitialAd>& InterstitialAdController::slotAd(Slot slot) {
  return slot == Slot::High ? _interstitialAdHigh : _interstitialAdLow;
}

void InterstitialAdController::load(Slot slot) {
  // The slot is emptied before the request goes out, so it reads not ready until the answer comes,
  // and stays empty if there is no SDK.
  ads::slot::destroy(log(), kInterstitialTexts, slotAd(slot));
  log().info("Loading interstitial ad.");
  const platform::adsdk::AdRequest request;
  auto* sdk = ads::slot::sdkFor(*this, kInterstitialTexts);
  if (!sdk) return;
  const std::string& unit = slot == Slot::High ? _adUnitIdHigh : _adUnitIdLow;
  sdk->loadInterstitial(
      unit, request, platform::guardOf(*this),
      [this, slot](std::shared_ptr<platform::adsdk::InterstitialAd> ad, std::optional<platform::adsdk::AdError> error) {
        loaded(slot, std::move(ad), error);
      });
}

void InterstitialAdController::loaded(Slot slot, std::shared_ptr<platform::adsdk::InterstitialAd> ad,
                                      const std::optional<platform::adsdk::AdError>& error) {
  // The reload captures a bare `this`; complete() calls it only after its own handle shows that
  // the owner is still alive.
  ads::slot::complete(*this, kInterstitialTexts, slotAd(slot), std::move(ad), error, AdLoadedStatus,
                      [this, slot] { load(slot); });
}

void InterstitialAdController::ShowAd() {
  if (ads::slot::isReady(_interstitialAdHigh)) {
    log().info("Showing interstitial ad High.");
    _interstitialAdHigh->show();
  } else if (ads::slot::isReady(_interstitialAdLow)) {
    log().info("Showing interstitial ad Low.");
    _interstitialAdLow->show();
    LoadAdHigh();
  } else {
    log().error("Interstitial ad is not ready yet.");
    LoadAdHigh();
    LoadAdLow();
  }
  setStatus(false);
}

void InterstitialAdController::DestroyAd() {
  ads::slot::destroy(log(), kInterstitialTexts, _interstitialAdHigh);
  ads::slot::destroy(log(), kInterstitialTexts, _interstitialAdLow);
  setStatus(false);
}

void InterstitialAdController::setStatus(bool on) {
  ads::slot::setActive(AdLoadedStatus, on);
}
