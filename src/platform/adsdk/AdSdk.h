#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform::adsdk {

// The game's view of a mobile advertising SDK: interstitial and rewarded ads
// loaded by ad unit id, asked whether they can be shown, shown, destroyed.
// Everything it reports (load completions, closed and failed-to-open events,
// rewards) reaches the game on the main thread, in a frame's service phase
// after the call that caused it has returned, never inside that call. Each
// report carries the guard its caller gave: when the guard's owner is gone
// (a behaviour destroyed with its scene), the report is dropped. Reports on
// an ad that was destroyed are dropped too.

// An ad request; targeting and extras would go here. The game sends empty ones.
struct AdRequest {};

struct AdError {
  int code = 0;
  std::string message;
};

struct Reward {
  double amount = 0;
  std::string type;
};

enum class AdFormat { Interstitial, Rewarded };

// A loaded ad. The game owns it; the SDK keeps only a weak reference.
class Ad {
 public:
  using ClosedHandler = std::function<void()>;
  using FailedToOpenHandler = std::function<void(const AdError&)>;

  virtual ~Ad() = default;
  virtual AdFormat format() const = 0;
  virtual const std::string& adUnitId() const = 0;
  // Whether a show would put the ad on screen: loaded, not destroyed, not
  // shown yet.
  virtual bool canShowAd() const = 0;
  // What the SDK says about the ad's origin (network, request id); empty
  // when it says nothing.
  virtual std::string responseInfo() const = 0;
  // Lets go of the ad: no show, no event from here on.
  virtual void destroy() = 0;
  // The full-screen content events, delivered under `guard`.
  virtual void setEventHandlers(std::weak_ptr<const void> guard, ClosedHandler closed,
                                FailedToOpenHandler failedToOpen) = 0;
};

class InterstitialAd : public Ad {
 public:
  AdFormat format() const override { return AdFormat::Interstitial; }
  // Returns at once; the ad then covers the game until it is closed.
  virtual void show() = 0;
};

class RewardedAd : public Ad {
 public:
  using RewardHandler = std::function<void(const Reward&)>;
  AdFormat format() const override { return AdFormat::Rewarded; }
  // Returns at once; `onReward` is reported, under the event guard, once the
  // player has earned the reward.
  virtual void show(RewardHandler onReward) = 0;
};

// A load completion gets the ad or none, and an error or none. A real SDK
// gives exactly one of the two; a faulty one may give neither.
using InterstitialLoaded = std::function<void(std::shared_ptr<InterstitialAd>, std::optional<AdError>)>;
using RewardedLoaded = std::function<void(std::shared_ptr<RewardedAd>, std::optional<AdError>)>;

class AdSdk {
 public:
  virtual ~AdSdk() = default;
  // Asks for an ad; `done` is reported once, later, under `guard`.
  virtual void loadInterstitial(const std::string& adUnitId, const AdRequest& request, std::weak_ptr<const void> guard,
                                InterstitialLoaded done) = 0;
  virtual void loadRewarded(const std::string& adUnitId, const AdRequest& request, std::weak_ptr<const void> guard,
                            RewardedLoaded done) = 0;
};

}  // namespace platform::adsdk
