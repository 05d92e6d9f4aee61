#pragma once

// An ad SDK that the test drives by hand: it records every load request and
// completes one when told, handing the completion to the main thread as a
// real SDK does (it runs in the next frame's service phase, under the
// caller's guard). Its ads answer can-show as the test sets them and count
// their shows and destroys.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Engine.h"
#include "platform/adsdk/AdSdk.h"

namespace testsupport {

namespace fakeads {

template <class Base>
class FakeAd : public Base {
 public:
  FakeAd(platform::Engine& engine, std::string unit, std::string info)
      : engine_(engine), unit_(std::move(unit)), info_(std::move(info)) {}

  const std::string& adUnitId() const override { return unit_; }
  bool canShowAd() const override {
    ++canShowAsked;
    return ready && !destroyed;
  }
  std::string responseInfo() const override { return info_; }
  void destroy() override { destroyed = true; }
  void setEventHandlers(std::weak_ptr<const void> guard, platform::adsdk::Ad::ClosedHandler closed,
                        platform::adsdk::Ad::FailedToOpenHandler failedToOpen) override {
    guard_ = std::move(guard);
    closed_ = std::move(closed);
    failed_ = std::move(failedToOpen);
  }

  // The SDK's events, reported in the next frame's service phase.
  void close() {
    post([this] {
      if (closed_) closed_();
    });
  }
  void failToOpen(const std::string& why) {
    post([this, why] {
      if (failed_) failed_(platform::adsdk::AdError{3, why});
    });
  }
  bool hasHandlers() const { return closed_ != nullptr; }

  bool ready = true;
  bool destroyed = false;
  int shows = 0;
  mutable int canShowAsked = 0;

 protected:
  void shown() {
    ++shows;
    ready = false;
  }

 private:
  void post(std::function<void()> work) {
    // Events on a destroyed ad are dropped, as the SDK drops them.
    auto self = this;
    engine_.mainThread().post(guard_, [self, work = std::move(work)] {
      if (!self->destroyed) work();
    });
  }

  platform::Engine& engine_;
  std::string unit_;
  std::string info_;
  std::weak_ptr<const void> guard_;
  platform::adsdk::Ad::ClosedHandler closed_;
  platform::adsdk::Ad::FailedToOpenHandler failed_;
};

class Interstitial : public FakeAd<platform::adsdk::InterstitialAd> {
 public:
  using FakeAd::FakeAd;
  void show() override { shown(); }
};

class Rewarded : public FakeAd<platform::adsdk::RewardedAd> {
 public:
  using FakeAd::FakeAd;
  void show(RewardHandler onReward) override {
    shown();
    lastReward = std::move(onReward);
  }
  RewardHandler lastReward;
};

}  // namespace fakeads

class FakeAdSdk : public platform::adsdk::AdSdk {
 public:
  struct Request {
    platform::adsdk::AdFormat format;
    std::string unit;
    std::weak_ptr<const void> guard;
    platform::adsdk::InterstitialLoaded interstitialDone;
    platform::adsdk::RewardedLoaded rewardedDone;
    bool completed = false;
  };
  enum class Fill { Ad, Error, Null };

  explicit FakeAdSdk(platform::Engine& engine) : engine_(engine) { engine.provide<platform::adsdk::AdSdk>(this); }
  ~FakeAdSdk() override {
    if (engine_.service<platform::adsdk::AdSdk>() == this) engine_.provide<platform::adsdk::AdSdk>(nullptr);
  }

  void loadInterstitial(const std::string& unit, const platform::adsdk::AdRequest&, std::weak_ptr<const void> guard,
                        platform::adsdk::InterstitialLoaded done) override {
    requests.push_back({platform::adsdk::AdFormat::Interstitial, unit, std::move(guard), std::move(done), {}});
  }
  void loadRewarded(const std::string& unit, const platform::adsdk::AdRequest&, std::weak_ptr<const void> guard,
                    platform::adsdk::RewardedLoaded done) override {
    requests.push_back({platform::adsdk::AdFormat::Rewarded, unit, std::move(guard), {}, std::move(done)});
  }

  // Completes request `i`; its completion runs in the next frame. Returns the
  // ad it will deliver (null unless `fill` is Ad).
  std::shared_ptr<platform::adsdk::Ad> complete(std::size_t i, Fill fill = Fill::Ad, std::string info = "fake info",
                                                std::string error = "No fill.") {
    Request& r = requests.at(i);
    r.completed = true;
    std::optional<platform::adsdk::AdError> err;
    if (fill == Fill::Error) err = platform::adsdk::AdError{3, error};
    if (r.format == platform::adsdk::AdFormat::Interstitial) {
      std::shared_ptr<fakeads::Interstitial> ad;
      if (fill == Fill::Ad) ad = std::make_shared<fakeads::Interstitial>(engine_, r.unit, info);
      engine_.mainThread().post(r.guard, [done = r.interstitialDone, ad, err] { done(ad, err); });
      return ad;
    }
    std::shared_ptr<fakeads::Rewarded> ad;
    if (fill == Fill::Ad) ad = std::make_shared<fakeads::Rewarded>(engine_, r.unit, info);
    engine_.mainThread().post(r.guard, [done = r.rewardedDone, ad, err] { done(ad, err); });
    return ad;
  }
  // Completes every open request with an ad.
  void completeAll() {
    for (std::size_t i = 0; i < requests.size(); ++i)
      if (!requests[i].completed) complete(i);
  }
  // The ad units asked for since request `from`, in order.
  std::vector<std::string> unitsSince(std::size_t from) const {
    std::vector<std::string> units;
    for (std::size_t i = from; i < requests.size(); ++i) units.push_back(requests[i].unit);
    return units;
  }

  std::vector<Request> requests;

 private:
  platform::Engine& engine_;
};

}  // namespace testsupport
