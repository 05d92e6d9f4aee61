#pragma once

// The level scene "extra" as the game builds it, with the survivors the boot
// scene leaves, 0.02 s frames and the first-run instructions already seen.

#include <string>

#include <gtest/gtest.h>

#include "content/Content.h"
#include "platform/SceneObject.h"
#include "state/Keys.h"
#include "support/UiFixture.h"

namespace contenttest {

class LevelSceneFixture : public testsupport::UiFixture {
 protected:
  LevelSceneFixture() {
    frameDt = 0.02f;
    content::registerScenes(engine);
    content::buildSurvivors(engine);
    settings.setInt(keys::gameplaystart, 1);
  }
  // Loads "extra" on `level` with vehicle `player`.
  void loadLevel(int level, int player) {
    settings.setInt(keys::LevelNumber, level);
    settings.setInt(keys::player, player);
    ASSERT_TRUE(engine.loadSceneNow(scenes::extra));
  }
};

}  // namespace contenttest
