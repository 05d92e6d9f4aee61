/*
 * Builds small scenes through a shared fixture, posts mouse and touch input to the engine, runs
 * frames and checks what the UI did with it. Layout tests read rects straight from the scene,
 * while input tests compare recorded strings with the expected sequence. Probes record raw pointer
 * events, and a recorder logs the handlers that buttons and scroll bars call by name. Input takes
 * effect only when a frame runs, so the helpers post first and then step. Objects are reached
 * through raw pointers filled in while the scene is built, so they are valid only as long as that
 * scene.
 */
#include "platform/ui/Ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/UiFixture.h"

namespace uitest {

namespace {

using platform::Button;
using platform::Canvas;
using platform::Image;
using platform::Rect;
using platform::Scene;
using platform::SceneObject;
using platform::Scrollbar;
using platform::Text;
using platform::UiRect;
using platform::Vec2;

// Records the pointer events it gets as "down:ID", "up:ID", "click:ID", and
// can run something on each.
class Probe : public platform::Behaviour {
  OFFROAD_CLASS(Probe)

 public:
  // Makes the object carrying a Probe a receiver: a hit on a child with only an Image climbs to
  // the nearest such ancestor.
  bool handlesPointer() const override { return true; }
  void onPointerDown(const platform::PointerEvent& e) override { note("down", e, onDown); }
  void onPointerUp(const platform::PointerEvent& e) override { note("up", e, onUp); }
  void onPointerClick(const platform::PointerEvent& e) override { note("click", e, onClick); }

  std::vector<std::string> seen;
  std::function<void()> onDown, onUp, onClick;
  SceneObject* lastTarget = nullptr;
  // Starts off the screen, so a value that was never set cannot match a press point used in the
  // tests.
  Vec2 lastPressPosition{-1};

 private:
  // The callback runs last, so it finds the current event already in `seen`. Tests rely on this to
  // copy the list out before the object goes away.
  void note(const char* what, const platform::PointerEvent& e, const std::function<void()>& then) {
    seen.push_back(std::string(what) + ":" + std::to_string(e.pointerId));
    lastTarget = e.target;
    lastPressPosition = e.pressPosition;
    if (then) then();
  }
};

// Named handlers for button and scroll bar bindings.
class Recorder : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(Recorder)

 public:
  void ping() { calls.push_back("Ping"); }
  void pick(int n) { calls.push_back("Pick(" + std::to_string(n) + ")"); }
  std::vector<std::string> calls;
};

}  // namespace

// The strings are what bind() refers to, not the C++ method names. A binding to a name not listed
// here is accepted and only reported when the button is clicked.
OFFROAD_HANDLERS(Recorder, .add("Ping", &Recorder::ping).add("Pick", &Recorder::pick))

namespace {

using Seen = std::vector<std::string>;

// Adds input and scene helpers to the base fixture. Each input helper runs one frame, so tests
// that need several events within a single frame post to engine.input() themselves.
class UiTest : public testsupport::UiFixture {
 protected:
  // The scene name is fixed, which lets the reload case load the same scene again as "t".
  void build(const std::function<void(Scene&)>& fn) { loadNow("t", fn); }

  // The move is posted before the button, so the press or release happens at p and not at the
  // previous mouse position.
  void mouse(Vec2 p, bool down) {
    engine.input().postMouseMove(p);
    engine.input().postMouseButton(0, down);
    frame();
  }
  // Press and release fall in two separate frames, so the press must be remembered from one frame
  // to the next.
  void mouseClick(Vec2 p) {
    mouse(p, true);
    mouse(p, false);
  }
  void mouseMove(Vec2 p) {
    engine.input().postMouseMove(p);
    frame();
  }
  // A touch carries its own position, so no move is needed first. The finger number comes back as
  // the pointer ID in the recorded events, where the mouse shows up as -1.
  void touch(int finger, Vec2 p, bool down) {
    engine.input().postTouch(finger, p, down);
    frame();
  }
  void touchMove(int finger, Vec2 p) {
    engine.input().postTouchMove(finger, p);
    frame();
  }

