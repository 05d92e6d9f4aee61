// Every screen of the game on phones and tablets: on each screen size and
// density, each scene and page a player reaches is walked touch target by
// touch target. Every one a player can reach (not covered by a page opened
// over it) lies on the screen, inside the safe area, at least the minimum
// touch size tall, and overlaps no other; the scrolled lists' entries outside
// their viewports are hidden, so only the entries in view are walked.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "content/Content.h"
#include "content/SteeringWheel.h"
#include "level/Player.h"
#include "platform/SceneObject.h"
#include "platform/ui/Ui.h"
#include "promo/Demo.h"
#include "state/Catalogue.h"
#include "state/Keys.h"
#include "support/FakeAdSdk.h"
#include "support/UiFixture.h"
#include "vehicle/JSCustomButton.h"

namespace contenttest::screenlayouttest {
using namespace testsupport;
namespace {

using platform::Rect;
using platform::SceneObject;
using platform::Vec2;

struct TouchScreen {
  const char* name;
  Vec2 size;
  float dpi;
};

// Two landscape phones, a tablet, and a small 720p phone.
const TouchScreen kScreens[] = {
    {"phone 2340x1080 at 400 dpi", {2340, 1080}, 400},
    {"phone 1600x720 at 400 dpi", {1600, 720}, 400},
    {"tablet 2048x1536 at 264 dpi", {2048, 1536}, 264},
    {"phone 1280x720 at 320 dpi", {1280, 720}, 320},
};

std::string describe(const Rect& r) {
  std::ostringstream out;
  out << "(" << r.min.x << ", " << r.min.y << ") " << r.size.x << "x" << r.size.y;
  return out.str();
}

bool overlaps(const Rect& a, const Rect& b) {
  const Vec2 lo = glm::max(a.min, b.min), hi = glm::min(a.max(), b.max());
  return hi.x - lo.x > 0.5f && hi.y - lo.y > 0.5f;
}

bool contains(const Rect& box, const Rect& r) {
  return r.min.x >= box.min.x - 0.5f && r.min.y >= box.min.y - 0.5f && r.max().x <= box.max().x + 0.5f &&
         r.max().y <= box.max().y + 0.5f;
}

// The two desktop windows the layout serves (no density: no safe area, no
// compact placement), after the touch screens.
const TouchScreen kDesktops[] = {
    {"desktop 1280x720", {1280, 720}, 0},
    {"desktop 800x600", {800, 600}, 0},
};

// The object and everything under it, parents first.
void walk(SceneObject& o, const std::function<void(SceneObject&)>& visit) {
  visit(o);
  for (const auto& child : o.children()) walk(*child, visit);
}

bool isWithin(const SceneObject* o, const SceneObject* ancestor) {
  for (; o; o = o->parent())
    if (o == ancestor) return true;
  return false;
}

// A button, a driving pad, the steering wheel or a scroll bar, enabled. (The
// garage's turning area takes pointers too, under the buttons on it, by design.)
bool isTouchTarget(const SceneObject& o) {
  const auto on = [](const platform::Behaviour* b) { return b && b->enabled(); };
  return on(o.get<platform::Button>()) || on(o.get<JSCustomButton>()) || on(o.get<SteeringWheel>()) ||
         on(o.get<platform::Scrollbar>());
}

// An image that takes taps across the whole screen: a page's or a panel's shade.
bool coversTheScreen(const SceneObject& o, const TouchScreen& screen) {
  const auto* image = o.get<platform::Image>();
  if (!image || !image->enabled() || !image->raycastTarget) return false;
  const Rect r = platform::uiScreenRect(o);
  return r.min.x <= 0.5f && r.min.y <= 0.5f && r.max().x >= screen.size.x - 0.5f && r.max().y >= screen.size.y - 0.5f;
}

class ScreenLayoutTest : public UiFixture {
 protected:
  ScreenLayoutTest() {
    frameDt = 0.02f;
    content::registerScenes(engine);
    content::buildSurvivors(engine);
    settings.setInt(keys::coins, 12650);
    settings.setInt(keys::LevelNumber, 6);
    settings.setInt(keys::LockNumber, 6);
    settings.setInt(keys::gameplaystart, 1);
  }

