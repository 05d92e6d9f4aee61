/*
 * A routine restarted on each enabling raises a value by scaled frame time and shows it as fill
 * and text; SetProgress can move the same value from outside.
 */
#include "screens/LoadingBarManager.h"

#include <algorithm>
#include <string>

#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/ui/Ui.h"

OFFROAD_HANDLERS(LoadingBarManager, )

void LoadingBarManager::onEnable() {
  currentValue = 0;
  stopRoutine(animation_);
  animation_ = startRoutine(AnimateLoadingBar());
}

platform::Routine LoadingBarManager::AnimateLoadingBar() {
  if (!fillImage || !Percentage) {
    log().error("LoadingBarManager on " + object().path() + " needs its fillImage and Percentage");
    co_return;
  }
  for (;;) {
    // Written as a negation so that a NaN also ends the loop. A maxValue of 0 ends it before the
    // division below.
    if (!(currentValue < maxValue)) {
      log().info("Loading complete!");
      co_return;
    }
    currentValue += fillSpeed * time().deltaTime;
    fillImage->setFillAmount(currentValue / maxValue);
    co_await platform::nextFrame();
    // Taken from the image, which keeps its fill within 0 ... 1, so the text
    // never passes 100%. Truncated: 0.999 shows 99%.
    const float percent = fillImage->fillAmount() * 100.0f;
    Percentage->setText(std::to_string(static_cast<int>(percent)) + "%");
  }
}

void LoadingBarManager::SetProgress(float progress) {
  // The inner max keeps the upper bound from falling below the lower one, for which clamp is
  // undefined.
  currentValue = std::clamp(progress, 0.0f, std::max(maxValue, 0.0f));
  if (fillImage) fillImage->setFillAmount(currentValue / maxValue);
}
