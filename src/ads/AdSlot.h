#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/MainThreadQueue.h"
#include "platform/SceneObject.h"
#include "platform/adsdk/AdSdk.h"

// What the two ad controllers do alike for each of their slots: ready,
// destroy, and the load completion with its event handlers. Only the log
// texts differ between an interstitial and a rewarded slot.
namespace ads::slot {

struct Texts {
  const char* destroying;
  const char* failedToLoad;
  const char* unexpected;
  const char* loaded;
  const char* closed;
  const char* failedToOpen;
};

// Holds an ad that the SDK says can be shown; an empty slot is not ready.
inline bool isReady(const std::shared_ptr<platform::adsdk::Ad>& ad) {
  return ad && ad->canShowAd();
}

inline void setActive(platform::SceneObject* object, bool on) {
  if (object) object->setActive(on);
}

// The start-up loads of a controller: both of its slots, 2 s after its start.
inline constexpr double kStartupLoadDelay = 2;
inline void scheduleStartupLoads(platform::Behaviour& controller) {
  controller.invoke("LoadAdHigh", kStartupLoadDelay);
  controller.invoke("LoadAdLow", kStartupLoadDelay);
}

// Lets go of both slots' ads as their owner goes, without a line: the SDK
// reports nothing more on them.
template <class AdT>
void release(std::shared_ptr<AdT>& high, std::shared_ptr<AdT>& low) {
  for (auto* slot : {&high, &low}) {
    if (*slot) (*slot)->destroy();
    slot->reset();
  }
}

// The SDK the engine was given; without one, the load fails with its line.
inline platform::adsdk::AdSdk* sdkFor(platform::Behaviour& controller, const Texts& texts) {
  auto* sdk = controller.engine().service<platform::adsdk::AdSdk>();
  if (!sdk) controller.log().error(std::string(texts.failedToLoad) + "there is no ad SDK");
  return sdk;
}

// Destroys and empties a slot that holds an ad, with its line.
template <class AdT>
void destroy(platform::Log& log, const Texts& texts, std::shared_ptr<AdT>& slot) {
  if (!slot) return;
  log.info(texts.destroying);
  slot->destroy();
  slot.reset();
}

// A load completion for `slot`: an error or no ad is logged and leaves the
// slot as it is; an ad goes in, with the event handlers that reload the same
// slot (`reload`), and switches `status` on. Two loads of one slot may be in
// flight at once (a waterfall's request and a ShowAd's); the later ad replaces
// the earlier, which is destroyed, so a slot never holds more than one.
template <class AdT>
void complete(platform::Behaviour& owner, const Texts& texts, std::shared_ptr<AdT>& slot, std::shared_ptr<AdT> ad,
              const std::optional<platform::adsdk::AdError>& error, platform::SceneObject* status,
              std::function<void()> reload) {
  platform::Log& log = owner.log();
  if (error) {
    log.error(std::string(texts.failedToLoad) + error->message);
    return;
  }
  if (!ad) {
    log.error(texts.unexpected);
    return;
  }
  log.info(std::string(texts.loaded) + ad->responseInfo());
  destroy(log, texts, slot);
  slot = std::move(ad);
  const platform::Handle<platform::Behaviour> self(&owner);
  const char* closedText = texts.closed;
  const char* failedText = texts.failedToOpen;
  slot->setEventHandlers(
      platform::guardOf(owner),
      [self, closedText, reload] {
        if (!self) return;
        self->log().info(closedText);
        reload();
      },
      [self, failedText, reload](const platform::adsdk::AdError& e) {
        if (!self) return;
        self->log().error(std::string(failedText) + e.message);
        reload();
      });
  setActive(status, true);
}

}  // namespace ads::slot
