#pragma once

#include <string>

#include "platform/Behaviour.h"
#include "platform/Routine.h"

namespace platform {
class SceneObject;
}

// Shares a picture of the game: a press captures the whole screen at the end
// of the frame with the promotional overlay on for that one frame, writes it
// to <persistent data path>/BRIMTO/GamePromo.png and hands the file, the
// share text and the title to the Java side's send intent.
//
// The scene wires: `promos`, the promotional overlay (normally inactive), and
// a share button bound to the handler "takeScreenShotAndShare".
class ShareImage : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(ShareImage)

 public:
  platform::SceneObject* promos = nullptr;

  void takeScreenShotAndShare();
  platform::Routine takeScreenshotAndSave();
  platform::Routine shareScreenshot(std::string destination);
};