  static SceneObject& canvas(Scene& s, const std::string& name, int sortOrder = 0) {
    SceneObject& o = s.create(name);
    o.add<Canvas>().sortOrder = sortOrder;
    return o;
  }
  // An image whose bottom-left corner sits at `min` (reference units).
  static SceneObject& box(SceneObject& parent, const std::string& name, Vec2 min, Vec2 size) {
    SceneObject& o = parent.createChild(name);
    // With the anchor at {0, 0} and no pivot given, the pivot sits on the same corner, which is
    // why the position is the bottom-left corner and not the centre.
    o.add<UiRect>().place({0, 0}, min, size);
    // The image is what makes the box a hit area; a UiRect alone takes no hits.
    o.add<Image>();
    return o;
  }
  // Comparing names instead of pointers makes a failed hit test readable and gives a null result a
  // printable form.
  static std::string nameOf(const SceneObject* o) { return o ? o->name() : std::string("(none)"); }
};

// Compares each component within a thousandth of a pixel, since scaled layouts give rounded
// floats. The trace puts the case name into any failure.
void expectRect(const Rect& got, const Rect& want, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_NEAR(got.min.x, want.min.x, 1e-3f);
  EXPECT_NEAR(got.min.y, want.min.y, 1e-3f);
  EXPECT_NEAR(got.size.x, want.size.x, 1e-3f);
  EXPECT_NEAR(got.size.y, want.size.y, 1e-3f);
}

// ---------------------------------------------------------------- layout

TEST_F(UiTest, LayoutOnTheReferenceScreen) {
  struct Case {
    const char* name;
    std::function<void(UiRect&)> parent;  // null: the rect sits right on the canvas
    std::function<void(UiRect&)> rect;
    Rect want;
  };
  // Wanted rects are in pixels on a 1280 x 720 screen with y going up, given as bottom-left corner
  // and size. For the first case the centre is {640, 360}, and half of 200 x 100 off that gives
  // {540, 310}.
  const std::vector<Case> cases = {
      {"centre anchor, centre pivot",
       nullptr,
       [](UiRect& r) {
         r.place({0.5f, 0.5f}, {0, 0}, {200, 100});
       },
       {{540, 310}, {200, 100}}},
      {"top-left anchor, pivot at the anchor",
       nullptr,
       [](UiRect& r) {
         // The pivot defaults to the anchor, here the top-left corner: x is 0 + 20, and the bottom
         // edge is 720 - 20 - 50 = 650.
         r.place({0, 1}, {20, -20}, {100, 50});
       },
       {{20, 650}, {100, 50}}},
      {"bottom-right anchor",
       nullptr,
       [](UiRect& r) {
         r.place({1, 0}, {-10, 10}, {100, 50});
       },
       {{1170, 10}, {100, 50}}},
      {"explicit pivot",
       nullptr,
       [](UiRect& r) {
         r.place({0.5f, 0.5f}, {0, 0}, {200, 100}, {0, 0});
       },
       {{640, 360}, {200, 100}}},
      {"anchored position moves the pivot",
       nullptr,
       [](UiRect& r) {
         r.place({0.5f, 0.5f}, {100, -50}, {200, 100});
       },
       {{640, 260}, {200, 100}}},
      {"pivot off-centre with stretched anchors and sizeDelta",
       nullptr,
       [](UiRect& r) {
         // With stretched anchors sizeDelta is added to the anchor span: 1280 - 100 = 1180 and 720
         // - 100 = 620. The pivot decides which side gives way, so {0, 0} keeps the bottom-left
         // corner fixed and takes it all from the right and top.
         r.anchorMin = {0, 0};
         r.anchorMax = {1, 1};
         r.pivot = {0, 0};
         r.sizeDelta = {-100, -100};
       },
       {{0, 0}, {1180, 620}}},
      {"stretch with a margin", nullptr, [](UiRect& r) { r.stretch(10); }, {{10, 10}, {1260, 700}}},
      {"bottom bar",
       nullptr,
       [](UiRect& r) {
         // Both anchors have y = 0, so the height comes from the offsets alone: 0 to 80.
         r.stretch({0, 0}, {1, 0}, {0, 0}, {0, 80});
       },
       {{0, 0}, {1280, 80}}},
      {"inner quarter, offsets",
       nullptr,
       [](UiRect& r) {
         // The anchors span 320 to 960 and 180 to 540. The first offset moves the lower corner to
         // {330, 200}, the second the upper corner to {930, 580}, which leaves 600 x 380.
         r.stretch({0.25f, 0.25f}, {0.75f, 0.75f}, {10, 20}, {-30, 40});
       },
       {{330, 200}, {600, 380}}},
      {"nested: stretched in a placed parent",
       [](UiRect& p) {
         p.place({0, 0}, {100, 100}, {400, 200});
       },
       [](UiRect& r) {
         // The parent covers x 100 to 500, so its right half starts at 300 and is 200 wide. The
         // anchors are fractions of the parent, not of the canvas.
         r.stretch({0.5f, 0}, {1, 1});
       },
       {{300, 100}, {200, 200}}},
      {"nested: corner of a placed parent",
       [](UiRect& p) {
         p.place({0, 0}, {100, 100}, {400, 200});
       },
       [](UiRect& r) {
         // The parent's upper corner is {500, 300}; 10 inwards and then 50 for the size gives
         // {440, 240}.
         r.place({1, 1}, {-10, -10}, {50, 50});
       },
       {{440, 240}, {50, 50}}},
  };
  std::vector<SceneObject*> rects, middles;
  build([&](Scene& s) {
    SceneObject& c = canvas(s, "Canvas");
    for (const Case& k : cases) {
      SceneObject* at = &c;
      if (k.parent) {
        at = &c.createChild("Parent");
        k.parent(at->add<UiRect>());
        // An object without a rect in between passes its parent's rect on.
        at = &at->createChild("Plain");
      }
      SceneObject& o = at->createChild(k.name);
      k.rect(o.add<UiRect>());
      // Pushed in case order, because the check below pairs rects[i] with cases[i].
      rects.push_back(&o);
    }
  });
  for (std::size_t i = 0; i < cases.size(); ++i)
    expectRect(rects[i]->get<UiRect>()->screenRect(), cases[i].want, cases[i].name);
}

TEST_F(UiTest, CanvasScalesToTheScreen) {
  struct Case {
    Vec2 screen;
    float match;
    float scale;
  };
  // The scale blends the width ratio and the height ratio as powers, not as an average. At
  // 2560x720 the ratios are 2 and 1, so match 0 gives 2, match 1 gives 1, and 0.5 gives the square
  // root of 2 where an average would give 1.5.
  const std::vector<Case> cases = {
      {{1280, 720}, 0.5f, 1.0f}, {{1920, 1080}, 0.5f, 1.5f}, {{2560, 720}, 0.5f, 1.41421356f},
      {{2560, 720}, 0.0f, 2.0f}, {{2560, 720}, 1.0f, 1.0f},  {{640, 360}, 0.5f, 0.5f},
  };
  Canvas* canvasC = nullptr;
  SceneObject *corner = nullptr, *inset = nullptr;
  Text* label = nullptr;
  build([&](Scene& s) {
    SceneObject& c = canvas(s, "Canvas");
    canvasC = c.get<Canvas>();
    corner = &c.createChild("Corner");
    corner->add<UiRect>().place({1, 1}, {-20, -20}, {200, 100});
    corner->add<Image>();
    label = &corner->add<Text>();
    label->fontSize = 30;
    inset = &c.createChild("Inset");
    inset->add<UiRect>().stretch(10);
  });
  for (const Case& k : cases) {
    const std::string what =
        std::to_string(int(k.screen.x)) + "x" + std::to_string(int(k.screen.y)) + " match " + std::to_string(k.match);
    SCOPED_TRACE(what);
    // No frame runs between these changes and the checks, so scale, rects and font size must
    // follow the screen and match values at once.
    engine.setScreenSize(k.screen);
    canvasC->match = k.match;
    const float s = k.scale;
    EXPECT_NEAR(canvasC->scaleFactor(), s, 1e-5f);
    EXPECT_NEAR(canvasC->size().x, k.screen.x / s, 1e-2f);
    EXPECT_NEAR(canvasC->size().y, k.screen.y / s, 1e-2f);
    // 220 and 120 are the 20 unit inset plus the size of 200 x 100. At 1920x1080 the scale is 1.5,
    // so the corner lies at {1590, 900} and measures 300 x 150.
    expectRect(corner->get<UiRect>()->screenRect(), {{k.screen.x - 220 * s, k.screen.y - 120 * s}, {200 * s, 100 * s}},
               "corner");
    expectRect(inset->get<UiRect>()->screenRect(), {{10 * s, 10 * s}, k.screen - Vec2(20 * s)}, "inset");
    EXPECT_NEAR(label->pixelFontSize(), 30 * s, 1e-4f);
    // Hits land where the scaled rect is.
    EXPECT_EQ(events.hitTest(corner->get<UiRect>()->screenRect().center()), corner);
  }
  // At 2560x720 the unscaled spot of the corner rect is empty.
  engine.setScreenSize({2560, 720});
  canvasC->match = 0.5f;
  // Scaled by 1.414, the rect ends about 28 px from the right and top edges, so a point 25 px in
  // misses it. Unscaled it would end at 20 px and be hit. Inset covers the point too, but has no
  // image.
  EXPECT_EQ(events.hitTest({2560 - 25, 720 - 25}), nullptr);
}

// A touch screen: the canvas holds the reference and keeps kTouchHeight
// units at least 9 mm; the canvas's children lay out in the safe area, a
// bleeding shade reaches the screen's edges, a touch target grows to 9 mm
// about its centre, and a compact placement and font size apply only when
// the reference canvas does not fit.
TEST_F(UiTest, ATouchScreenLaysOutInItsSafeAreaAtTheTouchSize) {
  struct Case {
    Vec2 screen;
    float dpi;
    float scale;   // pixels per reference unit
    bool compact;  // the reference canvas does not fit at the touch size
  };
  // Pixels in 9 mm at 400 dpi, about 141.7, divided by the units that must be at least that tall.
  const float touchAt400 = 9 / 25.4f * 400 / platform::kTouchHeight;
  // Where the touch size does not win, the scale is the smaller of the two screen ratios, so the
  // whole reference fits: 2048x1536 gives 1.6 and 2.13, hence 1.6, which leaves 1536 / 1.6 = 960
  // units of height.
  const std::vector<Case> cases = {
      {{1280, 720}, 0, 1.0f, false},          // no density: the desktop layout
      {{2048, 1536}, 264, 1.6f, false},       // holds 1280 x 960
      {{2340, 1080}, 400, touchAt400, true},  // the touch size wins
      {{3840, 2160}, 100, 3.0f, false},       // a big screen far away
      {{1600, 720}, 400, touchAt400, true},   // a small phone
  };
  SceneObject *corner = nullptr, *shade = nullptr, *button = nullptr, *card = nullptr;
  Text* caption = nullptr;
  build([&](Scene& s) {
    SceneObject& c = canvas(s, "Canvas");
    corner = &c.createChild("Corner");
    corner->add<UiRect>().place({1, 1}, {-20, -20}, {200, 100});
    corner->add<Image>();
    shade = &c.createChild("Shade");
    UiRect& shadeRect = shade->add<UiRect>();
    shadeRect.stretch();
    shadeRect.bleed = true;
    shade->add<Image>();
    card = &c.createChild("Card");
    card->add<UiRect>().place({0.5f, 0.5f}, {0, 0}, {600, 400});
    // The position still refers to the centre, so {150, 100}, half the compact size, puts the
    // card's lower corner exactly on the corner of the safe area.
    card->get<UiRect>()->placeCompact({0, 0}, {150, 100}, {300, 200});
    button = &card->createChild("Small");
    // Only 20 units high, so that on some of the screens it falls below the touch minimum and has
    // to grow.
    button->add<UiRect>().place({0.5f, 0.5f}, {0, 0}, {100, 20});
    button->add<Image>();
    button->add<Button>();
    caption = &card->add<Text>();
    caption->fontSize = 30;
    caption->compactFontSize = 20;
  });
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(int(k.screen.x)) + "x" + std::to_string(int(k.screen.y)) + " at " +
                 std::to_string(int(k.dpi)));
    engine.setScreenSize(k.screen);
    engine.setScreenDpi(k.dpi);
    const float s = k.scale;
    // Without a density there is no safe area margin, and children lay out against the full
    // screen.
    const Vec2 margin = k.dpi > 0 ? k.screen * platform::kSafeAreaShare : Vec2(0);
    EXPECT_NEAR(platform::uiScale(*corner), s, 1e-4f);
    EXPECT_EQ(platform::compactLayout(engine), k.compact);
    expectRect(platform::safeArea(engine), {margin, k.screen - margin * 2.0f}, "safe area");
    expectRect(platform::uiScreenRect(*corner), {k.screen - margin - Vec2(220, 120) * s, Vec2(200, 100) * s}, "corner");
    // The shade is stretched like any child, but bleed takes it past the safe area margin to the
    // screen's edges.
    expectRect(platform::uiScreenRect(*shade), {Vec2(0), k.screen}, "shade");
    const Rect cardRect = platform::uiScreenRect(*card);
    if (k.compact)
      expectRect(cardRect, {margin, Vec2(300, 200) * s}, "compact card");
    else
      expectRect(cardRect, {k.screen * 0.5f - Vec2(300, 200) * s, Vec2(600, 400) * s}, "card");
    const float least = k.dpi > 0 ? platform::minTouchPixels(k.dpi) : 0;
    // Height grows only where the scaled size falls short. At 264 dpi 9 mm is about 93.5 px
    // against 20 * 1.6 = 32, so it grows; at 100 dpi it is about 35 px against 60, so it stays.
    // The width is already large enough in each case.
    const float height = std::max(20 * s, least);
    expectRect(platform::uiScreenRect(*button), {cardRect.center() - Vec2(50 * s, height / 2), {100 * s, height}},
               "button");
    // One pixel inside the grown top edge. Without growth this point would miss the button on the
    // small layouts and hit the shade, which lies behind and fills the screen.
    EXPECT_EQ(events.hitTest(cardRect.center() + Vec2(0, height / 2 - 1)), button) << "the grown rect takes hits";
    EXPECT_NEAR(caption->pixelFontSize(), (k.compact ? 20 : 30) * s, 1e-3f);
  }
}

