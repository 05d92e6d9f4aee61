#pragma once

#include <memory>
#include <string>

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/adsdk/AdSdk.h"

namespace platform {
class SceneObject;
}

// Holds the two interstitial slots, high and low, each loading from its own
// ad unit. Created in the boot scene, it survives every scene load.
class InterstitialAdController : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(InterstitialAdController)

 public:
  // The live controller; reads null once it is gone.
  static platform::Handle<InterstitialAdController> instance;

  // Switched on when a slot loads an ad, off at the end of ShowAd and by DestroyAd.
  platform::SceneObject* AdLoadedStatus = nullptr;
  std::string _adUnitIdHigh;
  std::string _adUnitIdLow;
  std::shared_ptr<platform::adsdk::InterstitialAd> _interstitialAdHigh;
  std::shared_ptr<platform::adsdk::InterstitialAd> _interstitialAdLow;

  void LoadAdHigh();
  void LoadAdLow();
  void ShowAd();
  void DestroyAd();

  void onStart() override;
  void onDestroy() override;

 private:
  enum class Slot { High, Low };
  void load(Slot slot);
  void loaded(Slot slot, std::shared_ptr<platform::adsdk::InterstitialAd> ad,
              const std::optional<platform::adsdk::AdError>& error);
  std::shared_ptr<platform::adsdk::InterstitialAd>& slotAd(Slot slot);
  void setStatus(bool on);
};