  void click(const std::string& path) {
    object(path).get<platform::Button>()->click();
    frames(2);
  }
  // Drawn: active, on an enabled canvas, not left out of a compact layout.
  bool drawn(const std::string& path) { return events.isVisible(object(path)); }
  // The object at `rest` under the one named `name`.
  SceneObject& at(const std::string& name, const std::string& rest) {
    SceneObject* found = object(name).find(rest);
    EXPECT_NE(found, nullptr) << name << "/" << rest;
    return found ? *found : object(name);
  }
  void use(const TouchScreen& screen) {
    engine.setScreenSize(screen.size);
    engine.setScreenDpi(screen.dpi);
  }
  void startMenu(int onlyone) {
    settings.setInt(keys::onlyone, onlyone);
    ASSERT_TRUE(engine.loadSceneNow(scenes::Menu));
    frames(2);
  }
  void startLevel(int scheme) {
    settings.setInt(keys::controlN, scheme);
    settings.setInt(keys::LevelNumber, 1);
    ASSERT_TRUE(engine.loadSceneNow(scenes::extra));
    simulate(5);
  }
  void startResult(int winlose) {
    Player::winlose = winlose;
    ASSERT_TRUE(engine.loadSceneNow(scenes::Ending));
    frame();
    sdk.completeAll();
    simulate(2.1);  // the ad controllers ask at 2 s
    sdk.completeAll();
    simulate(3.0);
  }

  // What is wrong with the touch targets in reach, one line each; empty when all is well.
  std::vector<std::string> faults(const TouchScreen& screen) {
    const Rect whole{Vec2(0), screen.size};
    const Rect safe = platform::safeArea(engine);
    const float least = platform::minTouchPixels(screen.dpi);
    struct Seen {
      std::string path;
      Rect rect;
      const SceneObject* object;
    };
    std::vector<Seen> seen;
    std::vector<std::string> out;
    const std::vector<SceneObject*> order = events.drawOrder();
    for (std::size_t i = 0; i < order.size(); ++i) {
      SceneObject* o = order[i];
      if (!isTouchTarget(*o)) continue;
      const Rect r = platform::uiScreenRect(*o);
      // Under a page opened over it (a shade across the whole screen that
      // takes taps), a target is out of reach and not part of what the
      // player sees.
      const bool covered = std::any_of(order.begin() + static_cast<std::ptrdiff_t>(i) + 1, order.end(),
                                       [&](const SceneObject* above) { return coversTheScreen(*above, screen); });
      if (covered) continue;
      const std::string name = o->path() + " " + describe(r);
      if (r.min.x < -0.5f || r.min.y < -0.5f || r.max().x > whole.max().x + 0.5f || r.max().y > whole.max().y + 0.5f)
        out.push_back(name + " is off the screen");
      else if (r.min.x < safe.min.x - 0.5f || r.min.y < safe.min.y - 0.5f || r.max().x > safe.max().x + 0.5f ||
               r.max().y > safe.max().y + 0.5f)
        out.push_back(name + " is outside the safe area " + describe(safe));
      if (r.size.y < least - 0.01f) out.push_back(name + " is below " + std::to_string(least) + " px tall");
      for (const Seen& other : seen) {
        if (isWithin(o, other.object) || isWithin(other.object, o)) continue;
        const Vec2 lo = glm::max(r.min, other.rect.min), hi = glm::min(r.max(), other.rect.max());
        if (hi.x - lo.x > 0.5f && hi.y - lo.y > 0.5f) out.push_back(name + " overlaps " + other.path);
      }
      seen.push_back({o->path(), r, o});
    }
    if (seen.empty()) out.push_back("nothing is in reach");
    return out;
  }