// ---------------------------------------------------------------- clamped values

TEST_F(UiTest, FillValueAndSizeStayWithinZeroAndOne) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  // NaN needs its own row because every ordered comparison with it is false, so a plain clamp
  // could let it through. It must come out as 0, while the infinities go to the nearer end.
  const struct {
    float in, want;
  } cases[] = {{-0.5f, 0}, {0, 0}, {0.25f, 0.25f}, {1, 1}, {3, 1}, {std::nanf(""), 0}, {inf, 1}, {-inf, 0}};
  Image* image = nullptr;
  Scrollbar* bar = nullptr;
  build([&](Scene& s) {
    SceneObject& c = canvas(s, "Canvas");
    image = box(c, "Fill", {100, 100}, {400, 40}).get<Image>();
    bar = &box(c, "Bar", {100, 200}, {400, 40}).add<Scrollbar>();
  });
  for (const auto& k : cases) {
    SCOPED_TRACE(k.in);
    // Set to 0.5 first, which is no case's result, so a setter that ignored the odd input would
    // fail rather than pass on an old value.
    image->setFillAmount(0.5f);
    image->setFillAmount(k.in);
    EXPECT_EQ(image->fillAmount(), k.want);
    bar->setValue(0.5f);
    bar->setValue(k.in);
    EXPECT_EQ(bar->value(), k.want);
    bar->setSize(k.in);
    EXPECT_EQ(bar->size(), k.want);
  }
  // A quarter of the 400 x 40 box is 100 px of width or 10 px of height, kept at the left or
  // bottom edge. With no fill method the amount is ignored.
  image->setFillAmount(0.25f);
  image->fillMethod = Image::FillMethod::None;
  expectRect(image->filledRect(), {{100, 100}, {400, 40}}, "no fill method");
  image->fillMethod = Image::FillMethod::Horizontal;
  expectRect(image->filledRect(), {{100, 100}, {100, 40}}, "horizontal");
  image->fillMethod = Image::FillMethod::Vertical;
  expectRect(image->filledRect(), {{100, 100}, {400, 10}}, "vertical");
}

