#pragma once

#include "platform/Behaviour.h"
#include "platform/Routine.h"
#include "state/Catalogue.h"

namespace platform {
class SceneObject;
class Text;
}  // namespace platform

// The result screen's two video rewards, beside endScreen in "Ending": five
// times the level's coins (kRewardCoins more) and a skip to the next level through
// endScreen::instance's SkipBtn(). Both panels stay hidden until the ad
// service has an ad ready, checked at once and every 5 s until one is.
//
// The scene wires: RewardAdsPanel and SkipLevelPanel (the two offers, on the
// win page, the lose page or both), totalReward and AdsTextColor (the reward
// labels). The two offer buttons call FiveTimeReward and SkipLevelAds.
class EndScreenReward : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(EndScreenReward)

 public:
  static constexpr double kCheckSeconds = 5;
  static constexpr int kRewardCoins = catalogue::kFiveTimesReward;

  platform::SceneObject* RewardAdsPanel = nullptr;
  platform::SceneObject* SkipLevelPanel = nullptr;

 private:
  bool _keepRepeating = true;

 public:
  platform::Text* totalReward = nullptr;
  platform::Text* AdsTextColor = nullptr;
  // The video-bonus row (AdsTextColor and its caption): hidden until a video has paid.
  platform::SceneObject* AdRewardRow = nullptr;

  void onStart() override;

  // Checks, then waits 5 s, while _keepRepeating holds.
  platform::Routine RepeatCode();
  // Shows both panels when an ad is ready (and stops the checks), else hides them.
  void CheckingRewardAds();
  // A rewarded ad paying kRewardCoins.
  void FiveTimeReward();
  // A rewarded ad paying the result screen's skip.
  void SkipLevelAds();

  bool keepRepeatingForTests() const { return _keepRepeating; }

 private:
  void showPanels(bool shown);
};
