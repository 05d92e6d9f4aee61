#pragma once

#include <memory>
#include <string>

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/adsdk/AdSdk.h"

namespace platform {
class SceneObject;
}

// Holds the two rewarded slots, high and low, each loading from its own ad
// unit. Created in the boot scene, it survives every scene load.
class RewardedAdController : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(RewardedAdController)

 public:
  // The live controller; reads null once it is gone.
  static platform::Handle<RewardedAdController> instance;

  // Switched on when a slot loads an ad, off at the end of ShowAd and by DestroyAdHigh / DestroyAdLow.
  platform::SceneObject* AdLoadedStatus = nullptr;
  std::string _adUnitIdHigh;
  std::string _adUnitIdLow;
  std::shared_ptr<platform::adsdk::RewardedAd> _rewardedAdHigh;
  std::shared_ptr<platform::adsdk::RewardedAd> _rewardedAdLow;

  void LoadAdHigh();
  void LoadAdLow();
  void ShowAd();
  void DestroyAdHigh();
  void DestroyAdLow();
  void LogResponseInfo();

  void onStart() override;
  void onDestroy() override;

 private:
  enum class Slot { High, Low };
  void load(Slot slot);
  void loaded(Slot slot, std::shared_ptr<platform::adsdk::RewardedAd> ad,
              const std::optional<platform::adsdk::AdError>& error);
  std::shared_ptr<platform::adsdk::RewardedAd>& slotAd(Slot slot);
  void setStatus(bool on);
};