// ---------------------------------------------------------------- hit test and draw order

TEST_F(UiTest, TopmostVisibleElementIsHit) {
  SceneObject *top = nullptr, *topSide = nullptr, *peer = nullptr, *back = nullptr, *a = nullptr, *b = nullptr,
              *ghost = nullptr, *off = nullptr, *hidden = nullptr;
  build([&](Scene& s) {
    // Created first but sorted above the rest.
    SceneObject& high = canvas(s, "High", 10);
    top = &box(high, "Top", {590, 310}, {100, 100});
    topSide = &box(high, "TopSide", {1000, 600}, {100, 100});
    SceneObject& low = canvas(s, "Low", 0);
    back = &box(low, "Back", {0, 0}, {1280, 720});
    // Group has no rect of its own, so A and its siblings are placed against the canvas.
    a = &box(back->parent()->createChild("Group"), "A", {100, 100}, {200, 200});
    b = &box(*a->parent(), "B", {200, 100}, {200, 200});  // a later sibling overlapping A's right half
    SceneObject& label = a->parent()->createChild("Label");
    label.add<UiRect>().place({0, 0}, {200, 100}, {200, 200});
    label.add<Text>().setText("not a hit area");
    // Lies over A's left half as a later sibling, so it would win the hit at {150, 150} if
    // inactive objects were counted.
    hidden = &box(*a->parent(), "Hidden", {100, 100}, {100, 200});
    hidden->setActive(false);
    ghost = &box(low, "Ghost", {800, 100}, {100, 100});
    ghost->get<Image>()->color = {1, 1, 1, 0};
    off = &box(low, "Off", {800, 300}, {100, 100});
    off->get<Image>()->setEnabled(false);
    // Same sort order as High but later in the hierarchy: above it.
    peer = &box(canvas(s, "Peer", 10), "PeerImg", {1000, 600}, {100, 100});
    // Not on any canvas: never drawn, never hit.
    box(s.create("Loose"), "LooseImg", {0, 0}, {1280, 720});
  });

  // Each point has at least two candidates or tests one exclusion. The last shows that the far
  // edge is outside: Back covers x from 0 up to, but not including, 1280.
  const struct {
    Vec2 at;
    SceneObject* want;
    const char* why;
  } hits[] = {
      {{640, 360}, top, "higher sort order wins over hierarchy order"},
      {{250, 150}, b, "the later sibling is on top"},
      {{150, 150}, a, "an inactive object covers nothing"},
      {{350, 150}, b, "a text without raycastTarget takes no hit"},
      {{850, 150}, ghost, "alpha 0 still takes hits"},
      {{850, 350}, back, "a disabled image takes no hit"},
      {{1050, 650}, peer, "equal sort order: the later canvas"},
      {{1000, 50}, back, "only the background"},
      {{1280, 360}, nullptr, "off the screen"},
  };
  for (const auto& h : hits) EXPECT_EQ(nameOf(events.hitTest(h.at)), nameOf(h.want)) << h.why;

  std::vector<std::string> order;
  for (SceneObject* o : events.drawOrder()) order.push_back(o->name());
  // Back to front: sort order first, then hierarchy order. Drawing and hitting differ: Label is
  // drawn but takes no hit, and Ghost stays in the list at alpha 0. Hidden, Off and LooseImg are
  // left out.
  EXPECT_EQ(order, (std::vector<std::string>{"Back", "A", "B", "Label", "Ghost", "Top", "TopSide", "PeerImg"}));

  EXPECT_FALSE(events.isVisible(*hidden));
  EXPECT_FALSE(events.isVisible(*engine.findObjects("LooseImg").front()));

  // A disabled canvas hides its whole tree.
  top->parent()->get<Canvas>()->setEnabled(false);
  EXPECT_FALSE(events.isVisible(*top));
  EXPECT_EQ(nameOf(events.hitTest({640, 360})), "Back");
  EXPECT_EQ(nameOf(events.hitTest({1050, 650})), "PeerImg");
  peer->parent()->get<Canvas>()->setEnabled(false);
  // With both canvases of order 10 disabled, TopSide cannot take Peer's place and the point falls
  // through to the low canvas.
  EXPECT_EQ(nameOf(events.hitTest({1050, 650})), "Back");
  (void)topSide;
}

