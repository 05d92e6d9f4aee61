#pragma once

// An engine whose input phase runs the UI event system, so that pointer input
// reaches canvases, buttons and scroll bars as in the game.

#include "platform/ui/Ui.h"
#include "support/EngineFixture.h"

namespace testsupport {

class UiFixture : public EngineFixture {
 protected:
  UiFixture() {
    engine.setInputPhaseHandler(&events);
    engine.provide<platform::EventSystem>(&events);
  }

  platform::EventSystem events{engine};
};

}  // namespace testsupport
