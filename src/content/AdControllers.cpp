/*
 * Marks an object to outlive scene loads, then gives it an interstitial and a rewarded ad
 * controller, each with a high and a low ad unit id from the deployment.
 */
#include "content/AdControllers.h"

#include "ads/InterstitialAdController.h"
#include "ads/RewardedAdController.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "state/Deployment.h"

namespace content {

void addAdControllers(platform::SceneObject& root) {
  platform::Engine& engine = root.engine();
  // The key is claimed first, so a duplicate leaves here before it gets any controllers.
  if (!engine.keepAcrossLoads(root, kAdControllers)) return;
  const Deployment& deployment = deploymentOr(engine.service<Deployment>());
  auto& interstitial = root.add<InterstitialAdController>();
  interstitial._adUnitIdHigh = deployment.interstitialHigh;
  interstitial._adUnitIdLow = deployment.interstitialLow;
  auto& rewarded = root.add<RewardedAdController>();
  rewarded._adUnitIdHigh = deployment.rewardedHigh;
  rewarded._adUnitIdLow = deployment.rewardedLow;
}

}  // namespace content