// ---------------------------------------------------------------- pointer delivery

// Canvas / Panel (Probe) / { Btn (Probe) / { Icon, Caption }, Other (Probe), Cover }.
class PointerTest : public UiTest {
 protected:
  // Tests also call this again in mid-test for a fresh scene. It reassigns every pointer below, so
  // a callback that must stay with one scene's probe has to capture that pointer by value.
  void SetUp() override {
    UiTest::SetUp();
    build([&](Scene& s) {
      SceneObject& c = canvas(s, "Canvas");
      panel = &box(c, "Panel", {0, 0}, {1280, 720});
      panelProbe = &panel->add<Probe>();
      btn = &box(*panel, "Btn", {100, 100}, {200, 100});  // x 100 ... 300
      btnProbe = &btn->add<Probe>();
      icon = &box(*btn, "Icon", {10, 10}, {40, 40});  // 110 ... 150 on the screen
      SceneObject& caption = btn->createChild("Caption");
      caption.add<UiRect>().stretch();
      caption.add<Text>().setText("GO");
      other = &box(*panel, "Other", {500, 100}, {200, 100});
      otherProbe = &other->add<Probe>();
      // Has an image but no probe, and is Btn's sibling rather than its child. A hit on it climbs
      // to Panel, so it blocks Btn without being a receiver.
      box(*panel, "Cover", {250, 100}, {100, 100});  // hides Btn's right quarter
    });
  }
  SceneObject *panel = nullptr, *btn = nullptr, *icon = nullptr, *other = nullptr;
  Probe *panelProbe = nullptr, *btnProbe = nullptr, *otherProbe = nullptr;
};

TEST_F(PointerTest, ReceiverAndClick) {
  // One press, any moves and one release, with what each of the three probes should have recorded.
  struct Case {
    const char* name;
    Vec2 down;
    std::vector<Vec2> moves;
    Vec2 up;
    Seen btn, panel, other;
  };
  const Seen nothing;
  // The up goes to the receiver that took the down, wherever the pointer is by then. The click
  // follows only if the release point resolves to that same receiver, so moves in between do not
  // matter.
  const Seen click{"down:-1", "up:-1", "click:-1"};
  const Seen noClick{"down:-1", "up:-1"};
  const std::vector<Case> cases = {
      {"on a child element: the button takes it", {120, 120}, {}, {120, 120}, click, nothing, nothing},
      {"on the button's caption area", {200, 150}, {}, {200, 150}, click, nothing, nothing},
      {"released over another receiver", {150, 150}, {}, {600, 150}, noClick, nothing, nothing},
      {"released over the panel behind", {150, 150}, {}, {150, 400}, noClick, nothing, nothing},
      {"moved off and back", {150, 150}, {{600, 150}, {900, 500}}, {160, 160}, click, nothing, nothing},
      {"on the covered part: the cover's receiver", {280, 150}, {}, {280, 150}, nothing, click, nothing},
      {"released on the covered part", {150, 150}, {}, {280, 150}, noClick, nothing, nothing},
      {"the panel around", {900, 500}, {}, {900, 500}, nothing, click, nothing},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The rows share one scene, so old events have to be cleared for each row to stand on its own.
    btnProbe->seen.clear();
    panelProbe->seen.clear();
    otherProbe->seen.clear();
    mouse(k.down, true);
    for (Vec2 m : k.moves) mouseMove(m);
    mouse(k.up, false);
    EXPECT_EQ(btnProbe->seen, k.btn);
    EXPECT_EQ(panelProbe->seen, k.panel);
    EXPECT_EQ(otherProbe->seen, k.other);
  }
  EXPECT_EQ(events.receiverFor(icon), btn);
  EXPECT_EQ(events.receiverFor(btn), btn);
  EXPECT_EQ(events.receiverFor(nullptr), nullptr);
  // The event names the receiver and where the pointer went down.
  mouse({120, 120}, true);
  // Released elsewhere on purpose: pressPosition must still be the down point. The press hit Icon,
  // yet the target is Btn, the object that receives it.
  mouse({130, 130}, false);
  EXPECT_EQ(btnProbe->lastTarget, btn);
  EXPECT_EQ(btnProbe->lastPressPosition, Vec2(120, 120));
}

