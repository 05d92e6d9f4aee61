// A scroll bar's handle keeps the share of the list that the view shows:
// on the wide and on the compact placement of the same list, and whole when
// the list fits the view; unwired, the bar keeps the size it was given.

#include <string>

#include "content/UiKit.h"
#include "platform/ui/Ui.h"
#include "screens/ScrollHandleFit.h"
#include "support/UiFixture.h"

namespace screenstest::scrollhandlefittest {
using namespace testsupport;
namespace {

class ScrollHandleFitTest : public UiFixture {
 protected:
  // A view `view` wide over a list `list` wide (reference units), the list
  // `compactList` wide on a compact layout, and a bar whose size starts at 0.9.
  void build(float view, float list, float compactList, bool wired = true) {
    loadNow("Lists" + std::to_string(++builds), [&, this](platform::Scene& s) {
      platform::SceneObject& canvas = content::makeCanvas(s, "Ui");
      platform::SceneObject& viewObject = canvas.createChild("View");
      content::place(viewObject, {0.5f, 0.5f}, {0, 0}, {view, 200});
      platform::SceneObject& listObject = viewObject.createChild("List");
      content::rectOf(listObject).place({0, 0.5f}, {0, 0}, {list, 200}, {0, 0.5f});
      content::placeCompact(listObject, {0, 0.5f}, {compactList * 0.5f, 0}, {compactList, 200});
      platform::SceneObject& barObject = content::makeImage(canvas, "Bar", {1, 1, 1, 1});
      content::place(barObject, {0.5f, 0}, {0, 40}, {400, 20});
      bar = &barObject.add<platform::Scrollbar>();
      bar->setSize(0.9f);
      auto& fit = viewObject.add<ScrollHandleFit>();
      if (!wired) return;
      fit.list = platform::Handle<platform::UiRect>(&content::rectOf(listObject));
      fit.bar = platform::Handle<platform::Scrollbar>(bar);
    });
    frames(2);
  }
  platform::Scrollbar* bar = nullptr;
  int builds = 0;
};

TEST_F(ScrollHandleFitTest, TheHandleIsTheShareOfTheListInViewOnEitherLayout) {
  struct Case {
    const char* name;
    platform::Vec2 screen;
    float dpi;  // 0: a desktop window, never compact
    float view, list, compactList;
    float share;
  };
  const Case kCases[] = {
      {"the wide placement", {1280, 720}, 0, 600, 1500, 1500, 0.4f},
      {"the compact placement", {1600, 720}, 400, 300, 1500, 1200, 0.25f},
      {"a list that fits its view", {1280, 720}, 0, 600, 450, 450, 1.0f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    engine.setScreenSize(c.screen);
    engine.setScreenDpi(c.dpi);
    build(c.view, c.list, c.compactList);
    EXPECT_NEAR(bar->size(), c.share, 1e-3f);
  }
}

TEST_F(ScrollHandleFitTest, UnwiredItLeavesTheBarAsItIs) {
  build(600, 1500, 1500, false);
  EXPECT_FLOAT_EQ(bar->size(), 0.9f);
}

}  // namespace
}  // namespace screenstest::scrollhandlefittest
