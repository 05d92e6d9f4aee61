// The level list's scrolling: the content follows the bar, by whole entries
// with a step, and only the entries wholly inside the viewport are shown.

#include "platform/ui/ScrollView.h"

#include <string>
#include <vector>

#include "support/EngineFixture.h"

namespace enginetest {
using namespace testsupport;
namespace {

class ScrollViewTest : public EngineFixture {
 protected:
  // A 400-unit viewport over `entries` entries of 100 units each.
  void build(int entries, float step = 0) {
    engine.setScreenSize(platform::kReferenceCanvas);
    loadNow("List", [&](platform::Scene& s) {
      platform::SceneObject& canvas = s.create("Canvas");
      canvas.add<platform::Canvas>();
      platform::SceneObject& viewObject = canvas.createChild("View");
      viewObject.add<platform::UiRect>().place({0.5f, 0.5f}, {0, 0}, {400, 100});
      platform::SceneObject& list = viewObject.createChild("List");
      auto& content = list.add<platform::UiRect>();
      // Anchored and pivoted at its left edge, the content starts flush with the view at offset 0
      // and moves left as the offset goes negative.
      content.place({0, 0.5f}, {0, 0}, {100.0f * static_cast<float>(entries), 100}, {0, 0.5f});
      // Entry i is centred at 100 * i + 50, so it covers 100 * i to 100 * i + 100 of the content.
      for (int i = 0; i < entries; ++i)
        list.createChild("Entry" + std::to_string(i))
            .add<platform::UiRect>()
            .place({0, 0.5f}, {100.0f * static_cast<float>(i) + 50, 0}, {100, 100}, {0.5f, 0.5f});
      bar = &canvas.createChild("Bar").add<platform::Scrollbar>();
      view = &viewObject.add<platform::ScrollView>();
      view->content = platform::Handle<platform::UiRect>(&content);
      view->bar = platform::Handle<platform::Scrollbar>(bar);
      view->step = step;
      entryCount = entries;
    });
    // One frame lets the view apply the bar and hide entries before a test looks.
    frame();
  }
  // Reads each entry's own active flag, which is what the view switches to show or hide it.
  std::vector<int> shown() const {
    std::vector<int> out;
    platform::SceneObject* list = view->object().find("List");
    for (int i = 0; i < entryCount; ++i)
      if (list->find("Entry" + std::to_string(i))->activeSelf()) out.push_back(i);
    return out;
  }
  float offset() const { return view->content.get()->anchoredPosition.x; }

  platform::Scrollbar* bar = nullptr;
  platform::ScrollView* view = nullptr;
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

}  // namespace
}  // namespace enginetest
