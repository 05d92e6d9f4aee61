/*
 * Sizes the scroll bar's handle to the share of the list's width in view, at most 1.
 */
#include "screens/ScrollHandleFit.h"

#include <algorithm>
#include <cmath>

#include "platform/SceneObject.h"

OFFROAD_HANDLERS(ScrollHandleFit, )

void ScrollHandleFit::fit() {
  platform::UiRect* content = list.get();
  platform::Scrollbar* handleBar = bar.get();
  if (!content || !handleBar) return;
  const float listWidth = platform::uiScreenRect(content->object()).size.x;
  // The negated test also turns away a NaN width, which "<= 0" would let through.
  if (!(listWidth > 0)) return;
  const float share = std::min(1.0f, platform::uiScreenRect(object()).size.x / listWidth);
  if (std::abs(share - handleBar->size()) > 1e-4f) handleBar->setSize(share);
}
