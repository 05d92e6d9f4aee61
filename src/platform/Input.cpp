/*
 * Turns posted device events into an input state that stays fixed for a whole frame. The post
 * functions drop unusable values and queue the rest in pending_; beginFrame clears last frame's
 * one-frame flags, replays the queue in posting order and then advances the two smoothed axes. The
 * queries only read that result, so a posted event shows up after the next beginFrame. releaseAll
 * goes through the same queue instead of touching the state directly.
 */
#include "platform/Input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace platform {

namespace {
// Indexed by the enum's value, so the order must match Key exactly. A name left out would still
// compile: the ones after it shift and the last entry becomes empty.
constexpr std::array<std::string_view, static_cast<std::size_t>(Key::Count)> kNames = {
    "None", "A",     "B",      "C",      "D",      "E",        "F",  "G",    "H",    "I",    "J", "K",
    "L",    "M",     "N",      "O",      "P",      "Q",        "R",  "S",    "T",    "U",    "V", "W",
    "X",    "Y",     "Z",      "0",      "1",      "2",        "3",  "4",    "5",    "6",    "7", "8",
    "9",    "Space", "Escape", "Return", "PageUp", "PageDown", "Up", "Down", "Left", "Right"};

constexpr std::array<std::string_view, static_cast<std::size_t>(PadButton::Count)> kPadButtonNames = {
    "a", "b", "x", "y", "start", "back", "dpleft", "dpright", "dpup", "dpdown"};
constexpr std::array<std::string_view, static_cast<std::size_t>(PadAxis::Count)> kPadAxisNames = {
    "leftx", "lefty", "lefttrigger", "righttrigger"};

// The casts to unsigned char matter, because std::tolower is undefined for negative char values.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Moves at most rate * dt per call. With a sensitivity of 3 and dt 0.1, an axis at 0.6 whose
// target turns to -1 restarts from 0 and ends the frame at -0.3.
float smoothAxis(float value, float target, float sensitivity, float gravity, float dt) {
  if (target == 0) return moveTowards(value, 0, gravity * dt);
  // Reversing direction snaps through 0 first, as a keyboard player expects.
  if (value * target < 0) value = 0;
  return moveTowards(value, target, sensitivity * dt);
}
}  // namespace

std::optional<Key> keyFromName(std::string_view name) {
  // Starts at 1 so that the text "None" gives nullopt, not a key.
  for (std::size_t i = 1; i < kNames.size(); ++i)
    if (iequals(kNames[i], name)) return static_cast<Key>(i);
  return std::nullopt;
}

std::optional<PadButton> padButtonFromName(std::string_view name) {
  for (std::size_t i = 0; i < kPadButtonNames.size(); ++i)
    if (iequals(kPadButtonNames[i], name)) return static_cast<PadButton>(i);
  return std::nullopt;
}

std::optional<PadAxis> padAxisFromName(std::string_view name) {
  for (std::size_t i = 0; i < kPadAxisNames.size(); ++i)
    if (iequals(kPadAxisNames[i], name)) return static_cast<PadAxis>(i);
  return std::nullopt;
}

std::string_view keyName(Key key) {
  const auto i = static_cast<std::size_t>(key);
  // Key::Count and values outside the enum read as "None"; a negative one becomes a huge index and
  // fails the same test.
  return i < kNames.size() ? kNames[i] : "None";
}

bool Input::anyKeyDown() const {
  return std::any_of(down_.begin(), down_.end(), [](bool b) { return b; });
}

float Input::axisRaw(std::string_view name) const {
  if (name == "Horizontal") {
    const bool left = key(Key::A) || key(Key::Left), right = key(Key::D) || key(Key::Right);
    // Opposite directions held together cancel to 0, just like neither held.
    return left == right ? 0.0f : (right ? 1.0f : -1.0f);
  }
  if (name == "Vertical") {
    const bool down = key(Key::S) || key(Key::Down), up = key(Key::W) || key(Key::Up);
    return down == up ? 0.0f : (up ? 1.0f : -1.0f);
  }
  // The remaining names have no smoothing to bypass, so both functions agree on them.
  return axis(name);
}

float Input::axis(std::string_view name) const {
  if (name == "Horizontal") return horizontal_;
  if (name == "Vertical") return vertical_;
  // Already a per-frame distance, so it is not scaled by dt: 20 pixels at a sensitivity of 0.1
  // read as 2.
  if (name == "Mouse X") return mouseDelta_.x * mouseSensitivity;
  if (name == "Mouse Y") return mouseDelta_.y * mouseSensitivity;
  if (name == "Mouse ScrollWheel") return wheel_;
  return 0;
}

