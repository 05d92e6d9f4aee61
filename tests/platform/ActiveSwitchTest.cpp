// A panel's switch: buttons bound to its handlers show and hide the panel,
// the hidden panel's switch still answers.

#include "platform/ui/ActiveSwitch.h"
#include "support/EngineFixture.h"

namespace enginetest::activeswitchtest {
using namespace testsupport;
namespace {

TEST(ActiveSwitchTest, ShowHideAndToggleSetTheirOwnObject) {
  EngineRig rig;
  platform::ActiveSwitch* sw = nullptr;
  // Capturing the local by reference works because the scene is built before loadNow returns; the
  // next lines already use the pointer.
  rig.loadNow("Ui", [&](platform::Scene& s) { sw = &s.create("Panel").add<platform::ActiveSwitch>(); });
  rig.frame();
  platform::SceneObject& panel = sw->object();
  struct Step {
    const char* handler;
    bool active;
  };
  // The second Hide shows that it sets the state rather than flipping it. Show and the last Toggle
  // are called while the panel is inactive, so its handlers must still answer then.
  for (const Step& step :
       {Step{"Hide", false}, Step{"Hide", false}, Step{"Show", true}, Step{"Toggle", false}, Step{"Toggle", true}}) {
    EXPECT_TRUE(sw->callHandler(step.handler));
    EXPECT_EQ(panel.activeSelf(), step.active) << step.handler;
  }
  EXPECT_TRUE(rig.errors().empty());
}

TEST(ActiveSwitchTest, ABannerHidesItselfAfterItsTimeEachTimeItIsShown) {
  EngineRig rig;
  platform::ActiveSwitch* sw = nullptr;
  rig.loadNow("Ui", [&](platform::Scene& s) {
    sw = &s.create("Banner").add<platform::ActiveSwitch>();
    sw->hideAfter = 2;
  });
  platform::SceneObject& banner = sw->object();
  // Stopping at 1.9 s and again at 2.1 s brackets the 2 s limit without depending on the exact
  // frame.
  rig.simulate(1.9);
  EXPECT_TRUE(banner.activeSelf());
  rig.simulate(0.2);
  EXPECT_FALSE(banner.activeSelf());
  sw->Show();
  rig.simulate(1.5);
  EXPECT_TRUE(banner.activeSelf()) << "counted from the new showing";
  // Hiding and showing again 1.5 s into a showing must drop the running timer; left alive, it
  // would hide the banner 0.5 s later, well before the check at 1.9 s.
  sw->Hide();
  sw->Show();
  rig.simulate(1.9);
  EXPECT_TRUE(banner.activeSelf()) << "an earlier showing's timer does not hide it early";
  rig.simulate(0.2);
  EXPECT_FALSE(banner.activeSelf());
}

}  // namespace
}  // namespace enginetest::activeswitchtest