// Both changes must be delivered one by one. Looking only at the button state at the end of the
// frame would show "up" and lose the click.
TEST_F(PointerTest, DownAndUpWithinOneFrameIsAClick) {
  engine.input().postMouseMove({150, 150});
  engine.input().postMouseButton(0, true);
  engine.input().postMouseButton(0, false);
  frame();
  EXPECT_EQ(btnProbe->seen, (Seen{"down:-1", "up:-1", "click:-1"}));
  engine.input().postTouch(4, {600, 150}, true);
  engine.input().postTouch(4, {600, 150}, false);
  frame();
  EXPECT_EQ(otherProbe->seen, (Seen{"down:4", "up:4", "click:4"}));
  frame();
  // A further frame without input must not deliver the events again.
  EXPECT_EQ(otherProbe->seen.size(), 3u);
}

TEST_F(PointerTest, DisabledBehaviourGetsNothing) {
  // A second behaviour on the same object. The receiver is an object, but being enabled is checked
  // for each behaviour, so one can get the events while the other does not.
  auto& second = btn->add<Probe>();
  second.setEnabled(false);
  mouseClick({150, 150});
  EXPECT_TRUE(second.seen.empty());
  EXPECT_EQ(btnProbe->seen, (Seen{"down:-1", "up:-1", "click:-1"}));
  // Disabled while held: no up and no click for it.
  btnProbe->seen.clear();
  second.setEnabled(true);
  mouse({150, 150}, true);
  btnProbe->setEnabled(false);
  mouse({150, 150}, false);
  EXPECT_EQ(btnProbe->seen, (Seen{"down:-1"}));
  EXPECT_EQ(second.seen, (Seen{"down:-1", "up:-1", "click:-1"}));
  // Enabled while held: it never took the down, so it gets no up or click.
  second.seen.clear();
  second.setEnabled(false);
  btnProbe->setEnabled(true);
  mouse({150, 150}, true);
  second.setEnabled(true);
  mouse({150, 150}, false);
  EXPECT_TRUE(second.seen.empty());
}

