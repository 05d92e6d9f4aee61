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
class ScrollView : public Behaviour {
  OFFROAD_CLASS(ScrollView)

 public:
  Handle<UiRect> content;
  Handle<Scrollbar> bar;
  float step = 0;  // reference units; 0: the content follows the bar smoothly

  // Places the content by the bar's value and shows the entries in view.
  void apply();

  void onEnable() override { apply(); }
  void onUpdate() override { apply(); }
};

}  // namespace platform
