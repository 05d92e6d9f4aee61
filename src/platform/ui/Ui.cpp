/*
 * Works out where interface elements sit on the screen and turns pointer events into button clicks
 * and scroll bar values. A rect is found on demand by walking up the parents to the canvas, laying
 * each rect out in the one above and scaling its offsets from reference units to pixels. Canvas
 * scale, safe margins and the compact placement all depend on the screen's dpi, and without one
 * the layout falls back to plain scaling over the whole screen. Buttons and scroll bars then run
 * their handlers through one shared routine that tolerates handlers changing or destroying what
 * called them.
 */
#include "platform/ui/Ui.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"

namespace platform {

namespace {

// Clamps to 0 ... 1 with NaN as 0 (std::clamp would pass NaN through).
float unit(float v) {
  if (!(v > 0)) return 0;
  return v < 1 ? v : 1;
}

Rect wholeScreen(const Engine& engine) {
  return {Vec2(0), engine.screenSize()};
}

// A touch target: a button, a driving pad, a scroll bar.
bool takesPointers(const SceneObject& object) {
  for (const auto& c : object.components())
    if (auto* b = dynamic_cast<const Behaviour*>(c.get()); b && b->handlesPointer()) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- layout

bool Rect::contains(Vec2 p) const {
  // Half-open: the min edges belong to the rect and the max edges do not, so two rects side by
  // side never both claim a point on their shared edge, and a rect of zero size contains nothing.
  return p.x >= min.x && p.y >= min.y && p.x < min.x + size.x && p.y < min.y + size.y;
}

float canvasScale(Vec2 screen, float match) {
  // A zero-sized (minimised) window would give log2(0); one pixel is as small as it gets.
  const float w = std::max(screen.x, 1.0f);
  const float h = std::max(screen.y, 1.0f);
  // Blending the logarithms makes the mix geometric. A screen twice the reference width but
  // exactly its height gives 1 and 0, so a match of 0.5 yields 2^0.5, about 1.41, where a plain
  // average would give 1.5.
  const float byWidth = std::log2(w / kReferenceCanvas.x);
  const float byHeight = std::log2(h / kReferenceCanvas.y);
  return std::exp2(std::lerp(byWidth, byHeight, unit(match)));
}

float minTouchPixels(float dpi) {
  return kMinTouchMm / 25.4f * dpi;
}

// With a dpi the match value is ignored. The scale is the largest at which the whole reference
// canvas still fits, raised if needed until kTouchHeight units measure the minimum touch size on
// the glass.
float canvasScale(Vec2 screen, float match, float dpi) {
  if (!(dpi > 0)) return canvasScale(screen, match);
  const float holdsReference =
      std::min(std::max(screen.x, 1.0f) / kReferenceCanvas.x, std::max(screen.y, 1.0f) / kReferenceCanvas.y);
  return std::max(holdsReference, minTouchPixels(dpi) / kTouchHeight);
}

Rect safeArea(const Engine& engine) {
  const Rect screen = wholeScreen(engine);
  if (!(engine.screenDpi() > 0)) return screen;
  const Vec2 margin = screen.size * kSafeAreaShare;
  return {margin, screen.size - margin * 2.0f};
}

bool compactLayout(const Engine& engine) {
  const float dpi = engine.screenDpi();
  if (!(dpi > 0)) return false;
  // The canvas falls short of the reference only when the touch size won in canvasScale. If
  // fitting the reference needs 1.0 and touch needs 1.5, the tighter axis keeps two thirds of its
  // reference units, so the layout is compact.
  const Vec2 canvas = engine.screenSize() / canvasScale(engine.screenSize(), 0.5f, dpi);
  // A hair below the reference still counts as holding it (float rounding).
  return canvas.x < kReferenceCanvas.x - 0.5f || canvas.y < kReferenceCanvas.y - 0.5f;
}

float Canvas::scaleFactor() const {
  return canvasScale(engine().screenSize(), match, engine().screenDpi());
}

Vec2 Canvas::size() const {
  return engine().screenSize() / scaleFactor();
}

Rect Canvas::screenRect() const {
  return wholeScreen(engine());
}

UiRect& UiRect::place(Vec2 anchor, Vec2 position, Vec2 size) {
  return place(anchor, position, size, anchor);
}

UiRect& UiRect::place(Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivotPoint) {
  anchorMin = anchorMax = anchor;
  pivot = pivotPoint;
  anchoredPosition = position;
  sizeDelta = size;
  return *this;
}

UiRect& UiRect::stretch(float margin) {
  return stretch(Vec2(0), Vec2(1), Vec2(margin), Vec2(-margin));
}

UiRect& UiRect::stretch(Vec2 anchorsMin, Vec2 anchorsMax, Vec2 offsetMin, Vec2 offsetMax) {
  anchorMin = anchorsMin;
  anchorMax = anchorsMax;
  // The corners are anchor + offset: the size grows by the offsets' spread
  // and the pivot moves by the offset share on its side.
  sizeDelta = offsetMax - offsetMin;
  // Uses the pivot as it is now, so set the pivot before stretching; changing it afterwards shifts
  // the rect. With a margin of 10 and a centred pivot, sizeDelta is -20 and the position is 10 -
  // 10 = 0.
  anchoredPosition = offsetMin + sizeDelta * pivot;
  return *this;
}

UiRect& UiRect::placeCompact(Vec2 anchor, Vec2 position, Vec2 size) {
  // The compact pivot is always the centre, unlike place(), whose pivot defaults to the anchor.
  compact = Placement{anchor, anchor, Vec2(0.5f), position, size};
  return *this;
}

UiRect& UiRect::stretchCompact(Vec2 anchorsMin, Vec2 anchorsMax, Vec2 offsetMin, Vec2 offsetMax) {
  const Vec2 size = offsetMax - offsetMin;
  const Vec2 centre(0.5f);
  compact = Placement{anchorsMin, anchorsMax, centre, offsetMin + size * centre, size};
  return *this;
}

// The parent is in pixels already, so only the position and size delta are scaled. In a parent
// 1000 px wide, anchors 0 and 1 with a delta of -20 at scale 2 give a width of 960; a centred
// pivot at 500 then puts the left edge at 20.
Rect UiRect::layoutIn(const Rect& parent, float scale) const {
  const bool useCompact = compact && compactLayout(engine());
  const Vec2 aMin = useCompact ? compact->anchorMin : anchorMin;
  const Vec2 aMax = useCompact ? compact->anchorMax : anchorMax;
  const Vec2 piv = useCompact ? compact->pivot : pivot;
  const Vec2 position = useCompact ? compact->anchoredPosition : anchoredPosition;
  const Vec2 delta = useCompact ? compact->sizeDelta : sizeDelta;
  const Vec2 spanMin = parent.min + parent.size * aMin;
  const Vec2 spanMax = parent.min + parent.size * aMax;
  const Vec2 size = (spanMax - spanMin) + delta * scale;
  const Vec2 pivotAt = spanMin + (spanMax - spanMin) * piv + position * scale;
  return {pivotAt - size * piv, size};
}

Rect UiRect::screenRect() const {
  return uiScreenRect(object());
}

float uiScale(const SceneObject& object) {
  const Canvas* canvas = object.getInParent<Canvas>();
  return canvas ? canvas->scaleFactor() : canvasScale(object.engine().screenSize(), 0.5f);
}

Rect uiScreenRect(const SceneObject& object) {
  const Engine& engine = object.engine();
  if (object.get<Canvas>()) return wholeScreen(engine);
  const SceneObject* up = object.parent();
  // A canvas fills the screen whatever UiRect it carries, but its direct children are laid out in
  // the safe area. An object without a UiRect passes its parent's rect on unchanged.
  const Rect parent = !up ? wholeScreen(engine) : up->get<Canvas>() ? safeArea(engine) : uiScreenRect(*up);
  const UiRect* rect = object.get<UiRect>();
  if (!rect) return parent;
  Rect r = rect->layoutIn(parent, uiScale(object));
  if (!(engine.screenDpi() > 0)) return r;
  if (rect->bleed) {
    const Rect safe = safeArea(engine);
    const Vec2 screen = engine.screenSize();
    Vec2 lo = r.min, hi = r.max();
    // Each edge is tested alone: one lying on the safe area's border, within half a pixel, moves
    // out to the screen's edge, and the others stay put.
    for (int axis = 0; axis < 2; ++axis) {
      if (std::abs(lo[axis] - safe.min[axis]) < 0.5f) lo[axis] = 0;
      if (std::abs(hi[axis] - safe.max()[axis]) < 0.5f) hi[axis] = screen[axis];
    }
    r = {lo, hi - lo};
  }
  if (takesPointers(object)) {
    const float least = minTouchPixels(engine.screenDpi());
    // Grows about the vertical centre: 30 px where 50 are needed starts 10 px earlier and becomes
    // 50 tall. Children are laid out in the grown rect too, since they start from this result.
    if (r.size.y < least) {
      r.min.y -= (least - r.size.y) * 0.5f;
      r.size.y = least;
    }
  }
  return r;
}

// ---------------------------------------------------------------- elements

void Image::setFillAmount(float amount) {
  fillAmount_ = unit(amount);
}

Rect Image::filledRect() const {
  Rect r = uiScreenRect(object());
  switch (fillMethod) {
    case FillMethod::None:
      break;
    case FillMethod::Horizontal:
      r.size.x *= fillAmount_;
      break;
    case FillMethod::Vertical:
      r.size.y *= fillAmount_;
      break;
  }
  return r;
}

float Text::pixelFontSize() const {
  const bool compact = compactFontSize > 0 && compactLayout(engine());
  return (compact ? compactFontSize : fontSize) * uiScale(object());
}

float Text::pixelMinFontSize() const {
  return minFontSize * uiScale(object());
}

// ---------------------------------------------------------------- bindings

std::string HandlerBinding::label() const {
  // Button::boundTo compares against this exact text, so a handler Open with argument 3 is found
  // as "Open(3)" and not as "Open".
  return argument ? handler + "(" + std::to_string(*argument) + ")" : handler;
}

void callBindings(const std::vector<HandlerBinding>& bindings, const Behaviour& owner, bool withArgument) {
  // A handler may change the list (or end the owner): run a copy, and say
  // who the owner was before anything runs.
  const std::vector<HandlerBinding> calls = bindings;
  Log& log = owner.log();
  const std::string who = std::string(owner.className()) + " " + owner.object().path();
  for (const HandlerBinding& b : calls) {
    // Looked up just before its own call, because an earlier handler in the list may have
    // destroyed this target. The remaining bindings still run.
    Behaviour* target = b.target.get();
    if (!target) {
      log.error(who + ": the target of " + b.label() + " is gone");
      continue;
    }
    target->callHandler(b.handler, withArgument ? b.argument : std::nullopt);
  }
}

// ---------------------------------------------------------------- button

Button& Button::bind(Behaviour& target, std::string handler, std::optional<int> argument) {
  onClick.push_back({Handle<Behaviour>(&target), std::move(handler), argument});
  return *this;
}

bool Button::boundTo(std::string_view label) const {
  return std::any_of(onClick.begin(), onClick.end(), [&](const Binding& b) { return b.label() == label; });
}

glm::vec4 Button::currentColor() const {
  if (!interactable) return disabledColor;
  return isPressed() ? pressedColor : normalColor;
}

void Button::click() {
  if (!enabled() || !interactable) return;
  callBindings(onClick, *this, true);
}

// Moves the pointer from pressed to cancelled, so the click that may follow its release is
// swallowed. A pointer that is not pressing this button is left alone.
void Button::cancelPress(int pointerId) {
  auto held = std::find(pressedBy_.begin(), pressedBy_.end(), pointerId);
  if (held == pressedBy_.end()) return;
  pressedBy_.erase(held);
  cancelled_.push_back(pointerId);
}

void Button::onPointerDown(const PointerEvent& e) {
  // A cancelled press that lifts elsewhere gets no click to use up its mark. Clearing it here
  // keeps the mark from swallowing this new press's click.
  cancelled_.erase(std::remove(cancelled_.begin(), cancelled_.end(), e.pointerId), cancelled_.end());
  if (!interactable) return;
  if (std::find(pressedBy_.begin(), pressedBy_.end(), e.pointerId) == pressedBy_.end())
    pressedBy_.push_back(e.pointerId);
}

void Button::onPointerUp(const PointerEvent& e) {
  // The cancelled mark must survive this step, since the event system delivers the up before the
  // click that checks it.
  pressedBy_.erase(std::remove(pressedBy_.begin(), pressedBy_.end(), e.pointerId), pressedBy_.end());
}

void Button::onPointerClick(const PointerEvent& e) {
  auto cancelled = std::find(cancelled_.begin(), cancelled_.end(), e.pointerId);
  if (cancelled != cancelled_.end()) {
    cancelled_.erase(cancelled);
    return;
  }
  click();
}

// The event system sends no up to a disabled behaviour: let go of every press.
void Button::onDisable() {
  pressedBy_.clear();
  cancelled_.clear();
}

// Unlike EventSystem::visibleButtonsBoundTo, this makes no visibility check of its own.
std::vector<Button*> findButtonsBoundTo(const Engine& engine, std::string_view label) {
  std::vector<Button*> found;
  engine.forEachObject([&](SceneObject& o) {
    for (const auto& c : o.components())
      if (auto* b = dynamic_cast<Button*>(c.get()); b && b->boundTo(label)) found.push_back(b);
  });
  return found;
}

// ---------------------------------------------------------------- scroll bar

void Scrollbar::setValueWithoutNotify(float v) {
  value_ = unit(v);
  updateHandleRect();
}

void Scrollbar::setValue(float v) {
  const float next = unit(v);
  if (next == value_) return;
  setValueWithoutNotify(next);
  // A handler that sets the value again does not start another round.
  if (notifying_) return;
  notifying_ = true;
  // A handler may destroy this scroll bar, so the flag is reset through a handle and only if the
  // bar still exists.
  const Handle<Behaviour> self(this);
  callBindings(onValueChanged, *this, false);
  if (self) notifying_ = false;
}

void Scrollbar::setSize(float s) {
  size_ = unit(s);
  updateHandleRect();
}

Scrollbar& Scrollbar::bindValueChanged(Behaviour& target, std::string handler) {
  onValueChanged.push_back({Handle<Behaviour>(&target), std::move(handler), std::nullopt});
  return *this;
}

Rect Scrollbar::handleScreenRect() const {
  const Rect track = uiScreenRect(object());
  const int a = axis();
  const float handle = track.size[a] * size_;
  Rect r = track;
  // The handle travels over what it leaves free of the track: on a 200 px track with size 0.25 it
  // is 50 px long, and value 0.5 starts it 75 px in.
  r.min[a] = track.min[a] + (track.size[a] - handle) * value_;
  r.size[a] = handle;
  return r;
}

// The inverse of handleScreenRect. On that same 200 px track, a pointer 100 px in with no grip
// puts the handle's start at 75 of 150 px of travel, which is 0.5. A handle as long as the track
// has no travel, so the value stays.
float Scrollbar::valueAt(Vec2 screenPos) const {
  const Rect track = uiScreenRect(object());
  const int a = axis();
  const float handle = track.size[a] * size_;
  const float travel = track.size[a] - handle;
  if (!(travel > 0)) return value_;
  const float handleStart = screenPos[a] - grip_ - handle * 0.5f;
  return unit((handleStart - track.min[a]) / travel);
}

void Scrollbar::onPointerDown(const PointerEvent& e) {
  const Rect handle = handleScreenRect();
  const int a = axis();
  // Grabbing the handle off its centre keeps that offset through the drag, so it does not jump. A
  // press on the bare track has no offset and centres the handle on the pointer.
  grip_ = handle.contains(e.position) ? e.position[a] - handle.center()[a] : 0.0f;
  setValue(valueAt(e.position));
}

void Scrollbar::onPointerDrag(const PointerEvent& e) {
  setValue(valueAt(e.position));
}

void Scrollbar::updateHandleRect() {
  UiRect* h = handleRect.get();
  if (!h) return;
  const int a = axis();
  const int across = 1 - a;
  // Anchors are shares of the handle's parent, so the handle follows a resize without another
  // call. Value 0.5 with size 0.25 spans 0.375 to 0.625.
  const float start = value_ * (1 - size_);
  h->anchorMin[a] = start;
  h->anchorMax[a] = start + size_;
  h->anchorMin[across] = 0;
  h->anchorMax[across] = 1;
  h->sizeDelta = Vec2(0);
  h->anchoredPosition = Vec2(0);
}

// Returns the card, not the canvas root; the root is the card's parent. The shade is created first
// so that the card draws over it.
SceneObject& makeModalCard(Scene& scene, const std::string& name, int sortOrder, glm::vec4 shade, glm::vec4 card,
                           Vec2 size) {
  SceneObject& root = scene.create(name);
  root.add<Canvas>().sortOrder = sortOrder;
  SceneObject& cover = root.createChild("Shade");
  UiRect& coverRect = cover.add<UiRect>();
  coverRect.stretch();
  coverRect.bleed = true;
  cover.add<Image>().color = shade;
  SceneObject& panel = root.createChild("Card");
  panel.add<UiRect>().place({0.5f, 0.5f}, {0, 0}, size);
  Image& image = panel.add<Image>();
  image.color = card;
  image.sprite = "rounded shadow";
  return panel;
}

}  // namespace platform
