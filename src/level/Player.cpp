#include "level/Player.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "camera/JSFollowCamera.h"
#include "level/GhostRecord.h"
#include "level/GhostRecorder.h"
#include "level/Pause.h"
#include "platform/Analytics.h"
#include "platform/AudioSource.h"
#include "platform/Engine.h"
#include "platform/Events.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "platform/ui/Ui.h"
#include "state/Catalogue.h"
#include "state/Keys.h"
#include "state/Results.h"

OFFROAD_HANDLERS(Player,
                 .add("Win", &Player::Win).add("Lose", &Player::Lose).add("NextLoadScene", &Player::NextLoadScene))

namespace {

// The shortest plain decimal that reads back the same: 90, 0, -10, 7.5.
std::string plainDecimal(float value) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
  return std::string(text, end);
}

}  // namespace

void Player::onStart() {
  winlose = 0;
  flow::lastRun = flow::RunResult{};
  flow::lastRun.level = settings().getInt(keys::LevelNumber);
  startTime_ = time().time;
  totalcubes = static_cast<int>(engine().findActiveByTag(tags::cube).size());
  if (TotalCk) TotalCk->setText(std::to_string(totalcubes));
}

void Player::decide(const char* result, platform::SceneObject* message) {
  // Set now and not in Win() or Lose(), so that a second contact during the 2 s wait cannot queue
  // another result.
  Ads = true;
  if (JSPlayer) JSPlayer->setEnabled(false);
  invoke(result, 2);
  if (message) message->setActive(true);
}

void Player::onTriggerBegin(const platform::ContactInfo& contact) {
  if (!contact.other) return;
  platform::SceneObject& other = *contact.other;
  if (other.tag() == tags::Finish && !Ads) {
    finishSeconds_ = static_cast<float>(time().now() - startTime_);
    if (recorder) recorder->stop();
    decide("Win", WinTxt);
  } else if (other.tag() == tags::WorldBounds && !Ads) {
    lossReason_ = flow::LossReason::OffCourse;
    decide("Lose", FailTxt);
  }
  if (other.tag() == tags::cube) {
    other.setActive(false);
    if (CubeAud) CubeAud->play();
    ++i;
    if (RemainCk) RemainCk->setText(std::to_string(i));
  }
}

void Player::onCollisionBegin(const platform::ContactInfo& contact) {
  if (contact.other && contact.other->tag() == tags::damage) {
    health -= kDamagePerHit;
    if (!Ads) ++hits_;
    if (Healthtxt) Healthtxt->setText(plainDecimal(health));
  }
  if (health < kLosingHealth && !Ads) {
    lossReason_ = flow::LossReason::TooManyHits;
    decide("Lose", FailTxt);
  }
}

void Player::Win() {
  // The level the win is on.
  const int levelNumber = settings().getInt(keys::LevelNumber);
  const int hundredths = static_cast<int>(std::lround(static_cast<double>(finishSeconds_) * 100));
  const int stars = starsFor(starTimes, finishSeconds_, hits_);
  payWin(levelNumber, hundredths, stars);
  winlose = 1;
  invoke("NextLoadScene", 0.2);
  if (pauseAds) pauseAds->InterstitialAds();
  if (LoadingPanl) LoadingPanl->setEnabled(true);
  report(events::LevelUp, levelNumber);
}

void Player::payWin(int levelNumber, int hundredths, int stars) {
  // Level, coins, best time, stars and ghost are read and written in one
  // transaction: an interrupted win writes all of them or none, and no other
  // write comes between. The change may run again on the store's writer, so
  // it keeps copies of what it needs.
  using Value = platform::SettingsStore::Value;
  const bool records = results::keepsRecords(levelNumber);
  const std::string bestKey = results::bestTimeKey(levelNumber), starsKey = results::starsKey(levelNumber),
                    ghostKey = results::ghostKey(levelNumber);
  // A stopped recording is this run, from its first step to the finish.
  const bool recorded = records && recorder && recorder->stopped() && !recorder->record().frames.empty();
  const auto run = std::make_shared<const std::string>(recorded ? ghost::encode(recorder->record()) : std::string());
  std::vector<std::string> read{keys::LevelNumber, keys::coins};
  if (records) read.insert(read.end(), {bestKey, starsKey, ghostKey});
  // A balance at the top of its range is held there (logged once, below).
  auto held = std::make_shared<std::atomic<int>>(-1);  // the balance that was held, or -1
  const auto written = settings().update(read, [=](const std::vector<Value>& v) {
    auto number = [&](std::size_t i) { return std::holds_alternative<int>(v[i]) ? std::get<int>(v[i]) : 0; };
    std::vector<platform::SettingsStore::Entry> changes;
    const int level = number(0);
    if (level <= kLastAdvancingLevel) {
      const catalogue::CoinSum sum = catalogue::addCoins(number(1), kWinCoins);
      held->store(sum.held ? number(1) : -1);
      changes = {{keys::LevelNumber, level + 1}, {keys::coins, sum.balance}};
    }
    // The records belong to the level read before: a level changed in between keeps its own.
    if (records && level == levelNumber) {
      const bool quicker = number(2) <= 0 || hundredths < number(2);
      if (quicker) changes.push_back({bestKey, hundredths});
      if (stars > number(3)) changes.push_back({starsKey, stars});
      // The kept ghost goes with a new best; any win takes the place of none or of one that cannot be read.
      const auto* kept = std::get_if<std::string>(&v[4]);
      const bool keptReadable = kept && ghost::decode(*kept).status == ghost::ReadResult::Status::Ok;
      if (!run->empty() && (quicker || !keptReadable)) changes.push_back({ghostKey, *run});
    }
    return changes;
  });
  if (const int before = held->load(); before >= 0) log().error(catalogue::coinsHeldLine(before, kWinCoins));
  bool newBest = false;
  for (const auto& entry : written) newBest = newBest || entry.key == bestKey;
  flow::lastRun = flow::RunResult{levelNumber, hundredths, stars, records && newBest, flow::LossReason::None};
}

void Player::Lose() {
  winlose = 0;
  flow::lastRun = flow::RunResult{};
  flow::lastRun.level = settings().getInt(keys::LevelNumber);
  flow::lastRun.reason = lossReason_;
  invoke("NextLoadScene", 0.2);
  if (pauseAds) pauseAds->InterstitialAds();
  if (LoadingPanl) LoadingPanl->setEnabled(true);
  report(events::LevelEnd, settings().getInt(keys::LevelNumber));
}

void Player::NextLoadScene() {
  engine().loadScene(scenes::Ending);
}

void Player::report(const char* event, int levelNumber) {
  if (auto* analytics = engine().service<platform::Analytics>())
    analytics->logEvent(event, events::Level, std::to_string(levelNumber));
}
