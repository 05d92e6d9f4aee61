// The menu scene as the game builds it: every object its three behaviours
// wire, the pages' navigation buttons, the level list scrolled to the newest
// open group, and the garage's vehicles turning in place with panels built
// from their tuning.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/Content.h"
#include "platform/AudioSource.h"
#include "platform/SceneObject.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/Ui.h"
#include "screens/LevelScreen.h"
#include "screens/MenuScreen.h"
#include "screens/VideoAdsScript.h"
#include "state/Catalogue.h"
#include "state/Keys.h"
#include "support/EngineFixture.h"
#include "vehicle/JsVehicleController.h"
#include "vehicle/VehicleTuning.h"

namespace contenttest::menuscenetest {
using namespace testsupport;
namespace {

using platform::SceneObject;

// Builds the real menu scene for each test, then drives it as a player would, by clicking buttons
// found by name, and reads back which objects are active, what labels say and what the settings
// hold. Settings that decide how the menu opens are written first, then start() loads the scene
// and fills `menu`, which is null until then. A test may call start() again after changing a
// setting: the scene is loaded afresh and `menu` looked up anew. Clicks change the scene in place,
// so the steps within a test build on each other.
class MenuSceneTest : public EngineFixture {
 protected:
  MenuSceneTest() {
    // Registration comes before start(), which asks for the menu by its scene name.
    content::registerScenes(engine);
    content::buildSurvivors(engine);
    engine.setScreenSize(platform::kReferenceCanvas);
  }
  // A later visit opens on the main page.
  void start(int onlyone = 2) {
    // Written before the load, so that the menu finds it when it decides which pages to open; the
    // first-visit tests use 0 here.
    settings.setInt(keys::onlyone, onlyone);
    ASSERT_TRUE(engine.loadSceneNow(scenes::Menu));
    frame();
    menu = engine.findObjects("MenuController").at(0)->get<MenuScreen>();
    ASSERT_NE(menu, nullptr);
  }
  // Takes the parents into account: an object that is active itself still counts as not shown
  // while the page holding it is hidden. Where only the object's own switch matters, the tests
  // read activeSelf() instead.
  bool shown(const std::string& path) { return object(path).activeInHierarchy(); }
  platform::Button& button(const std::string& name) { return *object(name).get<platform::Button>(); }
  LevelScreen& levelScreen() { return *object("LevelScr").get<LevelScreen>(); }