TEST_F(PointerTest, ChangesWhileHeldNeverCrash) {
  struct Case {
    const char* name;
    std::function<void()> change;  // between the down and the up
    Seen want;
  };
  // Deactivation, destruction and reload drop both the up and the click. A disabled canvas leaves
  // the receiver active, so it still gets its up, but the hit test finds nothing there and no
  // click follows.
  const std::vector<Case> cases = {
      {"receiver deactivated", [&] { btn->setActive(false); }, {"down:7"}},
      {"an ancestor deactivated", [&] { panel->setActive(false); }, {"down:7"}},
      {"receiver destroyed",
       [&] {
         engine.destroy(*btn);
         frame();
       },
       {"down:7"}},
      {"canvas disabled: up, but no click (nothing is hit)",
       [&] { panel->parent()->get<Canvas>()->setEnabled(false); },
       {"down:7", "up:7"}},
      {"scene reloaded",
       [&] {
         engine.loadScene("t");
         frame();
       },
       {"down:7"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();  // a fresh scene
    Seen seen;
    // Events are copied into a local on each call, because the probe may no longer exist when the
    // list is checked. Capturing p by value keeps this row's probe even though SetUp reassigns the
    // member.
    btnProbe->onDown = btnProbe->onUp = btnProbe->onClick = [&, p = btnProbe] { seen = p->seen; };
    touch(7, {150, 150}, true);
    // Checked before the change, since a down that never reached Btn would make the rest of the
    // row meaningless.
    ASSERT_EQ(events.heldReceiver(7), btn);
    k.change();
    touch(7, {150, 150}, false);
    EXPECT_EQ(seen, k.want);
    // The release must clear the held entry even when no up could be delivered, or the next touch
    // with this finger would start from stale state.
    EXPECT_EQ(events.heldReceiver(7), nullptr);
  }
  // A handler that deactivates its own object: the next behaviour there gets
  // nothing, and the up is dropped.
  SetUp();
  auto& second = btn->add<Probe>();
  // The first probe added is served first, so the object is already inactive when the second one's
  // turn comes.
  btnProbe->onDown = [&] { btn->setActive(false); };
  touch(1, {150, 150}, true);
  touch(1, {150, 150}, false);
  EXPECT_EQ(btnProbe->seen, (Seen{"down:1"}));
  EXPECT_TRUE(second.seen.empty());
  // Destroyed by a click: for the rest of that frame it takes no hits, so a
  // finger going down there in the same frame reaches the panel behind.
  SetUp();
  Seen clicked;
  btnProbe->onClick = [&, p = btnProbe] {
    // Copied before the destroy, so the check does not have to read the destroyed object.
    clicked = p->seen;
    engine.destroy(*btn);
  };
  engine.input().postMouseMove({150, 150});
  engine.input().postMouseButton(0, true);
  engine.input().postMouseButton(0, false);
  // Posted after the mouse release, so within the one frame the click has destroyed Btn before
  // this finger is hit tested.
  engine.input().postTouch(2, {150, 150}, true);
  frame();
  EXPECT_EQ(clicked, (Seen{"down:-1", "up:-1", "click:-1"}));
  EXPECT_EQ(panelProbe->seen, (Seen{"down:2"}));
  touch(2, {150, 150}, false);
  // The finger then goes on as a normal press on the panel, click included.
  EXPECT_EQ(panelProbe->seen, (Seen{"down:2", "up:2", "click:2"}));
}

// ---------------------------------------------------------------- buttons

class ButtonTest : public UiTest {
 protected:
  // The two buttons call the same handler with different numbers, so the recorded calls tell which
  // one fired. Back carries a probe to catch any event that gets past a button.
  void SetUp() override {
    UiTest::SetUp();
    build([&](Scene& s) {
      recorder = &s.create("Handlers").add<Recorder>();
      SceneObject& c = canvas(s, "Canvas");
      SceneObject& back = box(c, "Back", {0, 0}, {1280, 720});
      backProbe = &back.add<Probe>();
      left = &box(back, "Left", {100, 100}, {200, 100}).add<Button>();
      right = &box(back, "Right", {800, 100}, {200, 100}).add<Button>();
      left->bind(*recorder, "Pick", 1);
      right->bind(*recorder, "Pick", 2);
    });
  }
  Recorder* recorder = nullptr;
  Probe* backProbe = nullptr;
  Button *left = nullptr, *right = nullptr;
};

TEST_F(ButtonTest, BindingsCallNamedHandlersInOrder) {
  SceneObject& doomed = engine.scene()->create("Doomed");
  auto& gone = doomed.add<Recorder>();
  // Drops the binding from SetUp, which would otherwise add a Pick(1) in front.
  left->onClick.clear();
  left->bind(*recorder, "Ping")
      .bind(*recorder, "Pick", 7)
      .bind(gone, "Ping")
      .bind(*recorder, "Missing")
      .bind(*recorder, "Pick", 0);
  // Destroyed after binding, so the list still holds an entry whose target is gone. At the click
  // that entry is logged and skipped, and the ones after it still run.
  engine.destroy(doomed);
  frame();
  // The counts below must cover the click alone.
  log.clearCapture();
  mouseClick({150, 150});
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"Ping", "Pick(7)", "Pick(0)"}));
  EXPECT_EQ(log.count("Button Canvas/Back/Left: the target of Ping is gone"), 1u);
  EXPECT_EQ(log.count("has no handler Missing"), 1u);
  EXPECT_TRUE(backProbe->seen.empty());  // the button is the receiver, not the background

  std::vector<std::string> labels;
  for (const auto& b : left->onClick) labels.push_back(b.label());
  // Labels come from the stored name and argument, so they remain for a dead target or an unknown
  // handler. Pick(0) shows that an argument of 0 is not taken for no argument.
  EXPECT_EQ(labels, (std::vector<std::string>{"Ping", "Pick(7)", "Ping", "Missing", "Pick(0)"}));
}

TEST_F(ButtonTest, FoundByBindingLabel) {
  // A copy of Left's binding on a hidden button.
  SceneObject& hidden = left->object().parent()->createChild("HiddenTwin");
  hidden.add<UiRect>();
  hidden.add<Image>();
  hidden.add<Button>().bind(*recorder, "Pick", 1);
  hidden.setActive(false);

  // This search counts the inactive twin too, whereas the events search returns only what is
  // visible.
  EXPECT_EQ(platform::findButtonsBoundTo(engine, "Pick(1)").size(), 2u);
  EXPECT_EQ(events.visibleButtonsBoundTo("Pick(1)"), (std::vector<Button*>{left}));
  EXPECT_EQ(events.visibleButtonsBoundTo("Pick(2)"), (std::vector<Button*>{right}));
  // The whole label has to match: the bare handler name does not find Pick(1) or Pick(2).
  EXPECT_TRUE(events.visibleButtonsBoundTo("Pick").empty());
  EXPECT_TRUE(events.visibleButtonsBoundTo("Pick(3)").empty());
}

TEST_F(ButtonTest, NotInteractableBlocksButDoesNothing) {
  left->interactable = false;
  mouse({150, 150}, true);
  EXPECT_FALSE(left->isPressed());
  EXPECT_EQ(left->currentColor(), left->disabledColor);
  mouse({150, 150}, false);
  EXPECT_TRUE(recorder->calls.empty());
  EXPECT_TRUE(backProbe->seen.empty());  // what is under it gets nothing either
  // The same rule holds when the click comes from code and not from a pointer.
  left->click();
  EXPECT_TRUE(recorder->calls.empty());

  left->interactable = true;
  mouse({150, 150}, true);
  EXPECT_TRUE(left->isPressed());
  EXPECT_EQ(left->currentColor(), left->pressedColor);
  mouse({150, 150}, false);
  EXPECT_FALSE(left->isPressed());
  EXPECT_EQ(left->currentColor(), left->normalColor);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"Pick(1)"}));
}

