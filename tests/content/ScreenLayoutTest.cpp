// Every screen of the game on phones and tablets: on each screen size and
// density, each scene and page a player reaches is walked touch target by
// touch target. Every one a player can reach (not covered by a page opened
// over it) lies on the screen, inside the safe area, at least the minimum
// touch size tall, and overlaps no other; the scrolled lists' entries outside
// their viewports are hidden, so only the entries in view are walked.

#include <gtest/gtest.h>

#include <algorithm>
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

  SceneObject& object(const std::string& path) {
    auto found = engine.findObjects(path);
    EXPECT_EQ(found.size(), 1u) << path;
    return *found.at(0);
  }
  void click(const std::string& path) {
    object(path).get<platform::Button>()->click();
    frames(2);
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

}  // namespace
}  // namespace contenttest::screenlayouttest