void Input::postKey(Key k, bool down) {
  // beginFrame uses the code as an array index unchecked, and Count would be one past the end.
  if (k == Key::None || k == Key::Count) return;
  pending_.push_back({Event::KeyEv, static_cast<int>(k), down, {}, 0});
}
void Input::postMouseMove(Vec2 p) {
  pending_.push_back({Event::MouseMove, 0, false, p, 0});
}
void Input::postMouseButton(int b, bool down) {
  if (b >= 0 && b < 3) pending_.push_back({Event::MouseButton, b, down, {}, 0});
}
void Input::postWheel(float amount) {
  pending_.push_back({Event::Wheel, 0, false, {}, amount});
}
void Input::postTouch(int id, Vec2 p, bool down) {
  pending_.push_back({down ? Event::TouchDown : Event::TouchUp, id, down, p, 0});
}
void Input::postTouchMove(int id, Vec2 p) {
  pending_.push_back({Event::TouchMove, id, false, p, 0});
}

void Input::postTilt(float degrees) {
  if (std::isfinite(degrees)) pending_.push_back({Event::Tilt, 0, true, {}, degrees});
}
void Input::postPadConnected(bool connected) {
  pending_.push_back({Event::PadConnect, 0, connected, {}, 0});
}
void Input::postPadButton(PadButton b, bool down) {
  if (b != PadButton::Count) pending_.push_back({Event::PadBtn, static_cast<int>(b), down, {}, 0});
}
void Input::postPadAxis(PadAxis a, float value) {
  // Tested before the clamp, since a NaN fails both of its comparisons and would come out
  // unchanged.
  if (a == PadAxis::Count || !std::isfinite(value)) return;
  const bool trigger = a == PadAxis::LeftTrigger || a == PadAxis::RightTrigger;
  value = std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
  pending_.push_back({Event::PadAx, static_cast<int>(a), false, {}, value});
}

// Posts releases rather than clearing the arrays, so the next beginFrame still reports keyUp,
// mouseButtonUp and Ended touches to code that waits for them.
void Input::releaseAll() {
  // What is down once the events still waiting are applied: a press posted
  // just before the focus went must not stay held either.
  std::array<bool, kKeys> keys = held_;
  std::array<bool, 3> buttons = mouseHeld_;
  std::vector<std::pair<int, Vec2>> fingers;
  for (const auto& t : touches_)
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) fingers.emplace_back(t.fingerId, t.position);
  auto finger = [&](int id) {
    return std::find_if(fingers.begin(), fingers.end(), [id](const auto& f) { return f.first == id; });
  };
  // Replays the queue on local copies only; pending_ itself stays, and the releases are appended
  // behind it.
  for (const Event& e : pending_) {
    switch (e.kind) {
      case Event::KeyEv:
        keys[static_cast<std::size_t>(e.code)] = e.down;
        break;
      case Event::MouseButton:
        buttons[static_cast<std::size_t>(e.code)] = e.down;
        break;
      case Event::TouchDown:
        if (finger(e.code) == fingers.end()) fingers.emplace_back(e.code, e.pos);
        break;
      case Event::TouchMove:
        if (auto f = finger(e.code); f != fingers.end()) f->second = e.pos;
        break;
      case Event::TouchUp:
        if (auto f = finger(e.code); f != fingers.end()) fingers.erase(f);
        break;
      default:
        break;
    }
  }
  for (std::size_t i = 1; i < kKeys; ++i)
    if (keys[i]) postKey(static_cast<Key>(i), false);
  for (int b = 0; b < 3; ++b)
    if (buttons[static_cast<std::size_t>(b)]) postMouseButton(b, false);
  for (const auto& [id, pos] : fingers) postTouch(id, pos, false);
  // A controller's buttons and sticks go idle too; it stays connected.
  for (std::size_t b = 0; b < kPadButtons; ++b) postPadButton(static_cast<PadButton>(b), false);
  // Posted without checking the current value: 0 is the rest position of sticks and triggers
  // alike.
  for (std::size_t a = 0; a < kPadAxes; ++a) postPadAxis(static_cast<PadAxis>(a), 0);
}

