#pragma once

#include "platform/Behaviour.h"
#include "platform/Routine.h"

namespace platform {
class SceneObject;
class Text;
}  // namespace platform

// The coin offer of "Menu": from level 3 on, a panel offers
// catalogue::kCoinOfferReward coins for a video. The panel stays hidden until the ad service has an ad ready (checked
// at the start and then every 5 s); its button shows an ad through the
// rewarded waterfall and pays as soon as the show returns.
//
// The scene wires: the offer panel RewardAdsPanel (its button calls
// VideoAdCoins) and the coin label coinstxt. An unwired object is skipped.
class VideoAdsScript : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(VideoAdsScript)

 public:
  platform::Text* coinstxt = nullptr;
  platform::SceneObject* RewardAdsPanel = nullptr;

  // Checks at once, then every 5 s of scaled time while _keepRepeating holds.
  platform::Routine RepeatCode();
  // Shows the panel when an ad is ready (and stops the checking), else hides it.
  void CheckingRewardAds();
  // Shows an ad and pays the offer's coins when one was shown.
  void VideoAdCoins();

  bool keepRepeatingForTests() const { return _keepRepeating; }

  void onStart() override;

 private:
  bool _keepRepeating = true;  // the checking routine goes on while it is true
};
