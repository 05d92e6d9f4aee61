#pragma once

#include <compare>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/Events.h"
#include "platform/Handle.h"
#include "platform/Math.h"

// The headless UI model: rectangles laid out on a reference canvas, the
// drawable elements (images, texts), buttons and scroll bars, and the event
// system that turns mouse and touch input into pointer events. Nothing here
// draws; a window backend draws from drawOrder() and the public fields.

namespace platform {

class Button;

// A rectangle in screen pixels, origin bottom-left, y up.
struct Rect {
  Vec2 min{0};
  Vec2 size{0};

  Vec2 max() const { return min + size; }
  Vec2 center() const { return min + size * 0.5f; }
  // Half-open (min inclusive, max exclusive), so a point on the edge shared
  // by two neighbouring rects is in one of them only. Empty rects hold nothing.
  bool contains(Vec2 p) const;
  bool operator==(const Rect&) const = default;
};

// UI content is laid out on a 1280 x 720 canvas and scaled to the screen.
inline constexpr Vec2 kReferenceCanvas{1280, 720};

// Pixels per reference unit for a screen: a blend, in log space, between
// matching the reference width (match 0) and the reference height (match 1).
float canvasScale(Vec2 screen, float match);

// A touch screen (one whose density is known) keeps its touch targets at
// least kMinTouchMm tall and its content inside a safe area, kSafeAreaShare of
// the screen in from each edge (rounded corners, notches, the grip of a hand).
inline constexpr float kMinTouchMm = 9;
inline constexpr float kSafeAreaShare = 0.03f;
// The reference height of the smallest touch target a layout uses: on a
// touch screen a reference unit is never less than kMinTouchMm / kTouchHeight.
inline constexpr float kTouchHeight = 64;

// kMinTouchMm in pixels at `dpi` dots per inch.
float minTouchPixels(float dpi);
// Pixels per reference unit on a screen of `dpi` (0: unknown, the desktop's
// blend by `match`). With a density the canvas holds at least the reference
// canvas in both directions, and is scaled up further when kTouchHeight
// reference units would be less than kMinTouchMm; `match` does not apply.
float canvasScale(Vec2 screen, float match, float dpi);
// The screen less its safe area's margins; the whole screen when the density
// is unknown. A canvas's direct children lay out in it.
Rect safeArea(const Engine& engine);
// The screen is a touch screen too small, at the minimum touch size, for the
// reference canvas: rects with a compact placement use it.
bool compactLayout(const Engine& engine);

// The root of a UI tree. Disabling it hides the whole tree, for drawing and
// for hits. A canvas always covers the whole screen.
class Canvas : public Behaviour {
  OFFROAD_CLASS(Canvas)

 public:
  int sortOrder = 0;   // a higher one draws on top and is hit first
  float match = 0.5f;  // 0 matches the width, 1 the height (clamped to 0 ... 1)

  // Pixels per reference unit on the current screen.
  float scaleFactor() const;
  // The canvas in reference units (the screen divided by the scale).
  Vec2 size() const;
  // The whole screen.
  Rect screenRect() const;
};

// A rectangle laid out relative to its parent rect (the nearest ancestor
// UiRect, or the canvas): the anchors pick a span of the parent (0 ... 1),
// sizeDelta adds to that span and anchoredPosition moves the pivot off the
// anchor point, both in reference units. With anchorMin == anchorMax the rect
// is sizeDelta big, its pivot at the anchor point plus anchoredPosition.
class UiRect : public Behaviour {
  OFFROAD_CLASS(UiRect)

 public:
  Vec2 anchorMin{0.5f};
  Vec2 anchorMax{0.5f};
  Vec2 pivot{0.5f};
  Vec2 anchoredPosition{0};
  Vec2 sizeDelta{100};