TEST_F(ButtonTest, TwoFingersHoldTwoButtons) {
  touch(1, {150, 150}, true);
  touch(2, {850, 150}, true);
  EXPECT_TRUE(left->isPressed());
  EXPECT_TRUE(right->isPressed());
  // Each pointer has its own held receiver, so two fingers can press two buttons at once.
  EXPECT_EQ(events.heldReceiver(1), &left->object());
  EXPECT_EQ(events.heldReceiver(2), &right->object());
  touchMove(1, {160, 140});  // moving one finger leaves the other alone
  touch(1, {160, 140}, false);
  EXPECT_FALSE(left->isPressed());
  EXPECT_TRUE(right->isPressed());
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"Pick(1)"}));
  // The mouse joins on the held button; it stays pressed until both let go.
  mouse({900, 150}, true);
  touch(2, {850, 150}, false);
  EXPECT_TRUE(right->isPressed());
  mouse({900, 150}, false);
  EXPECT_FALSE(right->isPressed());
  // Pick(2) appears twice because each pointer's release on the button is a click of its own,
  // though the button was pressed only once as far as isPressed() shows.
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"Pick(1)", "Pick(2)", "Pick(2)"}));
}

TEST_F(ButtonTest, DeactivatedWhilePressedLetsGo) {
  touch(3, {150, 150}, true);
  ASSERT_TRUE(left->isPressed());
  left->object().setActive(false);
  touch(3, {150, 150}, false);
  EXPECT_TRUE(recorder->calls.empty());
  left->object().setActive(true);
  // The pressed state must not survive deactivation, or the button would come back looking held
  // with no pointer on it.
  EXPECT_FALSE(left->isPressed());
  touch(3, {150, 150}, true);
  touch(3, {150, 150}, false);
  // One call only: the release during the inactive time was not kept for later.
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"Pick(1)"}));
}

// ---------------------------------------------------------------- scroll bar

TEST_F(UiTest, ScrollbarDragSetsValue) {
  Recorder* recorder = nullptr;
  Scrollbar *bar = nullptr, *tall = nullptr;
  build([&](Scene& s) {
    recorder = &s.create("Handlers").add<Recorder>();
    SceneObject& c = canvas(s, "Canvas");
    SceneObject& track = box(c, "Bar", {140, 100}, {1000, 40});  // x 140 ... 1140
    bar = &track.add<Scrollbar>();
    bar->setSize(0.2f);  // a 200 px handle, 800 px of travel
    bar->bindValueChanged(*recorder, "Ping");
    SceneObject& handle = track.createChild("Handle");
    // The bar moves this rect itself, so the drawn handle follows the value.
    bar->handleRect = &handle.add<UiRect>();
    handle.add<Image>();
    SceneObject& column = box(c, "Column", {1200, 200}, {40, 400});  // y 200 ... 600
    tall = &column.add<Scrollbar>();
    tall->direction = Scrollbar::Direction::BottomToTop;
    tall->setSize(0.5f);
  });
  const auto handleX = [&] { return bar->handleScreenRect().min.x; };

  // Pressed on the track: the handle centre jumps to the pointer.
  mouse({640, 120}, true);
  // The pointer at 640 becomes the handle's centre, so its left edge is 540, and (540 - 140) / 800
  // = 0.5.
  EXPECT_FLOAT_EQ(bar->value(), 0.5f);
  EXPECT_FLOAT_EQ(handleX(), 540);
  expectRect(bar->handleRect->screenRect(), bar->handleScreenRect(), "the handle object follows");
  mouseMove({2000, 120});
  // Past the end of the travel the value stops at 1, as it stops at 0 on the other side.
  EXPECT_FLOAT_EQ(bar->value(), 1);
  mouseMove({-50, 500});  // off the bar, still dragging
  EXPECT_FLOAT_EQ(bar->value(), 0);
  mouseMove({-60, 500});  // no change, no call
  mouse({-60, 500}, false);
  // One call for each real change: to 0.5, to 1 and to 0. The move from -50 to -60 leaves the
  // value at 0, and the release changes nothing.
  EXPECT_EQ(recorder->calls.size(), 3u);
  mouseMove({900, 120});  // not held: nothing
  EXPECT_FLOAT_EQ(bar->value(), 0);

  // Pressed on the handle off-centre: it keeps its grip, no jump.
  touch(5, {300, 120}, true);  // handle 140 ... 340, 60 px right of its centre
  EXPECT_FLOAT_EQ(bar->value(), 0);
  touchMove(5, {700, 130});
  // The grip of 60 px is kept: 700 - 60 puts the centre at 640, which is 0.5 again. Without it the
  // value would be 0.575.
  EXPECT_FLOAT_EQ(bar->value(), 0.5f);
  EXPECT_FLOAT_EQ(handleX(), 540);
  touch(5, {700, 130}, false);
  EXPECT_EQ(recorder->calls.size(), 4u);

  // Bottom to top: 200 px handle on a 400 px column.
  mouse({1220, 450}, true);
  // The travel is 400 - 200 = 200 px. The press at 450 is above the handle, so it centres there:
  // its lower edge is 350, and (350 - 200) / 200 = 0.75.
  EXPECT_FLOAT_EQ(tall->value(), 0.75f);
  mouseMove({1220, 550});
  EXPECT_FLOAT_EQ(tall->value(), 1);
  mouse({1220, 550}, false);

  // A handle as long as the track has nowhere to go.
  bar->setSize(1);
  mouse({300, 120}, true);
  mouseMove({900, 120});
  // With no travel there is nothing to divide by, so the drag must leave the last value of 0.5 as
  // it was.
  EXPECT_FLOAT_EQ(bar->value(), 0.5f);
  mouse({900, 120}, false);
}

}  // namespace

}  // namespace uitest