  FakeAdSdk sdk{engine};
};

struct Page {
  const char* name;
  std::function<void()> open;
  bool buttons = true;  // the boot screen has none
};

TEST_F(ScreenLayoutTest, EveryTouchTargetOfEveryScreenIsInTheSafeAreaTallEnoughAndClearOfTheOthers) {
  const std::vector<Page> pages = {
      {"the boot screen", [this] { ASSERT_TRUE(engine.loadSceneNow(scenes::Boot)); }, false},
      {"the privacy notice of a first visit", [this] { startMenu(0); }},
      {"the language page of a first visit",
       [this] {
         startMenu(0);
         click("AcceptPrivacy");
       }},
      {"the settings page of a first visit, with its guidance",
       [this] {
         startMenu(0);
         click("AcceptPrivacy");
         click("CloseLanguage");
       }},
      {"the main menu with the coin offer and MORE GAMES",
       [this] {
         startMenu(2);
         object("MenuScr/CustomBtn[0]").setActive(true);
         for (int i = 0; i < 3; ++i) {
           sdk.completeAll();
           simulate(2.5);
         }
         EXPECT_TRUE(object("RewardAdsPanel").activeInHierarchy());
       }},
      {"the settings page",
       [this] {
         startMenu(2);
         click("SettingsBtn");
       }},
      {"the garage",
       [this] {
         startMenu(2);
         click("GarageBtn");
         click("NextBtn");
       }},
      {"the level list",
       [this] {
         startMenu(2);
         click("PlayBtn");
       }},
      {"the quit page",
       [this] {
         startMenu(2);
         click("QuitMenuBtn");
       }},
      {"the promotion page",
       [this] {
         startMenu(2);
         object("MenuScr/CustomBtn[0]").setActive(true);
         click("MenuScr/CustomBtn[0]");
       }},
      {"the level with arrows and pedals", [this] { startLevel(0); }},
      {"the level with tilt and pedals", [this] { startLevel(1); }},
      {"the level with the wheel and pedals", [this] { startLevel(2); }},
      {"the level with a game controller", [this] { startLevel(3); }},
      {"the first level's instructions",
       [this] {
         settings.setInt(keys::gameplaystart, 0);
         startLevel(0);
         EXPECT_TRUE(object("InstructionPanel").activeInHierarchy());
       }},
      {"the pause menu",
       [this] {
         startLevel(0);
         click("PauseBtn");
       }},
      {"the result of a win", [this] { startResult(1); }},
      {"the result of a loss", [this] { startResult(0); }},
      {"the result's quit question",
       [this] {
         startResult(1);
         engine.input().postKey(platform::Key::Escape, true);
         frames(2);
         engine.input().postKey(platform::Key::Escape, false);
         frames(2);
         EXPECT_TRUE(object("QuitSetting").activeInHierarchy());
       }},
      {"the proving ground",
       [this] {
         ASSERT_TRUE(engine.loadSceneNow(scenes::Proving));
         simulate(1);
       }},
  };
  for (const Page& page : pages) {
    for (const TouchScreen& screen : kScreens) {
      engine.setScreenSize(screen.size);
      engine.setScreenDpi(screen.dpi);
      page.open();
      std::vector<std::string> found = faults(screen);
      if (!page.buttons && found.size() == 1 && found[0] == "nothing is in reach") found.clear();
      std::string all;
      for (const std::string& f : found) all += "\n  " + f;
      EXPECT_TRUE(found.empty()) << page.name << " on the " << screen.name << ":" << all;
    }
  }
}

// A first visit on every size: the privacy sheet over the language card over
// the settings page, every pointing hand on the screen, inside the safe area
// and clear of every card above its own, the language card clear of the
// privacy sheet; the scheme hint that follows 6 s later too.
TEST_F(ScreenLayoutTest, OnEverySizeTheFirstVisitsCardsStackWithEveryHintInView) {
  const auto overlap = [](const Rect& a, const Rect& b) {
    const Vec2 lo = glm::max(a.min, b.min), hi = glm::min(a.max(), b.max());
    return hi.x - lo.x > 0.5f && hi.y - lo.y > 0.5f;
  };
  struct Layer {
    const char* card;
    std::vector<const char*> hands;
  };
  const auto expectHintsInView = [&](const std::vector<Layer>& layers) {
    const Rect safe = platform::safeArea(engine);
    for (std::size_t l = 0; l < layers.size(); ++l) {
      ASSERT_TRUE(object(layers[l].card).activeInHierarchy()) << layers[l].card;
      for (const char* hand : layers[l].hands) {
        const std::string path = std::string(layers[l].card) + "/" + hand;
        ASSERT_TRUE(object(path).activeInHierarchy()) << path;
        const Rect r = platform::uiScreenRect(object(path));
        EXPECT_TRUE(r.min.x >= safe.min.x - 0.5f && r.min.y >= safe.min.y - 0.5f && r.max().x <= safe.max().x + 0.5f &&
                    r.max().y <= safe.max().y + 0.5f)
            << path << " " << describe(r) << " is outside the safe area " << describe(safe);
        for (std::size_t above = l + 1; above < layers.size(); ++above)
          EXPECT_FALSE(overlap(r, platform::uiScreenRect(object(layers[above].card))))
              << path << " " << describe(r) << " is covered by " << layers[above].card;
      }
    }
    EXPECT_FALSE(overlap(platform::uiScreenRect(object("LanguageScr/Card")),
                         platform::uiScreenRect(object("PrivacyPanel/Card"))));
  };
  for (const TouchScreen& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    engine.setScreenSize(screen.size);
    engine.setScreenDpi(screen.dpi);
    startMenu(0);
    expectHintsInView({{"SettingScr/Card", {"hand3", "hand4", "hand5"}},
                       {"LanguageScr/Card", {"handLang", "hand1"}},
                       {"PrivacyPanel/Card", {}}});
    simulate(6.1);
    expectHintsInView({{"SettingScr/Card", {"hand2", "hand3", "hand4", "hand5"}},
                       {"LanguageScr/Card", {}},
                       {"PrivacyPanel/Card", {}}});
  }
}

// The promotion grid scrolls sideways on every size: going along its bar
// reaches every entry, the ends slide out and in, and every entry in view lies
// inside the list's viewport and the safe area (the compact placement moving
// on a phone).
TEST_F(ScreenLayoutTest, OnEverySizeThePromotionGridScrollsToEveryEntryAndKeepsTheEntriesInViewInTheSafeArea) {
  const auto name = [](int i) { return "Names[" + std::to_string(i) + "]"; };
  const auto shown = [&](int i) { return object(name(i)).activeInHierarchy(); };
  for (const TouchScreen& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    engine.setScreenSize(screen.size);
    engine.setScreenDpi(screen.dpi);
    startMenu(2);
    object("MenuScr/CustomBtn[0]").setActive(true);
    click("MenuScr/CustomBtn[0]");
    auto& bar = *object("PromoBar").get<platform::Scrollbar>();
    const Rect safe = platform::safeArea(engine);
    // The handle is drawn at least the minimum touch size both ways, and its
    // share of the bar is the share of the list in view.
    const Rect handle = platform::uiScreenRect(at("PromoBar", "Handle"));
    const float least = platform::minTouchPixels(screen.dpi);
    EXPECT_GE(handle.size.y, least - 0.5f) << "handle " << describe(handle);
    EXPECT_GE(handle.size.x, least - 0.5f) << "handle " << describe(handle);
    const float inView =
        platform::uiScreenRect(object("PromoView")).size.x / platform::uiScreenRect(object("PromoList")).size.x;
    EXPECT_NEAR(handle.size.x / platform::uiScreenRect(object("PromoBar")).size.x, inView, 0.01f);
    std::vector<bool> reached(Demo::kEntries, false);
    for (int step = 0; step <= 40; ++step) {
      bar.setValue(static_cast<float>(step) / 40);
      frame();
      const Rect view = platform::uiScreenRect(object("PromoView"));
      int inView = 0;
      for (int i = 0; i < Demo::kEntries; ++i) {
        if (!shown(i)) continue;
        ++inView;
        reached[static_cast<std::size_t>(i)] = true;
        const Rect r = platform::uiScreenRect(object(name(i)));
        EXPECT_TRUE(r.min.x >= view.min.x - 1 && r.max().x <= view.max().x + 1)
            << name(i) << " " << describe(r) << " spills out of the list " << describe(view);
        EXPECT_TRUE(r.min.x >= safe.min.x - 0.5f && r.min.y >= safe.min.y - 0.5f && r.max().x <= safe.max().x + 0.5f &&
                    r.max().y <= safe.max().y + 0.5f)
            << name(i) << " " << describe(r) << " is outside the safe area " << describe(safe);
      }
      EXPECT_GE(inView, 3 * 3) << "at " << bar.value() << ", at least three columns in view";
      if (step == 0) {
        EXPECT_TRUE(shown(0));
        EXPECT_FALSE(shown(Demo::kEntries - 1)) << "past the viewport";
      }
      if (step == 40) {
        EXPECT_FALSE(shown(0)) << "slid out on the left";
        EXPECT_TRUE(shown(Demo::kEntries - 1)) << "slid in on the right";
      }
    }
    for (int i = 0; i < Demo::kEntries; ++i)
      EXPECT_TRUE(reached[static_cast<std::size_t>(i)]) << name(i) << " never in view";
  }
}

// The garage card shows the vehicle's six figures on every size (the four
// measured ones with their bars), each inside the card and the safe area and
// clear of the others; a played level's tile shows its best time under its
// stars, inside the tile and clear of the number and the stars.
TEST_F(ScreenLayoutTest, OnEverySizeTheGarageCardShowsEveryFigureAndAPlayedTileItsBestTime) {
  const char* const kFigures[] = {"Drive", "Mass", "ZeroToSixty", "TopSpeed", "Climb", "Braking"};
  for (const TouchScreen& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    use(screen);
    settings.setInt(std::string(keys::BestTimePrefix) + "5", 3412);
    settings.setInt(std::string(keys::StarsPrefix) + "5", 3);  // level 5: in view with level 6 reached
    startMenu(2);
    click("GarageBtn");
    const Rect safe = platform::safeArea(engine);
    std::vector<bool> seen(catalogue::kVehicleCount, false);
    for (int turn = 0; turn < catalogue::kVehicleCount; ++turn, click("NextBtn")) {
      int shown = -1;
      for (int v = 0; v < catalogue::kVehicleCount; ++v)
        if (drawn("QuadSpecs[" + std::to_string(v) + "]")) shown = v;
      ASSERT_GE(shown, 0) << "no vehicle card drawn";
      seen[static_cast<std::size_t>(shown)] = true;
      const std::string quad = "QuadSpecs[" + std::to_string(shown) + "]";
      const Rect cardRect = platform::uiScreenRect(at(quad, "Card"));
      std::vector<std::pair<std::string, Rect>> texts;
      for (const char* part : {"Name", "Price"}) texts.push_back({std::string("Card/") + part, {}});
      for (const char* figure : kFigures)
        for (const char* part : {"Name", "Value"}) texts.push_back({std::string("Card/") + figure + "/" + part, {}});
      for (auto& [path, rect] : texts) {
        ASSERT_TRUE(events.isVisible(at(quad, path))) << path << " is not drawn";
        rect = platform::uiScreenRect(at(quad, path));
        EXPECT_TRUE(contains(cardRect, rect))
            << path << " " << describe(rect) << " spills out of the card " << describe(cardRect);
        EXPECT_TRUE(contains(safe, rect)) << path << " " << describe(rect) << " is outside the safe area";
      }
      for (std::size_t a = 0; a < texts.size(); ++a)
        for (std::size_t b = a + 1; b < texts.size(); ++b)
          EXPECT_FALSE(overlaps(texts[a].second, texts[b].second)) << texts[a].first << " overlaps " << texts[b].first;
      for (const char* figure : {"ZeroToSixty", "TopSpeed", "Climb", "Braking"}) {
        SceneObject& bar = at(quad, std::string("Card/") + figure + "/Bar");
        ASSERT_TRUE(events.isVisible(bar)) << figure << "'s bar is not drawn";
        EXPECT_TRUE(contains(cardRect, platform::uiScreenRect(bar))) << figure << "'s bar spills out of the card";
      }
    }
    for (int v = 0; v < catalogue::kVehicleCount; ++v)
      EXPECT_TRUE(seen[static_cast<std::size_t>(v)]) << "vehicle " << v << " never shown";

    click("CloseGarage");
    click("PlayBtn");
    SceneObject& best = at("levels[4]", "Best");
    ASSERT_TRUE(events.isVisible(best)) << "the best time is not drawn";
    EXPECT_EQ(best.get<platform::Text>()->text(), "00:34.12");
    const Rect bestRect = platform::uiScreenRect(best);
    EXPECT_TRUE(contains(platform::uiScreenRect(object("levels[4]")), bestRect))
        << "the best time " << describe(bestRect) << " spills out of its tile";
    EXPECT_FALSE(overlaps(bestRect, platform::uiScreenRect(at("levels[4]", "Label")))) << "over the level's number";
    for (int k = 0; k < 3; ++k) {
      SceneObject& star = at("levels[4]", "LevelStars[4]/Star[" + std::to_string(k) + "]");
      ASSERT_TRUE(events.isVisible(star)) << "star " << k;
      EXPECT_FALSE(overlaps(bestRect, platform::uiScreenRect(star))) << "over star " << k;
    }
  }
}

// The first visit's cards, stacked, cut nothing of the pages under them: on
// every touch screen and desktop window, each text and button of a page
// under a card is either wholly under it or clear of it, and the language
// card, which means to cover nothing, is clear of every one of them.
TEST_F(ScreenLayoutTest, OnEverySizeTheFirstVisitsCardsCoverWholeRowsOfThePagesUnderThemOrNone) {
  struct Stack {
    const char* card;   // the upper card
    const char* under;  // the page under it
    bool coversNone;
  };
  const Stack kStacks[] = {
      {"PrivacyPanel/Card", "SettingScr/Card", false},
      {"PrivacyPanel/Card", "LanguageScr/Card", true},
      {"LanguageScr/Card", "SettingScr/Card", true},
  };
  std::vector<TouchScreen> sizes(std::begin(kScreens), std::end(kScreens));
  sizes.insert(sizes.end(), std::begin(kDesktops), std::end(kDesktops));
  for (const TouchScreen& screen : sizes) {
    SCOPED_TRACE(screen.name);
    use(screen);
    startMenu(0);
    for (const Stack& stack : kStacks) {
      const Rect upper = platform::uiScreenRect(object(stack.card));
      int checked = 0;
      walk(object(stack.under), [&](SceneObject& o) {
        const auto* text = o.get<platform::Text>();
        const bool shows = (text && !text->text().empty()) || o.get<platform::Button>();
        if (!shows || !events.isVisible(o)) return;
        ++checked;
        const Rect r = platform::uiScreenRect(o);
        const std::string name = o.path() + " " + describe(r);
        if (stack.coversNone)
          EXPECT_FALSE(overlaps(r, upper)) << name << " is covered by " << stack.card << " " << describe(upper);
        else
          EXPECT_TRUE(contains(upper, r) || !overlaps(r, upper))
              << name << " is cut by the edge of " << stack.card << " " << describe(upper);
      });
      EXPECT_GT(checked, 2) << stack.under;
    }
  }
}

// The game controller's legend and the tilt gauge on every touch screen:
// drawn (the legend too on a phone), sized for the screen, inside the safe
// area and clear of every touch target in reach.
TEST_F(ScreenLayoutTest, OnEveryTouchScreenTheTiltGaugeAndTheControllerLegendFitBesideTheControls) {
  struct Case {
    const char* name;
    int scheme;
    const char* shown;  // what the scheme draws
  };
  const Case kCases[] = {{"tilt", 1, "TiltGauge"}, {"controller", 3, "ControllerLegend"}};
  for (const TouchScreen& screen : kScreens)
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(screen.name) + ", " + c.name);
      use(screen);
      engine.input().postPadConnected(c.scheme == 3);
      engine.input().postTilt(0);
      startLevel(c.scheme);
      if (!drawn(c.shown)) {
        ADD_FAILURE() << c.shown << " is not drawn";
        continue;
      }
      const Rect safe = platform::safeArea(engine);
      std::vector<std::string> parts;
      walk(object(c.shown), [&](SceneObject& o) {
        if (!events.isVisible(o)) return;
        const Rect r = platform::uiScreenRect(o);
        if (!contains(safe, r)) parts.push_back(o.path() + " " + describe(r) + " is outside the safe area");
        for (SceneObject* target : events.drawOrder())
          if (isTouchTarget(*target) && overlaps(r, platform::uiScreenRect(*target)))
            parts.push_back(o.path() + " " + describe(r) + " is under " + target->path());
      });
      std::string all;
      for (const std::string& p : parts) all += "\n  " + p;
      EXPECT_TRUE(parts.empty()) << all;
      // Tilted all the way either side, the marker stops at the gauge's ends.
      if (c.scheme == 1)
        for (float degrees : {-60.0f, 60.0f}) {
          engine.input().postTilt(degrees);
          frames(2);
          const Rect gauge = platform::uiScreenRect(object("TiltGauge"));
          const Rect marker = platform::uiScreenRect(object("TiltMarker"));
          EXPECT_TRUE(marker.center().x > gauge.min.x && marker.center().x < gauge.max().x)
              << "at " << degrees << " degrees the marker " << describe(marker) << " leaves the gauge "
              << describe(gauge);
          EXPECT_GT(std::abs(marker.center().x - gauge.center().x), gauge.size.x * 0.3f)
              << "at " << degrees << " degrees the marker stays near the middle";
        }
      engine.input().postPadConnected(false);
    }
}

}  // namespace
}  // namespace contenttest::screenlayouttest
