/*
 * Moves the list first and then tests its entries against the viewport; the order matters because
 * the entries' rects follow from the position just set.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/SceneObject.h"

namespace platform {

void ScrollView::apply() {
  UiRect* list = content.get();
  if (!list) return;
  const Rect view = uiScreenRect(object());
  const float scale = uiScale(object());
  const float overflow = scale > 0 ? std::max(0.0f, list->sizeDelta.x - view.size.x / scale) : 0;
  const float value = bar.get() ? bar.get()->value() : 0;
  list->anchorMin = list->anchorMax = {0, 0.5f};
  list->pivot = {0, 0.5f};
  float offset = value * overflow;
  // Rounding can overshoot the end, hence the cap: with overflow 250, step 100 and value 1,
  // round(2.5) gives 3 steps, 300, cut to 250.
  if (step > 0) offset = std::min(std::round(offset / step) * step, overflow);
  list->anchoredPosition.x = -offset;

  // A pixel of slack, so an entry flush with an edge still counts as inside.
  const float slack = 1;
  for (const auto& entry : list->object().children()) {
    const Rect r = uiScreenRect(*entry);
    const bool inside = r.min.x >= view.min.x - slack && r.max().x <= view.max().x + slack;
    if (entry->activeSelf() != inside) entry->setActive(inside);
  }
}

}  // namespace platform