  MenuScreen* menu = nullptr;
};

TEST_F(MenuSceneTest, EveryWiredObjectIsThereNamedAfterItsField) {
  start();
  // The null check comes first and stops the test on failure, because the name check below
  // dereferences these same pointers.
  for (SceneObject* o :
       {menu->SelectBtn, menu->BuyBtn, menu->MusicON, menu->MusicOFF, menu->SoundON, menu->SoundOFF, menu->MenuScr,
        menu->LevelScr, menu->SettingScr, menu->QuitScr, menu->LanguageScr, menu->VehicleSelection, menu->hand1,
        menu->hand2, menu->hand3, menu->hand4, menu->hand5, menu->handLang, menu->PrivacyPanel})
    ASSERT_NE(o, nullptr);
  // Pairs each field with the name its object must have, so two fields wired to each other's
  // objects fail here although neither is null.
  const std::vector<std::pair<SceneObject*, std::string>> named{{menu->SelectBtn, "SelectBtn"},
                                                                {menu->BuyBtn, "BuyBtn"},
                                                                {menu->MusicON, "MusicON"},
                                                                {menu->MusicOFF, "MusicOFF"},
                                                                {menu->SoundON, "SoundON"},
                                                                {menu->SoundOFF, "SoundOFF"},
                                                                {menu->MenuScr, "MenuScr"},
                                                                {menu->LevelScr, "LevelScr"},
                                                                {menu->SettingScr, "SettingScr"},
                                                                {menu->QuitScr, "QuitScr"},
                                                                {menu->LanguageScr, "LanguageScr"},
                                                                {menu->VehicleSelection, "VehicleSelection"},
                                                                {menu->PrivacyPanel, "PrivacyPanel"},
                                                                {menu->hand1, "hand1"},
                                                                {menu->hand2, "hand2"},
                                                                {menu->hand3, "hand3"},
                                                                {menu->hand4, "hand4"},
                                                                {menu->hand5, "hand5"},
                                                                {menu->handLang, "handLang"}};
  for (const auto& [o, name] : named) EXPECT_EQ(o->name(), name);
  ASSERT_NE(menu->BuyPrice, nullptr);
  EXPECT_TRUE(menu->BuyPrice->object().parent() == menu->BuyBtn) << "the price is the buy button's label";
  // Three pages have a label named CoinsTxt, so each one is looked up by a path that starts with
  // its page.
  EXPECT_EQ(menu->CoinsTxt, object("MenuScr/CoinsTxt").get<platform::Text>());
  EXPECT_EQ(menu->GarageCoinsTxt, object("VehicleSelection/CoinsTxt").get<platform::Text>());
  ASSERT_NE(menu->backgrndMusic, nullptr);
  EXPECT_EQ(menu->backgrndMusic->object().name(), "backgrndMusic");

  // The sizes are asserted before the loops index these lists; a short list ends the test instead
  // of being read past its end.
  ASSERT_EQ(menu->Quads.size(), 5u);
  ASSERT_EQ(menu->QuadSpecs.size(), 5u);
  ASSERT_EQ(menu->ContBtn.size(), 4u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(menu->Quads[i]->name(), "Quads[" + std::to_string(i) + "]");
    EXPECT_EQ(menu->QuadSpecs[i]->name(), "QuadSpecs[" + std::to_string(i) + "]");
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(menu->ContBtn[i]->name(), "ContBtn[" + std::to_string(i) + "]");
    EXPECT_NE(menu->ContBtn[i]->get<platform::Image>(), nullptr);
    // The binding is compared as text, argument included. Control choices count from 0, so
    // ContBtn[2] must be bound to "ControlerNumber(2)".
    EXPECT_TRUE(menu->ContBtn[i]->get<platform::Button>()->boundTo("ControlerNumber(" + std::to_string(i) + ")"));
  }

  LevelScreen& levels = levelScreen();
  // The braces make the count unsigned to match size(), and they compile only because the count is
  // a constant that fits.
  ASSERT_EQ(levels.levels.size(), std::size_t{catalogue::kLevelCount});
  ASSERT_EQ(levels.LevelLocks.size(), std::size_t{catalogue::kLevelCount});
  for (int i = 0; i < catalogue::kLevelCount; ++i) {
    EXPECT_EQ(levels.levels[i]->name(), "levels[" + std::to_string(i) + "]");
    EXPECT_EQ(levels.LevelLocks[i]->name(), "LevelLocks[" + std::to_string(i) + "]");
    const platform::Button* b = levels.levels[i]->get<platform::Button>();
    ASSERT_NE(b, nullptr);
    // Level numbers count from 1 while the list counts from 0: levels[0] must call
    // "levelNumber(1)".
    EXPECT_TRUE(b->boundTo("levelNumber(" + std::to_string(i + 1) + ")")) << i;
  }
  EXPECT_EQ(levels.SkipLevelBtn, &object("SkipLevelBtn"));
  EXPECT_EQ(levels.CoinsTxt, object("LevelScr/CoinsTxt").get<platform::Text>());
  EXPECT_EQ(levels.LevelBar, object("LevelBar").get<platform::Scrollbar>());

  const VideoAdsScript* offer = object("MenuController").get<VideoAdsScript>();
  ASSERT_NE(offer, nullptr);
  EXPECT_EQ(offer->RewardAdsPanel, &object("RewardAdsPanel"));
  EXPECT_EQ(offer->RewardAdsPanel->parent(), menu->MenuScr) << "the offer is on the main page";
  // The offer and the main page must share one label object, not two that look alike.
  EXPECT_EQ(offer->coinstxt, menu->CoinsTxt);
  EXPECT_TRUE(object("RewardAdsPanel").find("VideoCoinsBtn")->get<platform::Button>()->boundTo("VideoAdCoins"));
  EXPECT_TRUE(button("QuitYes").boundTo("QuitBtn"));
  EXPECT_TRUE(errors().empty());
}

TEST_F(MenuSceneTest, TheNavigationButtonsOpenAndCloseTheirPages) {
  start();
  // An empty hiddenAfter claims nothing about other pages; it is used where a card opens over a
  // page that stays up.
  struct Step {
    const char* button;
    std::vector<const char*> shownAfter;
    std::vector<const char*> hiddenAfter;
  };
  // The order matters, as each step starts from the pages the one before left. LanguageBtn, for
  // example, opens its card with SettingScr still up, which is what CloseLanguage must then return
  // to.
  const std::vector<Step> steps{
      {"PlayBtn", {"LevelScr"}, {"MenuScr"}},
      {"CloseLevels", {"MenuScr"}, {"LevelScr"}},
      {"GarageBtn", {"VehicleSelection"}, {"MenuScr"}},
      {"CloseGarage", {"MenuScr"}, {"VehicleSelection"}},
      {"SettingsBtn", {"SettingScr"}, {"MenuScr"}},
      {"LanguageBtn", {"LanguageScr", "SettingScr"}, {}},
      {"CloseLanguage", {"SettingScr"}, {"LanguageScr"}},
      {"CloseSettings", {"MenuScr"}, {"SettingScr"}},
      {"QuitMenuBtn", {"QuitScr", "MenuScr"}, {}},
      {"QuitNo", {"MenuScr"}, {"QuitScr"}},
  };
  for (const Step& step : steps) {
    // No frame runs between the click and the checks, so a button has to switch its pages within
    // the click itself.
    button(step.button).click();
    for (const char* page : step.shownAfter) EXPECT_TRUE(shown(page)) << step.button << ": " << page;
    for (const char* page : step.hiddenAfter) EXPECT_FALSE(shown(page)) << step.button << ": " << page;
  }
  // Switched on by hand, so that the check below sees the button hide it rather than a notice that
  // was never up.
  object("PrivacyPanel").setActive(true);
  button("AcceptPrivacy").click();
  EXPECT_FALSE(shown("PrivacyPanel"));
  EXPECT_TRUE(errors().empty());
}

TEST_F(MenuSceneTest, TheLevelListShowsTheGroupOfTheNewestOpenLevel) {
  // Groups of four, four groups in view: the newest open level's group is
  // among the four shown, which are neighbours.
  for (int lockNumber : {1, 4, 5, 8, 9, 13, 17, 21, 25, 29, 33, catalogue::kLevelCount}) {
    // Each pass stores a newest open level and reloads the menu, so the list is laid out from that
    // value and not from the pass before.
    settings.setInt(keys::LockNumber, lockNumber);
    start();
    button("PlayBtn").click();
    frame();
    std::vector<int> inView;
    // Nine groups of four reach level 36, enough for the last level tried. The indices are
    // collected in ascending order, which the span check below relies on.
    for (int g = 0; g < 9; ++g)
      if (object("Group[" + std::to_string(g) + "]").activeSelf()) inView.push_back(g);
    ASSERT_EQ(inView.size(), 4u) << lockNumber;
    // With exactly four ascending indices, a span of 3 leaves no room for a gap: 2, 3, 4, 5
    // passes, while 2, 3, 4, 6 spans 4 and fails.
    EXPECT_EQ(inView.back() - inView.front(), 3) << lockNumber;
    // Levels 1 to 4 give group 0, level 5 gives group 1 and level 33 gives group 8; without the
    // minus one, level 4 would land in group 1.
    const int group = (lockNumber - 1) / 4;
    EXPECT_GE(group, inView.front()) << lockNumber;
    EXPECT_LE(group, inView.back()) << lockNumber;
    EXPECT_TRUE(shown("levels[" + std::to_string(lockNumber - 1) + "]")) << lockNumber;
    EXPECT_TRUE(button("levels[" + std::to_string(lockNumber - 1) + "]").interactable) << lockNumber;
    EXPECT_FALSE(object("LevelLocks[" + std::to_string(lockNumber - 1) + "]").activeSelf()) << lockNumber;
    // Index lockNumber is the level after the newest open one, which must still be locked. The
    // last level has none after it, so the index would run past the list.
    if (lockNumber < catalogue::kLevelCount) {
      EXPECT_FALSE(button("levels[" + std::to_string(lockNumber) + "]").interactable) << lockNumber;
    }
  }
}

TEST_F(MenuSceneTest, TheGarageVehiclesTurnInPlaceWithTheirControllersOff) {
  start();
  button("GarageBtn").click();
  std::vector<platform::Vec3> before;
  for (SceneObject* quad : menu->Quads) {
    const auto* body = quad->get<platform::RigidBody>();
    ASSERT_NE(body, nullptr);
    // A kinematic body is not moved by gravity or forces, and with the controller off as well,
    // neither physics nor driving can shift the vehicle on its stand.
    EXPECT_TRUE(body->isKinematic());
    EXPECT_FALSE(quad->get<JsVehicleController>()->enabled());
    before.push_back(quad->position());
  }
  const platform::Vec3 forward = menu->Quads[0]->forward();
  simulate(5);
  for (std::size_t i = 0; i < menu->Quads.size(); ++i)
    EXPECT_LT(glm::length(menu->Quads[i]->position() - before[i]), 1e-3f) << i;
  // Five seconds at 12 degrees a second is 60 degrees, and two unit vectors 60 degrees apart
  // differ by a length of 1.0. The limit of 0.5 is reached at about 29 degrees, so small timing
  // differences do not matter.
  EXPECT_GT(glm::length(menu->Quads[0]->forward() - forward), 0.5f) << "the turntable turns (12 degrees a second)";
  button("NextBtn").click();
  EXPECT_TRUE(menu->Quads[1]->activeInHierarchy());
  EXPECT_FALSE(menu->Quads[0]->activeInHierarchy());
}

// Every coin label shows the balance each time its page is shown, whatever
// changed it meanwhile on another page (a purchase, a coin offer's payment,
// a coin unlock), and the garage shows its own balance through a purchase.
TEST_F(MenuSceneTest, EveryCoinLabelShowsTheBalanceWheneverItsPageIsShown) {
  const int price = catalogue::kVehicles[1].price;
  // Enough for both payments with 300 left over: the unlock leaves price + 300, the purchase
  // leaves 300.
  const int start = price + catalogue::kUnlockCost + 300;
  settings.setInt(keys::coins, start);
  settings.setInt(keys::LevelNumber, 2);  // below the coin offer's first level: no ad checks
  // The local `start` hides the fixture's method of that name, hence `this->`.
  this->start();
  // Looks the label up again on each call, so it returns the text as it is at that moment.
  auto coinsOn = [&](const char* page) {
    return object(std::string(page) + "/CoinsTxt").get<platform::Text>()->text();
  };
  EXPECT_EQ(coinsOn("MenuScr"), std::to_string(start));

  // A coin unlock on the level page, then the main page.
  button("PlayBtn").click();
  EXPECT_EQ(coinsOn("LevelScr"), std::to_string(start));
  button("SkipLevelBtn").click();
  const int afterUnlock = start - catalogue::kUnlockCost;
  // The stored balance is asserted before the label, which tells a wrong payment apart from a
  // label that was not refreshed.
  ASSERT_EQ(settings.getInt(keys::coins), afterUnlock);
  EXPECT_EQ(coinsOn("LevelScr"), std::to_string(afterUnlock));
  button("CloseLevels").click();
  EXPECT_EQ(coinsOn("MenuScr"), std::to_string(afterUnlock));

  // The garage shows the balance when opened and after a purchase; the
  // other pages show it when next opened.
  button("GarageBtn").click();
  ASSERT_TRUE(shown("VehicleSelection/CoinsTxt"));
  EXPECT_EQ(coinsOn("VehicleSelection"), std::to_string(afterUnlock));
  // One step on from the first vehicle selects index 1, the one whose price was put into the
  // starting balance.
  button("NextBtn").click();
  button("BuyBtn").click();
  const int afterPurchase = afterUnlock - price;
  ASSERT_EQ(settings.getInt(keys::coins), afterPurchase);
  EXPECT_EQ(coinsOn("VehicleSelection"), std::to_string(afterPurchase));
  button("CloseGarage").click();
  EXPECT_EQ(coinsOn("MenuScr"), std::to_string(afterPurchase));
  button("PlayBtn").click();
  EXPECT_EQ(coinsOn("LevelScr"), std::to_string(afterPurchase));

  // A payment made while a page is hidden (the coin offer pays on the main
  // page) shows on that page and on the garage when they open.
  button("CloseLevels").click();
  // Writes the balance straight into the settings, with no button involved, so the labels below
  // can only be right if opening a page reads the balance again.
  settings.setInt(keys::coins, afterPurchase + catalogue::kCoinOfferReward);
  button("PlayBtn").click();
  EXPECT_EQ(coinsOn("LevelScr"), std::to_string(afterPurchase + catalogue::kCoinOfferReward));
  button("CloseLevels").click();
  button("GarageBtn").click();
  EXPECT_EQ(coinsOn("VehicleSelection"), std::to_string(afterPurchase + catalogue::kCoinOfferReward));
  // Adds one failure for each error, so that the report carries its text.
  for (const std::string& e : errors()) ADD_FAILURE() << e;
}

// The labels that show the game's figures keep their texts, character for
// character, as the catalogue formats them.
TEST_F(MenuSceneTest, TheLabelsShowTheGamesFigures) {
  start();
  auto label = [&](const char* path) { return object(path).find("Label")->get<platform::Text>()->text(); };
  // The non-ASCII characters are spelled as UTF-8 bytes, which keeps the comparison independent of
  // how the source is encoded. The space after each escape also ends it.
  EXPECT_EQ(object("Tagline").get<platform::Text>()->text(), "Five trucks \xC2\xB7 35 courses");
  EXPECT_EQ(label("VideoCoinsBtn"), "\xE2\x96\xB6  FREE 2,500 COINS");
  EXPECT_EQ(label("SkipLevelBtn"), "UNLOCK NEXT LEVEL  \xC2\xB7  2,500 COINS");
}

TEST_F(MenuSceneTest, EachVehiclePanelShowsItsTuningAndPrice) {
  start();
  // The tunings, the catalogue, the measured figures and the panels share one vehicle order, so a
  // single index serves them all.
  const auto tunings = vehicleTunings();
  for (int i = 0; i < catalogue::kVehicleCount; ++i) {
    const catalogue::Vehicle& vehicle = catalogue::kVehicles[i];
    // The garage is not opened in this test: the panels must already hold their figures after the
    // menu's first frame.
    SceneObject& card = *menu->QuadSpecs[i]->find("Card");
    auto text = [&](const char* path) { return card.find(path)->get<platform::Text>()->text(); };
    EXPECT_EQ(text("Name"), vehicle.name);
    EXPECT_EQ(text("Price"), vehicle.price == 0 ? "FREE" : catalogue::coinsCaption(vehicle.price));
    // The cast drops the fraction and does not round, so 99.9 would have to read "99 km/h".
    EXPECT_EQ(text("TopSpeed/Value"), std::to_string(static_cast<int>(kMeasuredTopSpeedKmh[i])) + " km/h");
    // Each measured figure's bar: full for the best of the five (the last
    // vehicle, the top of the ladder), shorter for every other.
    for (const char* figure : {"ZeroToSixty", "TopSpeed", "Climb", "Braking"}) {
      SCOPED_TRACE(figure);
      const float fill = card.find(std::string(figure) + "/Bar/Fill")->get<platform::Image>()->fillAmount();
      if (i == catalogue::kVehicleCount - 1) {
        EXPECT_FLOAT_EQ(fill, 1.0f);
      } else {
        // The lower limit keeps even the weakest vehicle's bar clearly visible; a vehicle that
        // equals the best may fill its bar too.
        EXPECT_GT(fill, 0.3f);
        EXPECT_LE(fill, 1.0f);
      }
    }
    // The literal is split because a hex escape takes in every hex digit that follows: joined, the
    // final 4 would become part of \x97.
    EXPECT_EQ(text("Drive/Value"), tunings[i].enable4x4 ? "4\xC3\x97"
                                                          "4"
                                                        : "Front wheels");
    // Only the unit is checked for each vehicle; the two exact texts after the loop pin the
    // format, a comma for thousands and one decimal for metres.
    EXPECT_NE(text("Mass/Value").find(" kg"), std::string::npos);
  }
  EXPECT_EQ(menu->QuadSpecs[3]->find("Card/Mass/Value")->get<platform::Text>()->text(), "2,400 kg");
  EXPECT_EQ(menu->QuadSpecs[0]->find("Card/Braking/Value")->get<platform::Text>()->text(), "18.7 m");
}

}  // namespace
}  // namespace contenttest::menuscenetest