  // A fixed-size rect at one anchor point; the pivot is the anchor itself,
  // so place({0, 1}, {20, -20}, size) puts the top-left corner 20 units in
  // from the top-left corner of the parent.
  UiRect& place(Vec2 anchor, Vec2 position, Vec2 size);
  UiRect& place(Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivotPoint);
  // Fills the parent, inset by `margin` reference units on every side.
  UiRect& stretch(float margin = 0);
  // Spans anchorsMin ... anchorsMax of the parent; offsetMin moves the
  // bottom-left corner and offsetMax the top-right one (reference units).
  UiRect& stretch(Vec2 anchorsMin, Vec2 anchorsMax, Vec2 offsetMin = Vec2(0), Vec2 offsetMax = Vec2(0));

  // Where the rect goes on a compact layout (compactLayout()): the same
  // fields, set by placeCompact(); without one the rect keeps its placement.
  struct Placement {
    Vec2 anchorMin{0.5f};
    Vec2 anchorMax{0.5f};
    Vec2 pivot{0.5f};
    Vec2 anchoredPosition{0};
    Vec2 sizeDelta{100};
  };
  std::optional<Placement> compact;
  // An edge of the rect that lies on the safe area's border goes out to the
  // screen's (backgrounds and shades cover the whole screen).
  bool bleed = false;
  // A compact layout has no room for this rect: it and what is on it are not
  // drawn and take no hits.
  bool leftOutWhenCompact = false;

  // The compact placement: a fixed-size rect whose centre sits at the anchor
  // point plus `position`, as place(anchor, position, size, {0.5, 0.5}).
  UiRect& placeCompact(Vec2 anchor, Vec2 position, Vec2 size);
  // The compact placement spanning anchorsMin ... anchorsMax of the parent, as stretch().
  UiRect& stretchCompact(Vec2 anchorsMin, Vec2 anchorsMax, Vec2 offsetMin = Vec2(0), Vec2 offsetMax = Vec2(0));

  // This rect in screen pixels.
  Rect screenRect() const;
  // This rect inside a parent rect (pixels) at `scale` pixels per reference unit.
  Rect layoutIn(const Rect& parent, float scale) const;
};

// The screen rect of any UI object: its UiRect's, the whole screen for a
// canvas, and for an object without a UiRect its parent's rect. On a touch
// screen the rect of a touch target (an object with a behaviour that takes
// pointers: a button, a pad, a scroll bar) is at least kMinTouchMm tall,
// grown about its centre.
Rect uiScreenRect(const SceneObject& object);
// Pixels per reference unit for an object: its canvas's scale (match 0.5
// when it is on no canvas).
float uiScale(const SceneObject& object);

// A filled, tinted rectangle (optionally a named sprite or shape).
class Image : public Behaviour {
  OFFROAD_CLASS(Image)

 public:
  enum class FillMethod { None, Horizontal, Vertical };

  glm::vec4 color{1};  // RGBA 0 ... 1; alpha 0 still takes hits (an invisible hit area)
  FillMethod fillMethod = FillMethod::None;
  bool raycastTarget = true;
  std::string sprite;  // a sprite or shape name for the renderer ("rounded"); empty: plain

  float fillAmount() const { return fillAmount_; }
  // Kept within 0 ... 1; NaN counts as 0.
  void setFillAmount(float amount);

  // The part of the object's rect that is drawn: all of it without a fill
  // method, else the left (horizontal) or bottom (vertical) fillAmount of it.
  Rect filledRect() const;

 private:
  float fillAmount_ = 1;
};

// Text inside its object's rect, in lines split at '\n'. How text that is
// wider or taller than the rect is drawn is the label's fit; the string
// itself is always kept whole (what text() returns is what was set).
class Text : public Behaviour {
  OFFROAD_CLASS(Text)

 public:
  enum class Alignment { Left, Center, Right };
  // Overflow: drawn as it is, spilling past the rect. Wrap: lines break at
  // spaces (inside a word only when the word alone is too wide); a block
  // still too tall shrinks towards minFontSize, then its last line ends in
  // an ellipsis. Shrink: the font shrinks until every line fits, at most to
  // minFontSize, below which the lines end in an ellipsis. Ellipsis: each
  // line too wide is cut and ends in "â¦" (and lines below the
  // rect are dropped).
  enum class Fit { Overflow, Wrap, Shrink, Ellipsis };

