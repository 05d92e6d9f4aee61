#include "screens/LevelScreen.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "platform/Analytics.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "platform/ui/Ui.h"
#include "state/Catalogue.h"
#include "state/Keys.h"
#include "state/Results.h"

OFFROAD_HANDLERS(LevelScreen, .add("LevelBarFunc", &LevelScreen::LevelBarFunc)
                                  .add("SkipLevel", &LevelScreen::SkipLevel)
                                  .add("levelNumber", &LevelScreen::levelNumber)
                                  .add("LoadScene", &LevelScreen::LoadScene))

namespace {

// The last playable level: the unlock button is offered while "LevelNumber" is 1 ... this,
// and an unlock raises a counter that is at most this.
constexpr int kLastLevel = catalogue::kLastAdvancingLevel;
// The highest counter the scroll table knows (the counters' cap); above it the
// list stays where it is.
constexpr int kLastLockNumber = catalogue::kProgressCap;
// Levels per group of the scroll table.
constexpr int kGroupSize = 4;
// The price of a coin unlock.
constexpr int kUnlockPrice = catalogue::kUnlockCost;  // coins
// The wait between choosing a level and its load, in scaled game time.
constexpr double kLoadDelay = 0.5;  // s

// The scroll value of each group of four levels, group 1 first.
constexpr std::array<float, 9> kGroupScroll{0.0f, 0.12f, 0.25f, 0.37f, 0.5f, 0.62f, 0.75f, 0.87f, 1.0f};
static_assert(kGroupScroll.size() * kGroupSize >= kLastLockNumber, "a counter up to the cap has a scroll group");

}  // namespace

void LevelScreen::onCreate() {
  setUp();
}

void LevelScreen::setUp() {
  if (settings().getInt(keys::LockNumber) < settings().getInt(keys::LevelNumber))
    settings().setInt(keys::LockNumber, settings().getInt(keys::LevelNumber));
  LevelBarFunc();
  const int lockNumber = settings().getInt(keys::LockNumber);
  for (int j = 0; j < lockNumber && static_cast<std::size_t>(j) < levels.size(); ++j) {
    const auto at = static_cast<std::size_t>(j);
    if (auto* button = levels[at] ? levels[at]->get<platform::Button>() : nullptr) button->interactable = true;
    if (at < LevelLocks.size() && LevelLocks[at]) LevelLocks[at]->setActive(false);
  }
  showRecords(lockNumber);
  const int level = settings().getInt(keys::LevelNumber);
  if (!SkipLevelBtn) return;
  if (level == 0)
    SkipLevelBtn->setActive(false);
  else if (level >= 1 && level <= kLastLevel)
    SkipLevelBtn->setActive(settings().getInt(keys::coins) >= kUnlockPrice);
}

void LevelScreen::showRecords(int lockNumber) {
  const int current = std::max(settings().getInt(keys::LevelNumber), 1);
  for (std::size_t at = 0; at < levels.size(); ++at) {
    const int level = static_cast<int>(at) + 1;
    // Level 1 is open from the start, whatever the counter says.
    const bool open = level <= std::max(lockNumber, 1);
    const int stars = open ? std::clamp(settings().getInt(results::starsKey(level)), 0, 3) : 0;
    const int best = open ? settings().getInt(results::bestTimeKey(level)) : 0;
    if (at < LevelStars.size() && LevelStars[at]) {
      LevelStars[at]->setActive(open);
      for (int k = 0; k < 3; ++k)
        if (platform::SceneObject* star = LevelStars[at]->find("Star[" + std::to_string(k) + "]"))
          star->setActive(k < stars);
    }
    if (at < LevelBest.size() && LevelBest[at]) LevelBest[at]->setText(best > 0 ? results::runTimeText(best) : "");
    if (at < LevelCurrent.size() && LevelCurrent[at]) LevelCurrent[at]->setActive(open && level == current);
  }
}

void LevelScreen::LevelBarFunc() {
  const int lockNumber = settings().getInt(keys::LockNumber);
  if (lockNumber > kLastLockNumber) return;
  // Counters up to 4 (and 0 or below) are group 1, 5 ... 8 group 2, and so on.
  const int group = lockNumber <= kGroupSize ? 1 : (lockNumber + kGroupSize - 1) / kGroupSize;
  if (LevelBar) LevelBar->setValue(kGroupScroll[static_cast<std::size_t>(group - 1)]);
  log().info(std::to_string(group));
}

void LevelScreen::SkipLevel() {
  if (!commitUnlock()) return;
  if (CoinsTxt) CoinsTxt->setText(std::to_string(settings().getInt(keys::coins)));
  setUp();
}

bool LevelScreen::commitUnlock() {
  // One transaction reads and writes both: the price is never taken without
  // the level, nor the level opened without the price.
  const auto written = settings().updateInts({keys::coins, keys::LockNumber}, [](const std::vector<int>& v) {
    const int coins = v[0];
    std::vector<std::pair<std::string, int>> changes;
    if (coins < kUnlockPrice) return changes;
    // A counter of 0 opens two buttons at once: level 1 is open from the start.
    int lockNumber = v[1];
    if (lockNumber == 0)
      lockNumber = 2;
    else if (lockNumber <= kLastLevel)
      ++lockNumber;
    changes = {{keys::coins, coins - kUnlockPrice}, {keys::LockNumber, lockNumber}};
    return changes;
  });
  return !written.empty();
}

void LevelScreen::levelNumber(int i) {
  settings().setInt(keys::LevelNumber, i);
  invoke("LoadScene", kLoadDelay);
  if (auto* analytics = engine().service<platform::Analytics>())
    analytics->logEvent(events::LevelStart, events::Level, std::to_string(settings().getInt(keys::LevelNumber)));
}

void LevelScreen::LoadScene() {
  engine().loadScene(scenes::extra);
}
