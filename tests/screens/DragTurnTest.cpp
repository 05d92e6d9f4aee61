// Dragging across the garage's drag area turns its target about the
// vertical: by the sideways distance dragged, with the mouse or a finger,
// only while the press that began on the area is held.

#include <cmath>

#include "content/UiKit.h"
#include "platform/Input.h"
#include "screens/DragTurn.h"
#include "support/UiFixture.h"

namespace screenstest::dragturntest {
using namespace testsupport;
namespace {

class DragTurnTest : public UiFixture {
 protected:
  DragTurnTest() {
    loadNow("Garage", [this](platform::Scene& s) {
      target = &s.create("Turntable");
      platform::SceneObject& canvas = content::makeCanvas(s, "Ui");
      platform::SceneObject& area = content::makeImage(canvas, "DragArea", {0, 0, 0, 0});
      content::place(area, {0.5f, 0.5f}, {0, 0}, {600, 400});
      area.add<DragTurn>().target = target;
    });
    frame();
  }
  float yaw() const { return target->eulerAngles().y; }
  platform::SceneObject* target = nullptr;
};

TEST_F(DragTurnTest, AMouseDragTurnsByTheDistanceDraggedSideways) {
  auto& in = engine.input();
  in.postMouseMove({640, 360});
  frame();
  in.postMouseButton(0, true);
  frame();
  for (int i = 0; i < 10; ++i) {
    in.postMouseMove({640.0f - 10 * (i + 1), 360.0f + 3 * i});  // 100 px to the left, a little up
    frame();
  }
  in.postMouseButton(0, false);
  frame();
  EXPECT_NEAR(yaw(), 35, 0.01f);
  in.postMouseMove({900, 360});  // released: moving no longer turns it
  frame();
  EXPECT_NEAR(yaw(), 35, 0.01f);
}

TEST_F(DragTurnTest, AFingerTurnsItAndAPressOutsideTheAreaDoesNot) {
  auto& in = engine.input();
  in.postTouch(3, {640, 360}, true);
  frame();
  in.postTouchMove(3, {680, 360});
  frame();
  in.postTouch(3, {680, 360}, false);
  frame();
  EXPECT_NEAR(std::remainder(yaw(), 360.0f), -14, 0.01f);
  in.postTouch(4, {50, 50}, true);  // outside the area
  frame();
  in.postTouchMove(4, {300, 50});
  frame();
  EXPECT_NEAR(std::remainder(yaw(), 360.0f), -14, 0.01f);
}

}  // namespace
}  // namespace screenstest::dragturntest