  float fontSize = 32;        // reference units
  float compactFontSize = 0;  // reference units on a compact layout; 0: fontSize
  float minFontSize = 12;     // reference units: the smallest Wrap and Shrink go
  glm::vec4 color{1};
  Alignment alignment = Alignment::Center;
  Fit fit = Fit::Overflow;
  bool raycastTarget = false;

  const std::string& text() const { return text_; }
  void setText(std::string value) { text_ = std::move(value); }
  // The font size in screen pixels on the current screen (the compact size
  // on a compact layout, when there is one).
  float pixelFontSize() const;
  // minFontSize in screen pixels.
  float pixelMinFontSize() const;

 private:
  std::string text_;
};

// A named handler of a target behaviour, with an optional argument, called
// by a button click or a scroll bar change.
struct HandlerBinding {
  Handle<Behaviour> target;
  std::string handler;
  std::optional<int> argument;

  // "HANDLER(ARG)", or "HANDLER" without an argument; the scenario runner
  // finds a button by this text.
  std::string label() const;
};

// Calls each binding in order (each with its argument when withArgument);
// a binding whose target is gone is skipped with an error line naming `owner`.
void callBindings(const std::vector<HandlerBinding>& bindings, const Behaviour& owner, bool withArgument);

// Something to press. A click calls the onClick bindings in order when the
// button is interactable; a button that is not interactable still takes the
// hit (it blocks what is under it) but does nothing.
class Button : public Behaviour {
  OFFROAD_CLASS(Button)

 public:
  using Binding = HandlerBinding;

  bool interactable = true;
  std::vector<Binding> onClick;
  // The renderer tints the button's image with currentColor().
  glm::vec4 normalColor{1};
  glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1};
  glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  // Appends a binding; returns the button for chaining.
  Button& bind(Behaviour& target, std::string handler, std::optional<int> argument = std::nullopt);
  // Whether one of the bindings has this label ("HANDLER(ARG)" / "HANDLER").
  bool boundTo(std::string_view label) const;

  // Held down by at least one pointer.
  bool isPressed() const { return !pressedBy_.empty(); }
  glm::vec4 currentColor() const;

  // Calls the bindings when enabled and interactable.
  void click();
  // The pointer's press turns into something else (a swipe of the list the
  // button is on): it lets go of the button, and its lift clicks nothing.
  void cancelPress(int pointerId);

  bool handlesPointer() const override { return true; }
  void onPointerDown(const PointerEvent& e) override;
  void onPointerUp(const PointerEvent& e) override;
  void onPointerClick(const PointerEvent& e) override;
  void onDisable() override;

 private:
  std::vector<int> pressedBy_;  // pointer ids holding the button
  std::vector<int> cancelled_;  // pointer ids whose press was cancelled
};

// Every button (of the current scene and the survivors, visible or not, in
// hierarchy order) with a binding of this label.
std::vector<Button*> findButtonsBoundTo(const Engine& engine, std::string_view label);

// Takes pointer movement while a pointer that went down on it is held. The
// event system looks for it on the behaviours that received the down.
class PointerDragReceiver {
 public:
  virtual ~PointerDragReceiver() = default;
  virtual void onPointerDrag(const PointerEvent& e) = 0;
};

// A scroll bar: a handle of `size` (a share of the track, 0 ... 1) that
// slides along the object's rect; value 0 puts it at the start (left or
// bottom), 1 at the end. A pointer sets the value by dragging: pressed on
// the handle it keeps its grip, pressed elsewhere on the track the handle
// centre jumps to the pointer.
class Scrollbar : public Behaviour, public PointerDragReceiver {
  OFFROAD_CLASS(Scrollbar)

 public:
  enum class Direction { LeftToRight, BottomToTop };

  Direction direction = Direction::LeftToRight;
  // Called, without an argument, each time the value changes.
  std::vector<HandlerBinding> onValueChanged;
  // Optional: a rect (normally a direct child) whose anchors the bar keeps
  // on the handle's place, so the renderer draws it like any image.
  Handle<UiRect> handleRect;

