#pragma once

class LevelScreen;

namespace platform {
class SceneObject;
}  // namespace platform

namespace content::menuscene {

struct Pages;

// The level screen page "LevelScr": one button per level ("levels[i]") with its
// lock ("LevelLocks[i]") in groups of four on a scrolling list with its bar
// ("LevelBar"), the coin counter and the coin unlock button ("SkipLevelBtn").
void buildLevelPage(platform::SceneObject& page, LevelScreen& screen, const Pages& pages);

}  // namespace content::menuscene
