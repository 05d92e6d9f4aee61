/*
 * Loads the menu scene a fixed time after start, through a delayed call by handler name.
 */
#include "screens/LoadingScene.h"

#include "platform/Engine.h"
#include "state/Keys.h"

OFFROAD_HANDLERS(LoadingScene, .add("LoadScene", &LoadingScene::LoadScene))

void LoadingScene::onStart() {
  invoke("LoadScene", kBootSeconds);
}

void LoadingScene::LoadScene() {
  engine().loadScene(scenes::Menu);
}
