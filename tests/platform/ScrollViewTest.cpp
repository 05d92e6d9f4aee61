// The level list's scrolling: the content follows the bar, by whole entries
// with a step, and only the entries wholly inside the viewport are shown; a
// swipe across the list and the mouse wheel move it, a tap still clicks.

#include "platform/ui/ScrollView.h"

#include <string>
#include <vector>

#include "support/UiFixture.h"

namespace enginetest::scrollviewtest {
using namespace testsupport;
namespace {

// Counts the clicks of the entries' buttons.
class Taps : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(Taps)

 public:
  void tap(int n) { taps.push_back(n); }
  std::vector<int> taps;
};

}  // namespace
}  // namespace enginetest::scrollviewtest

OFFROAD_HANDLERS(enginetest::scrollviewtest::Taps, .add("Tap", &enginetest::scrollviewtest::Taps::tap))

namespace enginetest::scrollviewtest {
namespace {

class ScrollViewTest : public UiFixture {
 protected:
  // A 400-unit viewport over `entries` entries of 100 units each, over a
  // full-screen backdrop of the list's canvas when asked.
  void build(int entries, float step = 0, bool backdrop = false) {
    engine.setScreenSize(platform::kReferenceCanvas);
    loadNow("List", [&](platform::Scene& s) {
      platform::SceneObject& canvas = s.create("Canvas");
      canvas.add<platform::Canvas>();
      if (backdrop) {
        platform::SceneObject& back = canvas.createChild("Backdrop");
        back.add<platform::UiRect>().place({0.5f, 0.5f}, {0, 0}, {1280, 720});
        back.add<platform::Image>();
      }
      platform::SceneObject& viewObject = canvas.createChild("View");
      viewObject.add<platform::UiRect>().place({0.5f, 0.5f}, {0, 0}, {400, 100});
      platform::SceneObject& list = viewObject.createChild("List");
      auto& content = list.add<platform::UiRect>();
      content.place({0, 0.5f}, {0, 0}, {100.0f * static_cast<float>(entries), 100}, {0, 0.5f});
      taps = &canvas.add<Taps>();
      for (int i = 0; i < entries; ++i) {
        platform::SceneObject& entry = list.createChild("Entry" + std::to_string(i));
        entry.add<platform::UiRect>().place({0, 0.5f}, {100.0f * static_cast<float>(i) + 50, 0}, {100, 100},
                                            {0.5f, 0.5f});
        entry.add<platform::Image>();
        entry.add<platform::Button>().bind(*taps, "Tap", i);
      }
      bar = &canvas.createChild("Bar").add<platform::Scrollbar>();
      view = &viewObject.add<platform::ScrollView>();
      view->content = platform::Handle<platform::UiRect>(&content);
      view->bar = platform::Handle<platform::Scrollbar>(bar);
      view->step = step;
      entryCount = entries;
    });
    frame();
  }
  std::vector<int> shown() const {
    std::vector<int> out;
    platform::SceneObject* list = view->object().find("List");
    for (int i = 0; i < entryCount; ++i)
      if (list->find("Entry" + std::to_string(i))->activeSelf()) out.push_back(i);
    return out;
  }
  float offset() const { return view->content.get()->anchoredPosition.x; }

  // The screen is the reference canvas: the viewport spans x 440 ... 840, y 310 ... 410.
  void mouse(platform::Vec2 p, bool down) {
    engine.input().postMouseMove(p);
    engine.input().postMouseButton(0, down);
    frame();
  }
  void mouseTo(platform::Vec2 p) {
    engine.input().postMouseMove(p);
    frame();
  }
  void touch(int finger, platform::Vec2 p, bool down) {
    engine.input().postTouch(finger, p, down);
    frame();
  }
  void touchTo(int finger, platform::Vec2 p) {
    engine.input().postTouchMove(finger, p);
    frame();
  }

  platform::Scrollbar* bar = nullptr;
  platform::ScrollView* view = nullptr;
  Taps* taps = nullptr;
  int entryCount = 0;
};

TEST_F(ScrollViewTest, TheContentFollowsTheBarAndOnlyWholeEntriesInViewAreShown) {
  build(10);
  struct Case {
    float value;
    float offset;
    std::vector<int> shown;
  };
  // Ten entries overhang the view by 1000 - 400 = 600 units, so the offset is -600 times the
  // value. At 0.25 the view covers 150 to 550, which cuts entries 1 and 5 and leaves three whole
  // ones. The last case goes back to 0 to show that hidden entries return.
  for (const Case& c : {Case{0, 0, {0, 1, 2, 3}}, Case{1, -600, {6, 7, 8, 9}}, Case{0.5f, -300, {3, 4, 5, 6}},
                        Case{0.25f, -150, {2, 3, 4}}, Case{0, 0, {0, 1, 2, 3}}}) {
    bar->setValue(c.value);
    frame();
    EXPECT_FLOAT_EQ(offset(), c.offset) << c.value;
    EXPECT_EQ(shown(), c.shown) << c.value;
  }
}

TEST_F(ScrollViewTest, WithAStepTheContentMovesByWholeEntriesAndStopsAtTheEnd) {
  build(10, 100);
  struct Case {
    float value;
    float offset;
    std::vector<int> shown;
  };
  // The distance is rounded to the nearest step: 0.12 gives 72 and becomes 100, 0.25 gives 150 and
  // goes up to 200, 0.37 gives 222 and goes down to 200, 0.95 gives 570 and becomes 600.
  for (const Case& c :
       {Case{0.12f, -100, {1, 2, 3, 4}}, Case{0.25f, -200, {2, 3, 4, 5}}, Case{0.37f, -200, {2, 3, 4, 5}},
        Case{0.95f, -600, {6, 7, 8, 9}}, Case{1, -600, {6, 7, 8, 9}}}) {
    bar->setValue(c.value);
    frame();
    EXPECT_FLOAT_EQ(offset(), c.offset) << c.value;
    EXPECT_EQ(shown(), c.shown) << c.value;
  }
}

TEST_F(ScrollViewTest, ContentNarrowerThanTheViewStaysAtItsStartWhateverTheBar) {
  // Three entries are 300 units wide in a view of 400, so there is nothing to scroll. The overhang
  // of -100 must not turn into a shift to the right.
  build(3);
  bar->setValue(1);
  frame();
  EXPECT_FLOAT_EQ(offset(), 0);
  EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2}));
}

