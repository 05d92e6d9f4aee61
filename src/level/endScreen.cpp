/*
 * Runs the result scene as a short sequence: the start puts up the loading panel and schedules
 * func, which swaps it for the win or loss panel. Each way out loads the menu and leaves
 * EndingBool behind as the message to it, true for the level selection and false for the main
 * page. A skip first has to pay through the settings store.
 */
#include "level/endScreen.h"

#include "level/Player.h"
#include "platform/AudioSource.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "platform/UrlOpeners.h"
#include "state/Deployment.h"
#include "state/Keys.h"

OFFROAD_HANDLERS(endScreen, .add("func", &endScreen::func)
                                .add("SkipBtn", &endScreen::SkipBtn)
                                .add("RestartBtn", &endScreen::RestartBtn)
                                .add("MenuBtn", &endScreen::MenuBtn)
                                .add("rateus", &endScreen::rateus))

platform::Handle<endScreen> endScreen::instance;

void endScreen::onStart() {
  instance = this;
  engine().setTimeScale(1);
  if (Loading) Loading->setActive(true);
  invoke("func", kLoadingSeconds);
  if (backgrndMusic) backgrndMusic->object().setActive(settings().getInt(keys::Music) != 0);
}

void endScreen::onUpdate() {
  if (input().key(platform::Key::Escape) && QuitSetting) QuitSetting->setActive(true);
}

// winlose is read here and not at the start; exactly one of the two panels ends up active.
void endScreen::func() {
  if (Loading) Loading->setActive(false);
  const bool won = Player::winlose != 0;
  if (losepanel) losepanel->setActive(!won);
  if (winpanel) winpanel->setActive(won);
}

void endScreen::SkipBtn() {
  // Coins and level are read and written in one transaction: an interrupted
  // skip costs nothing and gives nothing.
  const auto skipped = settings().updateInts({keys::LevelNumber, keys::coins}, [](const std::vector<int>& v) {
    // The values arrive in the order of the keys listed above. The function works from them alone,
    // so running it again gives the right answer for fresh values.
    const int levelNumber = v[0], coins = v[1];
    std::vector<std::pair<std::string, int>> changes;
    if (levelNumber != 0 && levelNumber <= kLastSkippableLevel && coins >= kSkipCost)
      changes = {{keys::coins, coins - kSkipCost}, {keys::LevelNumber, levelNumber + 1}};
    return changes;
  });
  // An empty result means that nothing was bought, so the player stays on this screen and
  // EndingBool keeps its value.
  if (skipped.empty()) return;
  engine().loadScene(scenes::Menu);
  EndingBool = true;
}

void endScreen::RestartBtn() {
  engine().loadScene(scenes::Menu);
  if (Loading) Loading->setActive(true);
  EndingBool = true;
}

void endScreen::MenuBtn() {
  engine().loadScene(scenes::Menu);
  if (Loading) Loading->setActive(true);
  EndingBool = false;
}

void endScreen::rateus() {
  platform::openUrl(engine(), deploymentOr(engine().service<Deployment>()).ratingLink);
}
