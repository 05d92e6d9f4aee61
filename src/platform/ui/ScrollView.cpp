#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/SceneObject.h"

namespace platform {

namespace {

// Lets go of every button in the subtree that this pointer holds.
void cancelPresses(SceneObject& object, int pointerId) {
  for (const auto& c : object.components())
    if (auto* button = dynamic_cast<Button*>(c.get())) button->cancelPress(pointerId);
  for (const auto& child : object.children()) cancelPresses(*child, pointerId);
}

const SceneObject* rootOf(const SceneObject& object) {
  const SceneObject* root = &object;
  while (root->parent()) root = root->parent();
  return root;
}

}  // namespace

void ScrollView::onEnable() {
  swipe_ = {};
  apply();
}

void ScrollView::onUpdate() {
  followPointers();
  followWheel();
  apply();
}

float ScrollView::overflow() const {
  const UiRect* list = content.get();
  const float scale = uiScale(object());
  if (!list || scale <= 0) return 0;
  const bool compact = list->compact && compactLayout(engine());
  const float width = compact ? list->compact->sizeDelta.x : list->sizeDelta.x;
  return std::max(0.0f, width - uiScreenRect(object()).size.x / scale);
}

void ScrollView::followPointers() {
  const Input& in = input();
  if (swipe_.held && swipe_.pointerId == -1) {
    if (in.mouseButton(0))
      drag(in.mousePosition());
    else
      swipe_ = {};
  } else if (swipe_.held) {
    bool present = false;
    for (const Touch& t : in.touches()) {
      if (t.fingerId != swipe_.pointerId) continue;
      present = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
      if (present) drag(t.position);
    }
    if (!present) swipe_ = {};
  }
  if (swipe_.held) return;
  if (in.mouseButtonDown(0) && in.mouseButton(0)) {
    begin(-1, in.mousePosition());
    return;
  }
  for (const Touch& t : in.touches())
    if (t.phase == TouchPhase::Began) {
      begin(t.fingerId, t.position);
      if (swipe_.held) return;
    }
}

void ScrollView::begin(int pointerId, Vec2 position) {
  if (!uiScreenRect(object()).contains(position)) return;
  // A press on something drawn over the list from another canvas (a page
  // opened above it, its shade) belongs to that, not to the list.
  if (const EventSystem* events = engine().service<EventSystem>())
    if (const SceneObject* hit = events->hitTest(position); hit && rootOf(*hit) != rootOf(object())) return;
  swipe_ = {true, pointerId, position, bar.get() ? bar.get()->value() : 0, false};
}

void ScrollView::drag(Vec2 position) {
  const float scale = uiScale(object());
  if (scale <= 0) return;
  const float moved = (position.x - swipe_.pressPosition.x) / scale;
  if (!swipe_.swiping) {
    if (std::abs(moved) <= kSwipeThreshold) return;
    swipe_.swiping = true;
    // The press is a swipe, not a tap on what lies under it.
    if (UiRect* list = content.get()) cancelPresses(list->object(), swipe_.pointerId);
  }
  const float room = overflow();
  if (Scrollbar* b = bar.get(); b && room > 0) b->setValue(swipe_.valueAtPress - moved / room);
}

void ScrollView::followWheel() {
  const float notches = input().axis("Mouse ScrollWheel") / Input::kWheelPerNotch;
  const float room = overflow();
  Scrollbar* b = bar.get();
  if (notches == 0 || room <= 0 || !b) return;
  const float perNotch = step > 0 ? step : kWheelStep;
  b->setValue(b->value() - notches * perNotch / room);
  // A swipe under way goes on from where the wheel left the list.
  if (swipe_.held) swipe_.valueAtPress -= notches * perNotch / room;
}

void ScrollView::apply() {
  UiRect* list = content.get();
  if (!list) return;
  const Rect view = uiScreenRect(object());
  const float room = overflow();
  const float value = bar.get() ? bar.get()->value() : 0;
  float offset = value * room;
  if (step > 0) offset = std::min(std::round(offset / step) * step, room);
  // The placement in use (the compact one on a compact layout) is the one moved.
  if (list->compact && compactLayout(engine())) {
    list->compact->anchorMin = list->compact->anchorMax = {0, 0.5f};
    list->compact->pivot = {0, 0.5f};
    list->compact->anchoredPosition.x = -offset;
  } else {
    list->anchorMin = list->anchorMax = {0, 0.5f};
    list->pivot = {0, 0.5f};
    list->anchoredPosition.x = -offset;
  }

  // A pixel of slack, so an entry flush with an edge still counts as inside.
  const float slack = 1;
  for (const auto& entry : list->object().children()) {
    const Rect r = uiScreenRect(*entry);
    const bool inside = r.min.x >= view.min.x - slack && r.max().x <= view.max().x + slack;
    if (entry->activeSelf() != inside) entry->setActive(inside);
  }
}

}  // namespace platform