void Input::beginFrame(float dt) {
  down_.fill(false);
  up_.fill(false);
  mouseDown_.fill(false);
  mouseUp_.fill(false);
  mouseDelta_ = Vec2(0);
  wheel_ = 0;
  padDown_.fill(false);
  // Fingers lifted last frame are gone; the rest start out stationary.
  touches_.erase(
      std::remove_if(touches_.begin(), touches_.end(),
                     [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }),
      touches_.end());
  // A touch therefore reads Began for a single frame, even if no further event arrives for it.
  for (auto& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = Vec2(0);
  }
  // The pointer leads into touches_ and is good only until the next push_back there.
  auto findTouch = [this](int id) -> Touch* {
    for (auto& t : touches_)
      if (t.fingerId == id) return &t;
    return nullptr;
  };

  // A finger lifted and put down again within one frame: the old touch ends in
  // this frame and the new one (with that finger's later events) waits for the
  // next, instead of the new press being lost. (A finger put down and lifted
  // within one frame shows as one Ended touch: the UI reads that as a tap.)
  std::vector<Event> carried;
  std::vector<int> waitingFingers;
  for (const Event& e : pending_) {
    const bool touchEvent = e.kind == Event::TouchDown || e.kind == Event::TouchUp || e.kind == Event::TouchMove;
    // Once a finger waits, all its later events must wait too, in order. For up, down, move on one
    // finger, the up ends the touch now; the down and move start the new touch next frame.
    if (touchEvent && std::find(waitingFingers.begin(), waitingFingers.end(), e.code) != waitingFingers.end()) {
      carried.push_back(e);
      continue;
    }
    switch (e.kind) {
      case Event::KeyEv: {
        const auto i = static_cast<std::size_t>(e.code);
        // Flags only a change of state, so repeated downs for a held key do not count as new
        // presses.
        if (e.down && !held_[i]) down_[i] = true;
        if (!e.down && held_[i]) up_[i] = true;
        held_[i] = e.down;
        break;
      }
      case Event::MouseMove:
        // The first position has nothing to be measured from; without this check the pointer would
        // seem to jump there from 0,0.
        if (mouseSeen_) mouseDelta_ += e.pos - mouse_;
        mouse_ = e.pos;
        mouseSeen_ = true;
        break;
      case Event::MouseButton:
        if (e.down && !mouseHeld_[e.code]) mouseDown_[e.code] = true;
        if (!e.down && mouseHeld_[e.code]) mouseUp_[e.code] = true;
        mouseHeld_[e.code] = e.down;
        break;
      case Event::Wheel:
        wheel_ += e.amount;
        break;
      case Event::TouchDown:
        if (Touch* t = findTouch(e.code)) {
          if (t->phase == TouchPhase::Ended) {  // put down again: a new touch, next frame
            waitingFingers.push_back(e.code);
            carried.push_back(e);
            break;
          }
          // A second down for a finger that is still touching counts as movement, not as another
          // touch.
          t->deltaPosition += e.pos - t->position;
          t->position = e.pos;
        } else {
          touches_.push_back({e.code, e.pos, Vec2(0), TouchPhase::Began});
        }
        break;
      case Event::TouchMove:
        if (Touch* t = findTouch(e.code)) {
          t->deltaPosition += e.pos - t->position;
          t->position = e.pos;
          // Began is kept even when the finger moves in its first frame, or the start of the touch
          // would go unseen.
          if (t->phase == TouchPhase::Stationary) t->phase = TouchPhase::Moved;
        }
        break;
      case Event::TouchUp:
        if (Touch* t = findTouch(e.code)) {
          t->deltaPosition += e.pos - t->position;
          t->position = e.pos;
          // Overwrites Began as well, which is how a quick tap comes to show as Ended alone.
          t->phase = TouchPhase::Ended;
        }
        break;
      case Event::Tilt:
        hasTilt_ = true;
        tilt_ = e.amount;
        break;
      case Event::PadConnect:
        padConnected_ = e.down;
        // Otherwise a button held when the controller went away would read as held again on
        // reconnecting.
        if (!e.down) {
          padHeld_.fill(false);
          padAxes_.fill(0);
        }
        break;
      case Event::PadBtn: {
        const auto i = static_cast<std::size_t>(e.code);
        if (e.down && !padHeld_[i]) padDown_[i] = true;
        padHeld_[i] = e.down;
        break;
      }
      case Event::PadAx:
        padAxes_[static_cast<std::size_t>(e.code)] = e.amount;
        break;
    }
  }
  // Whatever was carried over is now at the front of the queue, ahead of anything posted later.
  pending_ = std::move(carried);

  // Runs after the events, so a key pressed this frame already moves its axis: by 0.06 at dt 0.02
  // and a sensitivity of 3.
  horizontal_ = smoothAxis(horizontal_, axisRaw("Horizontal"), axisSensitivity, axisGravity, dt);
  vertical_ = smoothAxis(vertical_, axisRaw("Vertical"), axisSensitivity, axisGravity, dt);
}

}  // namespace platform
