#pragma once

// A level run on a fresh engine: the ad controllers filled and surviving
// every load, an analytics recorder, and the scenes "extra", "Ending" and
// "Menu" registered from the builders of LevelScenes.h. The statics that
// outlive a scene start reset (support/CrossSceneStatics.h).

#include <algorithm>
#include <string>

#include "level/LevelScenes.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "support/EngineFixture.h"
#include "support/RecordingAnalytics.h"

namespace leveltest {

class LevelRunFixture : public testsupport::EngineFixture {
 protected:
  LevelRunFixture() {
    frameDt = 0.02f;
    registerLevelScenes(engine, extra, ending);
  }

  // Fills the four ad slots (in a scene of their own, 2 s) and forgets the log so far.
  void startAds() {
    ads.start(*this);
    ads.fill(*this);
    log.clearCapture();
  }
  // Loads "extra" at once with "LevelNumber" = n.
  void startLevel(int n) {
    settings.setInt(keys::LevelNumber, n);
    ASSERT_TRUE(engine.loadSceneNow(scenes::extra));
  }
  // Loads "Ending" at once.
  void startEnding() { ASSERT_TRUE(engine.loadSceneNow(scenes::Ending)); }

  // Runs frames until the countdown has run out (the frame that starts the
  // timeout loss). Unless `wholeCountdown`, the countdown first skips to 1 s
  // left: the level's physics makes its 160 s long to run.
  void runToTimeout(bool wholeCountdown = false) {
    if (!wholeCountdown) skipCountdownTo(1);
    while (!extra.pause->adsForTests() && engine.frameCount() < 100000) frame();
  }
  // Runs frames until the countdown is below `seconds`, running the last
  // second before it at least (and the whole way from 1 s before the timeout).
  void runToRemaining(float seconds) {
    skipCountdownTo(std::max(seconds, 0.0f) + 1);
    while (extra.pause->totalTimeForTests() >= seconds && engine.frameCount() < 100000) frame();
  }
  void skipCountdownTo(float seconds) {
    if (extra.pause->totalTimeForTests() > seconds) extra.pause->skipCountdownForTests(seconds);
  }
  // A contact of the vehicle with `other`.
  static platform::ContactInfo contact(platform::SceneObject* other) {
    platform::ContactInfo info;
    info.other = other;
    return info;
  }
  void trigger(platform::SceneObject* other) { extra.player->onTriggerBegin(contact(other)); }
  void hit(platform::SceneObject* other) { extra.player->onCollisionBegin(contact(other)); }

  const std::string& timerText() const { return extra.pause->timer->text(); }
  std::string scene() const { return engine.sceneName(); }

  ExtraScene extra;
  EndingScene ending;
  AdRig ads{engine};
  testsupport::RecordingAnalytics analytics{engine};
};

}  // namespace leveltest
