/*
 * Gives the engine a builder for each scene name and, separately, puts the ad controllers among
 * the objects that survive scene loads. The builders that play sounds share one bank, which they
 * receive by reference.
 */
#include "content/Content.h"

#include <memory>

#include "content/AdControllers.h"
#include "content/BootScene.h"
#include "content/CourseScene.h"
#include "content/EndingScene.h"
#include "content/ExtraScene.h"
#include "content/MenuScene.h"
#include "content/ProvingGround.h"
#include "content/Sounds.h"
#include "platform/Engine.h"
#include "state/Keys.h"

namespace content {

void registerScenes(platform::Engine& engine) {
  // Every sound is made once, here, and shared by the scenes that play it.
  auto sounds = std::make_shared<const SoundBank>(makeSoundBank());

  engine.registerScene(scenes::Boot, buildBootScene);
  // Each lambda holds its own shared_ptr, so the bank lives as long as any registered builder
  // does; capturing the local by reference would leave it dangling once this function returns.
  engine.registerScene(scenes::Menu, [sounds](platform::Scene& scene) { buildMenuScene(scene, *sounds); });
  engine.registerScene(scenes::extra, [sounds](platform::Scene& scene) { buildExtraScene(scene, *sounds); });
  engine.registerScene(scenes::Ending, [sounds](platform::Scene& scene) { buildEndingScene(scene, *sounds); });
  engine.registerScene(scenes::Proving, [sounds](platform::Scene& scene) { buildProvingGround(scene, *sounds); });
  engine.registerScene(scenes::Course, [sounds](platform::Scene& scene) { buildCourseScene(scene, *sounds); });
}

void buildSurvivors(platform::Engine& engine) {
  // Uses the same key as the boot scene, so whichever object claims it first keeps the controllers
  // and a later one is dropped.
  addAdControllers(engine.survivors().create(kAdControllers));
}

}  // namespace content
