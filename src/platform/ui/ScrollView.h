#pragma once

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/ui/Ui.h"

namespace platform {

// A horizontal scrolling list: its own object's rect is the viewport, and a
// content rect (a child, laid out from the viewport's left edge) slides by a
// scroll bar's value: 0 shows the content's left end, 1 its right end. The UI
// draws no masks, so the content's direct children (the list's entries) are
// shown only while they lie wholly inside the viewport; nothing spills out.
// With a step the content moves by whole steps (one entry's width), so the
// entries in view fill the viewport without gaps.
//
// A pointer (the mouse's left button or a finger) that goes down inside the
// viewport and moves more than kSwipeThreshold along the list swipes it: the
// content follows the pointer, and the buttons under the press do not click
// when it lifts. A smaller movement stays a tap. A press that hits something of
// another canvas drawn over the list (a page opened above it) is not a swipe.
// On a compact layout the content's compact placement (when it has one) is
// the one that slides. Each wheel notch moves the
// content by one step (kWheelStep units without a step), forwards to the start.
class ScrollView : public Behaviour {
  OFFROAD_CLASS(ScrollView)

 public:
  Handle<UiRect> content;
  Handle<Scrollbar> bar;
  float step = 0;  // reference units; 0: the content follows the bar smoothly

  static constexpr float kSwipeThreshold = 12;  // reference units
  static constexpr float kWheelStep = 100;      // reference units per notch without a step

  // Places the content by the bar's value and shows the entries in view.
  void apply();

  void onEnable() override;
  void onDisable() override { swipe_ = {}; }
  void onUpdate() override;

 private:
  struct Swipe {
    bool held = false;
    int pointerId = -1;  // -1 the mouse, else a finger id
    Vec2 pressPosition{0};
    float valueAtPress = 0;
    bool swiping = false;
  };

  // Reference units the content can move: its width beyond the viewport's.
  float overflow() const;
  void followPointers();
  void begin(int pointerId, Vec2 position);
  void drag(Vec2 position);
  void followWheel();

  Swipe swipe_;
};

}  // namespace platform