  float value() const { return value_; }
  // Kept within 0 ... 1 (NaN counts as 0); a change calls onValueChanged.
  void setValue(float v);
  void setValueWithoutNotify(float v);
  float size() const { return size_; }
  void setSize(float s);  // kept within 0 ... 1

  Scrollbar& bindValueChanged(Behaviour& target, std::string handler);

  // The handle in screen pixels.
  Rect handleScreenRect() const;
  // The value that puts the handle centre, shifted by the grip offset, at
  // this screen point; the current value when the handle fills the track.
  float valueAt(Vec2 screenPos) const;

  bool handlesPointer() const override { return true; }
  void onPointerDown(const PointerEvent& e) override;
  void onPointerDrag(const PointerEvent& e) override;
  void onEnable() override { updateHandleRect(); }

 private:
  int axis() const { return direction == Direction::LeftToRight ? 0 : 1; }
  void updateHandleRect();

  float value_ = 0;
  float size_ = 0.2f;
  float grip_ = 0;  // pointer offset from the handle centre, pixels along the bar
  bool notifying_ = false;
};

// A modal panel over everything: a root canvas of `sortOrder` in `scene`,
// a full-screen shade that takes every tap meant for what is beneath, and a
// centred rounded card of `size` ("Card"), which is returned.
SceneObject& makeModalCard(Scene& scene, const std::string& name, int sortOrder, glm::vec4 shade, glm::vec4 card,
                           Vec2 size);

// Turns the mouse (left button, pointer id -1) and every finger (pointer id
// = finger id) into UI pointer events, in the engine's input phase.
//
// A pointer going down hits the topmost visible element under it (highest
// canvas sortOrder first, then the later object in depth-first hierarchy
// order). The receiver is the nearest object, from that element up, with a
// behaviour that handles pointers; its enabled pointer-handling behaviours get
// onPointerDown. When the pointer goes up the same behaviours get onPointerUp,
// and onPointerClick if the pointer is still over the receiver's subtree.
// Movement while held goes to those of them that take drags. The up is
// dropped when the receiver was destroyed or deactivated meanwhile.
class EventSystem : public InputPhaseHandler {
 public:
  explicit EventSystem(Engine& engine);

  void process() override;

  // The topmost element with a raycast target under the point, or nullptr.
  SceneObject* hitTest(Vec2 screenPos) const;
  // The nearest object from `element` up with a pointer-handling behaviour.
  SceneObject* receiverFor(SceneObject* element) const;
  // Active in the hierarchy, on a canvas, every canvas it is on enabled, and
  // not on a rect that the compact layout leaves out.
  bool isVisible(const SceneObject& object) const;
  // Every visible object with an enabled Image or Text, back to front.
  std::vector<SceneObject*> drawOrder() const;
  // The visible buttons with a binding of this label, back to front.
  std::vector<Button*> visibleButtonsBoundTo(std::string_view label) const;

  // The receiver a pointer holds (-1 the mouse, else a finger id), or nullptr.
  SceneObject* heldReceiver(int pointerId) const;

 private:
  struct PointerKey {
    bool mouse = false;
    int id = -1;
    auto operator<=>(const PointerKey&) const = default;
  };
  struct Press {
    int pointerId = -1;
    Handle<SceneObject> receiver;               // empty when the press hit no receiver
    std::vector<Handle<Behaviour>> behaviours;  // those that received the down
    Vec2 pressPosition{0};
    Vec2 lastPosition{0};
  };
  enum class Hook { Down, Up, Click, Drag };

  void processMouse();
  void processTouches();
  void press(PointerKey key, int pointerId, Vec2 pos);
  // Lifts a held pointer: up, then click when allowed and still over the receiver.
  void release(PointerKey key, Vec2 pos, bool mayClick);
  void move(PointerKey key, Vec2 pos);
  // Sends one hook to the press's behaviours that can still take it; returns those.
  std::vector<Handle<Behaviour>> deliver(const Press& press, Hook hook, Vec2 pos) const;
  // The receiver can still take events: alive, active, not being destroyed.
  static bool reachable(const SceneObject* receiver);

  Engine& engine_;
  std::map<PointerKey, Press> held_;
};

}  // namespace platform