TEST_F(ScrollViewTest, AMouseDragAcrossTheEntriesScrollsTheListAndClicksNothing) {
  build(10);
  mouse({690, 360}, true);  // on entry 2
  mouseTo({640, 360});
  mouseTo({590, 360});
  EXPECT_FLOAT_EQ(offset(), -100);  // the content follows the pointer
  mouse({590, 360}, false);
  EXPECT_TRUE(taps->taps.empty());
  EXPECT_FLOAT_EQ(offset(), -100);  // and stays where it was let go
  // Dragging back the other way past the start stops at the start.
  mouse({500, 360}, true);
  mouseTo({800, 360});
  mouse({800, 360}, false);
  EXPECT_FLOAT_EQ(offset(), 0);
  EXPECT_TRUE(taps->taps.empty());
}

TEST_F(ScrollViewTest, AFingerSwipeScrollsByWholeStepsAndATapStillClicks) {
  build(10, 100);
  touch(3, {800, 360}, true);  // on entry 3
  for (float x = 780; x >= 580; x -= 20) touchTo(3, {x, 360});
  touch(3, {580, 360}, false);
  EXPECT_FLOAT_EQ(offset(), -200);
  EXPECT_TRUE(taps->taps.empty());
  // A wobble within the threshold is a tap on the entry under the finger
  // (entry 4 at x 690 after the swipe); the list stays put.
  touch(4, {690, 360}, true);
  touchTo(4, {690 + platform::ScrollView::kSwipeThreshold - 2, 362});
  touch(4, {690 + platform::ScrollView::kSwipeThreshold - 2, 362}, false);
  EXPECT_EQ(taps->taps, (std::vector<int>{4}));
  EXPECT_FLOAT_EQ(offset(), -200);
  // So is a mouse click.
  mouse({490, 360}, true);
  mouse({490, 360}, false);
  EXPECT_EQ(taps->taps, (std::vector<int>{4, 2}));
}

TEST_F(ScrollViewTest, APressOutsideTheViewportDoesNotSwipe) {
  build(10);
  mouse({300, 360}, true);
  mouseTo({100, 360});
  mouse({100, 360}, false);
  EXPECT_FLOAT_EQ(offset(), 0);
}

// A page opened over the list (another canvas, drawn on top) takes the
// press: dragging on it moves nothing beneath. The list's own backdrop,
// on the list's canvas, does not stop a swipe.
TEST_F(ScrollViewTest, APressOnAPageOpenedOverTheListDoesNotSwipeIt) {
  build(10, 0, true);
  platform::SceneObject& page = engine.scene()->create("PageAbove");
  page.add<platform::Canvas>().sortOrder = 1;
  platform::SceneObject& shade = page.createChild("Shade");
  shade.add<platform::UiRect>().place({0.5f, 0.5f}, {0, 0}, {1280, 720});
  shade.add<platform::Image>();
  frame();

  auto drag = [&] {
    mouse({690, 360}, true);
    mouseTo({640, 360});
    mouseTo({590, 360});
    mouse({590, 360}, false);
  };
  drag();
  EXPECT_FLOAT_EQ(offset(), 0) << "the page above took the press";
  EXPECT_TRUE(taps->taps.empty());
  page.setActive(false);
  frame();
  drag();
  EXPECT_FLOAT_EQ(offset(), -100) << "with the page closed the list swipes from over its backdrop too";
}

TEST_F(ScrollViewTest, EachWheelNotchMovesOneStepBackwardsTowardsTheEnd) {
  build(10, 100);
  struct Case {
    float notches;
    float offset;
  };
  for (const Case& c : {Case{-1, -100}, Case{-2, -300}, Case{1, -200}, Case{-9, -600}, Case{20, 0}}) {
    engine.input().postWheelNotches(c.notches);
    frame();
    EXPECT_FLOAT_EQ(offset(), c.offset) << c.notches;
  }
  // Without a step a notch moves the content kWheelStep units.
  build(10);
  engine.input().postWheelNotches(-1);
  frame();
  EXPECT_FLOAT_EQ(offset(), -platform::ScrollView::kWheelStep);
}

}  // namespace
}  // namespace enginetest::scrollviewtest
