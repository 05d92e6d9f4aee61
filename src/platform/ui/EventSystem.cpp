#include <algorithm>
#include <functional>

#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/SceneObject.h"
#include "platform/ui/Ui.h"

namespace platform {

namespace {

bool hasGraphic(const SceneObject& o) {
  for (const auto& c : o.components()) {
    if (auto* image = dynamic_cast<const Image*>(c.get()); image && image->enabled()) return true;
    if (auto* text = dynamic_cast<const Text*>(c.get()); text && text->enabled()) return true;
  }
  return false;
}

bool takesHits(const SceneObject& o) {
  for (const auto& c : o.components()) {
    if (auto* image = dynamic_cast<const Image*>(c.get()); image && image->enabled() && image->raycastTarget)
      return true;
    if (auto* text = dynamic_cast<const Text*>(c.get()); text && text->enabled() && text->raycastTarget) return true;
  }
  return false;
}

// The object or an ancestor is to be destroyed at the end of this frame.
bool goingAway(const SceneObject& o) {
  for (const SceneObject* p = &o; p; p = p->parent())
    if (p->destroyPending_) return true;
  return false;
}

bool within(const SceneObject* o, const SceneObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}

// A rect that a compact layout leaves out.
bool leftOut(const SceneObject& o) {
  const UiRect* rect = o.get<UiRect>();
  return rect && rect->leftOutWhenCompact && compactLayout(o.engine());
}

// A canvas's elements in hierarchy order; a canvas further down is a layer
// of its own and is left out here.
void collectElements(SceneObject& o, bool isLayerRoot, std::vector<SceneObject*>& out) {
  if (!isLayerRoot && (!o.activeSelf() || o.get<Canvas>() || leftOut(o))) return;
  if (hasGraphic(o)) out.push_back(&o);
  for (std::size_t i = 0; i < o.childCount(); ++i) collectElements(*o.child(i), false, out);
}

}  // namespace

EventSystem::EventSystem(Engine& engine) : engine_(engine) {}

// ---------------------------------------------------------------- queries

bool EventSystem::isVisible(const SceneObject& object) const {
  if (!object.activeInHierarchy()) return false;
  bool onCanvas = false;
  for (const SceneObject* p = &object; p; p = p->parent()) {
    if (leftOut(*p)) return false;
    for (const auto& c : p->components())
      if (auto* canvas = dynamic_cast<const Canvas*>(c.get())) {
        if (!canvas->enabled()) return false;
        onCanvas = true;
      }
  }
  return onCanvas;
}

std::vector<SceneObject*> EventSystem::drawOrder() const {
  struct Layer {
    int sortOrder;
    SceneObject* root;
  };
  std::vector<Layer> layers;
  engine_.forEachObject([&](SceneObject& o) {
    if (const Canvas* canvas = o.get<Canvas>(); canvas && isVisible(o)) layers.push_back({canvas->sortOrder, &o});
  });
  // Equal sort orders keep hierarchy order: the later canvas draws on top.
  std::stable_sort(layers.begin(), layers.end(),
                   [](const Layer& a, const Layer& b) { return a.sortOrder < b.sortOrder; });
  std::vector<SceneObject*> order;
  for (const Layer& layer : layers) collectElements(*layer.root, true, order);
  return order;
}

SceneObject* EventSystem::hitTest(Vec2 screenPos) const {
  const std::vector<SceneObject*> order = drawOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    SceneObject& o = **it;
    if (takesHits(o) && !goingAway(o) && uiScreenRect(o).contains(screenPos)) return &o;
  }
  return nullptr;
}

SceneObject* EventSystem::receiverFor(SceneObject* element) const {
  for (SceneObject* o = element; o; o = o->parent())
    for (const auto& c : o->components())
      if (auto* b = dynamic_cast<const Behaviour*>(c.get()); b && b->handlesPointer()) return o;
  return nullptr;
}

std::vector<Button*> EventSystem::visibleButtonsBoundTo(std::string_view label) const {
  std::vector<Button*> found;
  for (SceneObject* o : drawOrder())
    for (const auto& c : o->components())
      if (auto* b = dynamic_cast<Button*>(c.get()); b && b->boundTo(label)) found.push_back(b);
  return found;
}

SceneObject* EventSystem::heldReceiver(int pointerId) const {
  const PointerKey key = pointerId == -1 ? PointerKey{true, -1} : PointerKey{false, pointerId};
  auto it = held_.find(key);
  return it == held_.end() ? nullptr : it->second.receiver.get();
}

bool EventSystem::reachable(const SceneObject* receiver) {
  return receiver && receiver->activeInHierarchy() && !goingAway(*receiver);
}

// ---------------------------------------------------------------- the frame

