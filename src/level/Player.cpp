#include "level/Player.h"

#include <atomic>
#include <charconv>
#include <memory>
#include <string>

#include "camera/JSFollowCamera.h"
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
  totalcubes = static_cast<int>(engine().findActiveByTag(tags::cube).size());
  if (TotalCk) TotalCk->setText(std::to_string(totalcubes));
}

void Player::decide(const char* result, platform::SceneObject* message) {
  Ads = true;
  if (JSPlayer) JSPlayer->setEnabled(false);
  invoke(result, 2);
  if (message) message->setActive(true);
}

void Player::onTriggerBegin(const platform::ContactInfo& contact) {
  if (!contact.other) return;
  platform::SceneObject& other = *contact.other;
  if (other.tag() == tags::Finish && !Ads)
    decide("Win", WinTxt);
  else if (other.tag() == tags::WorldBounds && !Ads)
    decide("Lose", FailTxt);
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
    if (Healthtxt) Healthtxt->setText(plainDecimal(health));
  }
  if (health < kLosingHealth && !Ads) decide("Lose", FailTxt);
}

void Player::Win() {
  // Level and coins are read and written in one transaction: an interrupted
  // win pays both or neither, and no other write comes between.
  // A balance at the top of its range is held there (logged once, below).
  auto held = std::make_shared<std::atomic<int>>(-1);  // the balance that was held, or -1
  const auto paid = settings().updateInts({keys::LevelNumber, keys::coins}, [held](const std::vector<int>& v) {
    std::vector<std::pair<std::string, int>> changes;
    if (v[0] > kLastAdvancingLevel) return changes;
    const catalogue::CoinSum sum = catalogue::addCoins(v[1], kWinCoins);
    held->store(sum.held ? v[1] : -1);
    changes = {{keys::LevelNumber, v[0] + 1}, {keys::coins, sum.balance}};
    return changes;
  });
  if (const int before = held->load(); before >= 0) log().error(catalogue::coinsHeldLine(before, kWinCoins));
  // The level the win was on.
  const int levelNumber = paid.empty() ? settings().getInt(keys::LevelNumber) : paid.front().second - 1;
  winlose = 1;
  invoke("NextLoadScene", 0.2);
  if (pauseAds) pauseAds->InterstitialAds();
  if (LoadingPanl) LoadingPanl->setEnabled(true);
  report(events::LevelUp, levelNumber);
}

void Player::Lose() {
  winlose = 0;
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
