// The boot scene's keys: Escape quits there.

#include "content/Content.h"
#include "platform/Input.h"
#include "state/Keys.h"
#include "support/EngineFixture.h"

namespace contenttest::bootscenetest {
using namespace testsupport;
namespace {

// Loads the boot scene and runs three frames to show that it does not quit by itself, then presses
// Escape and expects the quit request within one frame.
TEST(BootSceneTest, EscapeQuitsTheGame) {
  EngineRig rig;
  content::registerScenes(rig.engine);
  ASSERT_TRUE(rig.engine.loadSceneNow(scenes::Boot));
  rig.frames(3);
  EXPECT_FALSE(rig.engine.quitRequested());
  rig.engine.input().postKey(platform::Key::Escape, true);
  rig.frame();
  EXPECT_TRUE(rig.engine.quitRequested());
}

}  // namespace
}  // namespace contenttest::bootscenetest