void EventSystem::process() {
  processMouse();
  processTouches();
}

void EventSystem::processMouse() {
  const Input& in = engine_.input();
  const PointerKey key{true, -1};
  const Vec2 pos = in.mousePosition();
  if (held_.count(key)) move(key, pos);
  // Released and pressed again within one frame: the old press ends first.
  if (in.mouseButtonUp(0) && held_.count(key)) release(key, pos, true);
  if (in.mouseButtonDown(0)) {
    press(key, -1, pos);
    // Pressed and released within one frame: a whole click.
    if (!in.mouseButton(0)) release(key, pos, true);
  }
  // The button is up but a press is still held (input released behind our back).
  if (!in.mouseButton(0) && held_.count(key)) release(key, pos, false);
}

void EventSystem::processTouches() {
  // A copy: handlers may post input while this runs.
  const std::vector<Touch> touches = engine_.input().touches();
  for (const Touch& t : touches) {
    const PointerKey key{false, t.fingerId};
    const bool tracked = held_.count(key) > 0;
    switch (t.phase) {
      case TouchPhase::Began:
        press(key, t.fingerId, t.position);
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        if (tracked) move(key, t.position);
        break;
      case TouchPhase::Ended:
        // Down and up within one frame reach us as an ended touch we never
        // saw begin: a tap where it ended.
        if (tracked)
          move(key, t.position);
        else
          press(key, t.fingerId, t.position);
        release(key, t.position, true);
        break;
      case TouchPhase::Canceled:
        release(key, t.position, false);
        break;
    }
  }
  // Fingers that are gone without ending: lift them without a click.
  std::vector<std::pair<PointerKey, Vec2>> lost;
  for (const auto& [key, p] : held_) {
    if (key.mouse) continue;
    const int finger = key.id;  // a copy: some compilers refuse a lambda capturing a structured binding
    const bool present =
        std::any_of(touches.begin(), touches.end(), [finger](const Touch& t) { return t.fingerId == finger; });
    if (!present) lost.emplace_back(key, p.lastPosition);
  }
  for (const auto& [key, pos] : lost) release(key, pos, false);
}

void EventSystem::press(PointerKey key, int pointerId, Vec2 pos) {
  if (held_.count(key)) release(key, pos, false);
  Press p;
  p.pointerId = pointerId;
  p.pressPosition = p.lastPosition = pos;
  if (SceneObject* receiver = receiverFor(hitTest(pos))) {
    p.receiver = receiver;
    for (const auto& c : receiver->components())
      if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->handlesPointer()) p.behaviours.emplace_back(b);
    // Only the behaviours that took the down get the up and the click.
    p.behaviours = deliver(p, Hook::Down, pos);
  }
  held_[key] = std::move(p);
}

void EventSystem::release(PointerKey key, Vec2 pos, bool mayClick) {
  auto it = held_.find(key);
  if (it == held_.end()) return;
  const Press p = std::move(it->second);
  held_.erase(it);
  if (!reachable(p.receiver.get())) return;
  deliver(p, Hook::Up, pos);
  if (!mayClick || !reachable(p.receiver.get())) return;
  if (within(hitTest(pos), p.receiver.get())) deliver(p, Hook::Click, pos);
}

void EventSystem::move(PointerKey key, Vec2 pos) {
  auto it = held_.find(key);
  if (it == held_.end() || it->second.lastPosition == pos) return;
  it->second.lastPosition = pos;
  const Press p = it->second;
  if (reachable(p.receiver.get())) deliver(p, Hook::Drag, pos);
}

std::vector<Handle<Behaviour>> EventSystem::deliver(const Press& press, Hook hook, Vec2 pos) const {
  const PointerEvent e{press.pointerId, pos, press.pressPosition, press.receiver.get()};
  std::vector<Handle<Behaviour>> reached;
  for (const auto& h : press.behaviours) {
    // Each handler may deactivate or destroy what the next one would get.
    Behaviour* b = h.get();
    if (!b || !b->isActiveAndEnabled() || !reachable(press.receiver.get())) continue;
    reached.push_back(h);
    switch (hook) {
      case Hook::Down:
        engine_.guarded(*b, "onPointerDown", [&] { b->onPointerDown(e); });
        break;
      case Hook::Up:
        engine_.guarded(*b, "onPointerUp", [&] { b->onPointerUp(e); });
        break;
      case Hook::Click:
        engine_.guarded(*b, "onPointerClick", [&] { b->onPointerClick(e); });
        break;
      case Hook::Drag:
        if (auto* d = dynamic_cast<PointerDragReceiver*>(b))
          engine_.guarded(*b, "onPointerDrag", [&] { d->onPointerDrag(e); });
        break;
    }
  }
  return reached;
}

}  // namespace platform
