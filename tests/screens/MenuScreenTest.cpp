// The main menu's controller: the page each visit opens on (the first-run
// guidance, the return from a result), the garage's browsing and purchases,
// the music, sound and control-scheme buttons, and the back key.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/AudioSource.h"
#include "platform/ui/Ui.h"
#include "screens/MenuScreen.h"
#include "screens/RefusingFileStore.h"
#include "state/Catalogue.h"
#include "state/Flow.h"
#include "state/Keys.h"
#include "support/EngineFixture.h"

namespace menutest {
using namespace testsupport;
namespace {

using platform::Scene;
using platform::SceneObject;
using Strings = std::vector<std::string>;

// Vehicle `index`'s price and its labels, from the catalogue.
int price(int index) {
  // The index is 0-based, while names and keys count from 1: index 1 is vehicle 2, owned through
  // "quad2".
  return catalogue::kVehicles[static_cast<std::size_t>(index)].price;
}
std::string buy(int index) {
  return catalogue::buyLabel(price(index));
}
std::string notEnough(int index) {
  return catalogue::notEnoughLabel(price(index));
}

const glm::vec4 kWhite{1, 1, 1, 1};
const glm::vec4 kGreen{0, 1, 0, 1};
// Differs from both white and green, so a button the controller forgot to colour matches neither
// expectation.
const glm::vec4 kSceneTint{0.2f, 0.3f, 0.4f, 1};  // what the scene gives the control buttons

// shown() keeps the order of the list it is given, so expected hint lists must be written in this
// order, handLang first.
const Strings kHints{"handLang", "hand1", "hand2", "hand3", "hand4", "hand5"};

// Every stored key and value, as text, to compare a whole store.
Strings storeOf(platform::SettingsStore& store) {
  // Entries appear in the order the store returns them, so a list is compared with another one
  // taken from the same store. A value is either an int or a string; both become "key=value".
  Strings out;
  for (const auto& e : store.all())
    out.push_back(e.key + "=" +
                  (std::holds_alternative<int>(e.value) ? std::to_string(std::get<int>(e.value))
                                                        : std::get<std::string>(e.value)));
  return out;
}

// Tests store their keys, call startMenu() and then look objects up by name through `objects`.
// Several tests call startMenu() once per case; the settings carry over between those calls, so
// each case must reset the keys it depends on.
class MenuScreenTest : public EngineFixture {
 protected:
  // A "Menu" scene with one root object per field the controller names, each
  // starting active or not as `initial` says, and runs its first frame.
  void startMenu(bool initial = false) {
    engine.registerScene(scenes::extra, [](Scene&) {});
    loadNow(scenes::Menu, [this, initial](Scene& s) {
      // The entries point into the previous scene when startMenu() is called again, so they are
      // dropped before the new objects are entered.
      objects.clear();
      auto object = [&](const std::string& name) {
        SceneObject& o = s.create(name);
        o.setActive(initial);
        objects[name] = &o;
        return &o;
      };
      // The controller sits on an object of its own that is not in `objects` and not affected by
      // `initial`, so it runs even when all the pages start hidden.
      menu = &s.create("MenuController").add<MenuScreen>();
      menu->SelectBtn = object("SelectBtn");
      menu->BuyBtn = object("BuyBtn");
      menu->BuyPrice = &object("BuyPrice")->add<platform::Text>();
      // Placeholder that shows whether the controller wrote a label: it stays "--" as long as no
      // vehicle for sale has been displayed.
      menu->BuyPrice->setText("--");
      menu->CoinsTxt = &object("CoinsTxt")->add<platform::Text>();
      menu->CoinsTxt->setText("--");
      menu->MusicON = object("MusicON");
      menu->MusicOFF = object("MusicOFF");
      menu->SoundON = object("SoundON");
      menu->SoundOFF = object("SoundOFF");
      for (int i = 0; i < 5; ++i) {
        // The names must have the form "Quads[2]", because shownOf() and displayed() rebuild or
        // take apart exactly that form.
        menu->Quads.push_back(object("Quads[" + std::to_string(i) + "]"));
        menu->QuadSpecs.push_back(object("QuadSpecs[" + std::to_string(i) + "]"));
      }
      for (int i = 0; i < 4; ++i) {
        SceneObject* button = object("ContBtn[" + std::to_string(i) + "]");
        button->add<platform::Image>().color = kSceneTint;
        // Each button passes its own index to the handler, so a click in a test also covers the
        // binding.
        button->add<platform::Button>().bind(*menu, "ControlerNumber", i);
        menu->ContBtn.push_back(button);
      }
      menu->MenuScr = object("MenuScr");
      menu->LevelScr = object("LevelScr");
      menu->SettingScr = object("SettingScr");
      menu->QuitScr = object("QuitScr");
      menu->LanguageScr = object("LanguageScr");
      menu->VehicleSelection = object("VehicleSelection");
      menu->hand1 = object("hand1");
      menu->hand2 = object("hand2");
      menu->hand3 = object("hand3");
      menu->hand4 = object("hand4");
      menu->hand5 = object("hand5");
      menu->handLang = object("handLang");
      menu->backgrndMusic = &object("backgrndMusic")->add<platform::AudioSource>();
      menu->PrivacyPanel = object("PrivacyPanel");
    });
    frame();
  }

  // All these objects are roots, so an object's own flag is also its visibility. A misspelt name
  // makes at() throw instead of passing as hidden.
  bool on(const std::string& name) const { return objects.at(name)->activeSelf(); }
  // The objects of this list that are shown, e.g. {"Quads[2]"}.
  Strings shown(const Strings& names) const {
    Strings out;
    for (const auto& n : names)
      if (on(n)) out.push_back(n);
    return out;
  }
  Strings shownOf(const std::string& list, int n) const {
    Strings names;
    for (int i = 0; i < n; ++i) names.push_back(list + "[" + std::to_string(i) + "]");
    return shown(names);
  }
  // The index whose model and panel are the only ones shown, -1 when that is not so.
  int displayed() const {
    // Exactly one model and one panel must be shown and their indices must match. For "Quads[2]"
    // the character at position 6 is '2', which gives 2; this works for single digits only.
    // Everything shown, nothing shown or a mismatched pair all give -1.
    const Strings models = shownOf("Quads", 5), panels = shownOf("QuadSpecs", 5);
    if (models.size() != 1 || panels.size() != 1) return -1;
    const int index = models[0][6] - '0';
    return panels[0] == "QuadSpecs[" + std::to_string(index) + "]" ? index : -1;
  }
  glm::vec4 tintOf(int i) const {
    return objects.at("ContBtn[" + std::to_string(i) + "]")->get<platform::Image>()->color;
  }
  std::string text(const std::string& name) const { return objects.at(name)->get<platform::Text>()->text(); }
  // The assertion leaves only this helper: after an unknown handler the test is marked as failed
  // but goes on with its next line.
  void call(const std::string& handler) { ASSERT_TRUE(menu->callHandler(handler)) << handler; }

  MenuScreen* menu = nullptr;
  std::map<std::string, SceneObject*> objects;
};

TEST_F(MenuScreenTest, TheFirstVisitOpensTheSettingsWithTheGuidanceWhateverTheSceneShows) {
  // Running with all objects active and then all inactive separates what the controller sets from
  // what it leaves: a page that merely equals `initial` was not touched.
  for (bool initial : {false, true}) {
    SCOPED_TRACE(initial ? "scene objects active" : "scene objects inactive");
    // The visit counter has to go back to 0 each time, because the first pass raises it to 1 and
    // the next one would be a second visit.
    settings.setInt(keys::onlyone, 0);
    flow::EndingBool = true;  // not consulted on the first visit
    // A nearly stopped clock, as a visit may inherit it; opening the menu must bring it back to 1.
    engine.setTimeScale(0.001f);
    startMenu(initial);
    EXPECT_FLOAT_EQ(engine.timeScale(), 1);
    EXPECT_EQ(settings.getInt(keys::onlyone), 1);
    EXPECT_FALSE(on("MenuScr"));
    EXPECT_TRUE(on("SettingScr"));
    EXPECT_TRUE(on("LanguageScr"));
    EXPECT_TRUE(on("PrivacyPanel"));
    EXPECT_EQ(on("LevelScr"), initial);
    EXPECT_EQ(on("VehicleSelection"), initial);
    EXPECT_TRUE(flow::EndingBool);
    // The visit turns on all the hints but hand2 and does not hide that one, so it is visible at
    // the start only when the scene showed it.
    const Strings hintsAtStart = initial ? kHints : Strings{"handLang", "hand1", "hand3", "hand4", "hand5"};
    EXPECT_EQ(shown(kHints), hintsAtStart);

    // A fresh store: vehicle 1 with its select button, scheme 0, music off, sound on.
    EXPECT_EQ(displayed(), 0);
    EXPECT_TRUE(on("SelectBtn"));
    EXPECT_FALSE(on("BuyBtn"));
    EXPECT_EQ(tintOf(0), kGreen);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(tintOf(i), kWhite) << i;
    // The two keys have opposite senses: 0 means off for music, but on for sound.
    EXPECT_TRUE(on("MusicOFF"));
    EXPECT_FALSE(on("MusicON"));
    EXPECT_FALSE(on("backgrndMusic"));
    EXPECT_TRUE(on("SoundON"));
    EXPECT_FALSE(on("SoundOFF"));
    EXPECT_FALSE(engine.audioPaused());
    EXPECT_EQ(text("CoinsTxt"), "0");

    // The steps enclose the sixth second: at 5.9 s the hints are unchanged, at 6.1 s handLang has
    // given way to hand2.
    simulate(5.9);
    EXPECT_EQ(shown(kHints), hintsAtStart);
    simulate(0.2);
    EXPECT_EQ(shown(kHints), (Strings{"hand2", "hand3", "hand4", "hand5"}));
  }
}

TEST_F(MenuScreenTest, TheSecondVisitEndsTheGuidanceAndOpensTheMenuOrAfterAResultTheLevelScreen) {
  // All four combinations are run, since the ending flag chooses the page and `initial` shows
  // which objects the visit decides at all.
  for (bool ending : {false, true}) {
    for (bool initial : {false, true}) {
      SCOPED_TRACE(std::string(ending ? "after a result" : "no result") + (initial ? ", active" : ", inactive"));
      settings.setInt(keys::onlyone, 1);
      settings.setInt(keys::coins, 10 * price(4));  // the garage is not opened on the second visit
      flow::EndingBool = ending;
      startMenu(initial);
      EXPECT_EQ(settings.getInt(keys::onlyone), 2);
      EXPECT_EQ(shown(kHints), Strings{});
      EXPECT_FALSE(on("PrivacyPanel"));
      EXPECT_EQ(on("LevelScr"), ending);
      EXPECT_EQ(on("MenuScr"), !ending);
      // The flag is consumed by this visit, so a later one does not open the level screen again
      // for the same result.
      EXPECT_FALSE(flow::EndingBool);
      for (const char* untouched : {"SettingScr", "LanguageScr", "QuitScr", "VehicleSelection"})
        EXPECT_EQ(on(untouched), initial) << untouched;
      EXPECT_EQ(displayed(), 0);
      // Longer than the six seconds after which the first visit changes its hints, so a step
      // scheduled by mistake would have shown itself.
      simulate(7);
      EXPECT_EQ(shown(kHints), Strings{}) << "no guidance step is scheduled";
    }
  }
}

TEST_F(MenuScreenTest, LaterVisitsOpenTheMenuOrAfterAResultTheGarageOnAVehicleTheBalanceNowBuys) {
  struct Case {
    std::string what;
    int coins;
    bool owned[4];  // "quad2" ... "quad5"
    bool ending;
    std::string page;  // the page opened instead of MenuScr, or "MenuScr"
    int index;         // the vehicle on display
    std::string price;
  };
  // The garage opens only when the balance is above the price: exactly price(1) leads to the level
  // screen, one coin more to vehicle 2. Only the first unowned vehicle counts. With vehicles 2 and
  // 3 owned, price(2) + 2000 does not reach vehicle 4, so the level screen opens.
  const Case cases[] = {
      {"no result", 10 * price(4), {}, false, "MenuScr", 0, "--"},
      {"exactly the price of vehicle 2", price(1), {}, true, "LevelScr", 0, "--"},
      {"one coin above it", price(1) + 1, {}, true, "VehicleSelection", 1, buy(1)},
      {"the first unowned in order", price(3) + 1, {}, true, "VehicleSelection", 1, buy(1)},
      {"vehicle 2 owned", price(2) + 2000, {true}, true, "VehicleSelection", 2, buy(2)},
      {"the first unowned is beyond the balance", price(2) + 2000, {true, true}, true, "LevelScr", 0, "--"},
      {"an owned one is skipped", price(4) + 1, {true, true, false, false}, true, "VehicleSelection", 3, buy(3)},
      {"the last one", price(4) + 1, {true, true, true, false}, true, "VehicleSelection", 4, buy(4)},
      {"all owned", 5 * price(4), {true, true, true, true}, true, "LevelScr", 0, "--"},
  };
  for (const Case& c : cases) {
    for (bool initial : {false, true}) {
      SCOPED_TRACE(c.what + (initial ? ", scene objects active" : ", scene objects inactive"));
      settings.setInt(keys::onlyone, 2);
      settings.setInt(keys::coins, c.coins);
      settings.setInt(keys::player, 0);
      // Written for all four vehicles in each case, or ownership from the previous case would
      // remain. Position 0 of `owned` belongs to "quad2".
      for (int k = 0; k < 4; ++k) settings.setInt("quad" + std::to_string(k + 2), c.owned[k] ? 1 : 0);
      flow::EndingBool = c.ending;
      startMenu(initial);
      EXPECT_EQ(settings.getInt(keys::onlyone), 2);
      EXPECT_FALSE(flow::EndingBool);
      EXPECT_FALSE(on("PrivacyPanel"));
      EXPECT_EQ(shown(kHints), initial ? kHints : Strings{}) << "the hints are left as they are";
      // The menu page is always decided; the level screen is hidden only with
      // the menu page, and the garage is never hidden here.
      EXPECT_EQ(on("MenuScr"), c.page == "MenuScr");
      EXPECT_EQ(on("LevelScr"), c.page == "LevelScr" || (initial && c.page != "MenuScr"));
      EXPECT_EQ(on("VehicleSelection"), c.page == "VehicleSelection" || initial);
      EXPECT_EQ(menu->selectedIndexForTests(), c.index);
      EXPECT_EQ(displayed(), c.index);
      EXPECT_EQ(text("BuyPrice"), c.price);
      // In these cases the display is either the free vehicle, index 0, or one not yet owned, so
      // the index alone tells which button is due.
      EXPECT_EQ(on("BuyBtn"), c.index != 0);
      EXPECT_EQ(on("SelectBtn"), c.index == 0);
      EXPECT_EQ(settings.getInt(keys::player), 0) << "opening the garage selects nothing";
      EXPECT_EQ(settings.getInt(keys::coins), c.coins);
    }
  }
}

TEST_F(MenuScreenTest, AVehicleIndexOutsideTheGarageShowsAndHidesNothing) {
  // "player" outside 0 ... 4: nothing is shown or hidden for it.
  settings.setInt(keys::onlyone, 2);
  // Everything starts shown here, so any hiding for the invalid index would be noticed. Browsing
  // must not pull the index back into range either: it stays 7.
  settings.setInt(keys::player, 7);
  startMenu(true);
  EXPECT_EQ(shownOf("Quads", 5).size(), 5u);
  EXPECT_EQ(shownOf("QuadSpecs", 5).size(), 5u);
  EXPECT_TRUE(on("SelectBtn"));
  EXPECT_TRUE(on("BuyBtn"));
  call("NextQuad");
  call("PreviousQuad");
  EXPECT_EQ(menu->selectedIndexForTests(), 7);
  EXPECT_EQ(shownOf("Quads", 5).size(), 5u);
}

TEST_F(MenuScreenTest, NextAndPreviousWrapRoundAndShowTheRightButton) {
  // With two visits behind it the menu opens without guidance, which keeps this test to the garage
  // alone.
  settings.setInt(keys::onlyone, 2);
  settings.setInt(keys::quad3, 1);  // vehicle 3 (index 2) owned
  startMenu();
  // A label marks a vehicle for sale at that index; index 0 is free and index 2 was made owned
  // above, so those two expect the select button.
  const std::string labels[] = {"", buy(1), "", buy(3), buy(4)};
  auto check = [&](int index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(menu->selectedIndexForTests(), index);
    EXPECT_EQ(displayed(), index);
    const bool owned = labels[index].empty();
    EXPECT_EQ(on("SelectBtn"), owned);
    EXPECT_EQ(on("BuyBtn"), !owned);
    if (!owned) {
      EXPECT_EQ(text("BuyPrice"), labels[index]);
    }
  };
  // Five steps from index 0 pass through the whole garage and wrap from 4 to 0. The second loop
  // starts there, so its first step wraps the other way, from 0 to 4.
  for (int expected : {1, 2, 3, 4, 0}) {
    call("NextQuad");
    check(expected);
  }
  for (int expected : {4, 3, 2, 1, 0}) {
    call("PreviousQuad");
    check(expected);
  }
}

TEST_F(MenuScreenTest, APurchaseNeedsAtLeastThePriceAndTakesExactlyIt) {
  struct Case {
    int index;
    int coins;
    bool bought;
    std::string label;  // BuyPrice after a refused purchase
  };
  // The purchase accepts a balance equal to the price, unlike the automatic opening of the garage,
  // which wants more. For vehicle 4, price(3) + 1 leaves one coin; one coin less than the price is
  // refused with the label that names the shortfall.
  const Case cases[] = {
      {1, price(1), true, ""},     {1, price(1) - 1, false, notEnough(1)},
      {2, price(2), true, ""},     {2, price(2) - 1, false, notEnough(2)},
      {3, price(3) + 1, true, ""}, {3, price(3) - 1, false, notEnough(3)},
      {4, price(4), true, ""},     {4, 0, false, notEnough(4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + " with " + std::to_string(c.coins));
    settings.setInt(keys::onlyone, 2);
    settings.setInt(keys::player, 0);
    settings.setInt(keys::coins, c.coins);
    // The store is shared by the cases, so a vehicle bought in one would already be owned in the
    // next.
    for (const char* key : {keys::quad2, keys::quad3, keys::quad4, keys::quad5}) settings.setInt(key, 0);
    startMenu();
    for (int i = 0; i < c.index; ++i) call("NextQuad");
    // Taken after the set-up and the browsing, so the comparison covers the purchase alone.
    const Strings before = storeOf(settings);
    call("QuadPurchaser");
    const std::string key = "quad" + std::to_string(c.index + 1);
    if (c.bought) {
      EXPECT_EQ(settings.getInt(keys::coins), c.coins - price(c.index));
      EXPECT_EQ(settings.getInt(key), 1);
      EXPECT_TRUE(on("SelectBtn"));
      EXPECT_FALSE(on("BuyBtn"));
      EXPECT_EQ(settings.getInt(keys::player), 0) << "buying does not select";
      // Selecting is a step of its own: this handler stores the displayed index as the player's
      // vehicle, which the purchase left at 0.
      call("SelectBrn");
      EXPECT_EQ(settings.getInt(keys::player), c.index);
    } else {
      EXPECT_EQ(storeOf(settings), before) << "a refused purchase changes no key";
      EXPECT_EQ(text("BuyPrice"), c.label);
      EXPECT_FALSE(on("SelectBtn"));
      EXPECT_TRUE(on("BuyBtn"));
    }
    EXPECT_EQ(text("CoinsTxt"), std::to_string(settings.getInt(keys::coins)));
  }
}

TEST_F(MenuScreenTest, BuyingTheFreeVehicleOnlyRefreshesTheBalance) {
  settings.setInt(keys::onlyone, 2);
  settings.setInt(keys::coins, 700);
  startMenu();
  // Changed behind the controller's back: its label still says 700, so "900" can appear only if
  // the handler reads the balance again.
  settings.setInt(keys::coins, 900);  // a payment elsewhere on the page
  const Strings before = storeOf(settings);
  call("QuadPurchaser");
  EXPECT_EQ(storeOf(settings), before);
  EXPECT_EQ(text("CoinsTxt"), "900");
  EXPECT_TRUE(on("SelectBtn"));
}

TEST_F(MenuScreenTest, MusicFollowsItsKeyAndItsButtonTogglesIt) {
  // The visit counter is not set, so the first pass is a first visit and the second pass a second
  // one; the music must follow its key on both.
  for (int music : {0, 1}) {
    SCOPED_TRACE(music);
    settings.setInt(keys::Music, music);
    startMenu(music == 0);  // the scene shows the opposite of the key
    EXPECT_EQ(on("MusicON"), music != 0);
    EXPECT_EQ(on("MusicOFF"), music == 0);
    EXPECT_EQ(on("backgrndMusic"), music != 0);
    // Two presses, there and back: starting from 0 the key becomes 1 and then 0 again, with
    // buttons and music source following each time.
    for (int expected : {1 - music, music}) {
      call("MusicBtn");
      EXPECT_EQ(settings.getInt(keys::Music), expected);
      EXPECT_EQ(on("MusicON"), expected != 0);
      EXPECT_EQ(on("MusicOFF"), expected == 0);
      EXPECT_EQ(on("backgrndMusic"), expected != 0);
    }
  }
}

TEST_F(MenuScreenTest, SoundFollowsItsKeyAndItsButtonPausesTheListener) {
  for (int sound : {0, 1}) {
    SCOPED_TRACE(sound);
    settings.setInt(keys::Sound, sound);
    // Set to the opposite of what the key asks for, so the expected state can come only from the
    // menu's start applying the key.
    engine.setAudioPaused(sound == 0);  // the opposite of the key
    startMenu(sound == 0);
    EXPECT_EQ(engine.audioPaused(), sound != 0);
    EXPECT_EQ(on("SoundOFF"), sound != 0);
    EXPECT_EQ(on("SoundON"), sound == 0);
    for (int expected : {1 - sound, sound}) {
      call("SoundBtn");
      EXPECT_EQ(settings.getInt(keys::Sound), expected);
      EXPECT_EQ(engine.audioPaused(), expected != 0);
      EXPECT_EQ(on("SoundOFF"), expected != 0);
      EXPECT_EQ(on("SoundON"), expected == 0);
    }
  }
}

TEST_F(MenuScreenTest, TheChosenControlSchemeIsGreenAndTheOthersWhite) {
  settings.setInt(keys::onlyone, 2);
  settings.setInt(keys::controlN, 2);
  startMenu();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tintOf(i), i == 2 ? kGreen : kWhite) << i;
  for (int chosen : {3, 0, 1}) {
    SCOPED_TRACE(chosen);
    // Clicking the button instead of calling the handler also checks the index bound to it. The
    // previous green button must turn white in the same step, as exactly one scheme is chosen.
    objects.at("ContBtn[" + std::to_string(chosen) + "]")->get<platform::Button>()->click();
    EXPECT_EQ(settings.getInt(keys::controlN), chosen);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tintOf(i), i == chosen ? kGreen : kWhite) << i;
  }
}

TEST_F(MenuScreenTest, HoldingTheBackKeyShowsTheQuitPage) {
  settings.setInt(keys::onlyone, 2);
  startMenu();
  frames(3);
  EXPECT_FALSE(on("QuitScr"));
  // The key stays down until the release is posted below. The page is shown in each frame with the
  // key down, not just on the press, so closing it has no lasting effect before the release.
  engine.input().postKey(platform::Key::Escape, true);
  frame();
  EXPECT_TRUE(on("QuitScr"));
  objects.at("QuitScr")->setActive(false);  // the quit page's own button closes it
  frame();
  EXPECT_TRUE(on("QuitScr")) << "shown again while the key is held";
  engine.input().postKey(platform::Key::Escape, false);
  frame();
  // Closed once more after the release: three frames without the key must not bring the page back.
  objects.at("QuitScr")->setActive(false);
  frames(3);
  EXPECT_FALSE(on("QuitScr"));
}

// A purchase whose second write fails takes no coins: the price and the
// vehicle commit together.
TEST(MenuScreenStoreTest, APurchaseThatCannotMarkTheVehicleOwnedKeepsTheCoins) {
  screenstest::RefusingFileStore run("menu-store");
  const catalogue::Vehicle& vehicle = catalogue::kVehicles[1];
  run.settings.setInt(keys::onlyone, 2);
  run.settings.setInt(keys::player, 1);  // the garage opens on vehicle 2
  run.settings.setInt(keys::coins, vehicle.price + 100);
  // Switched on after the starting values are stored and before the scene loads, so the purchase
  // meets the refusal while the store already holds its data.
  run.refuseWrites(vehicle.ownedKey, "vehicle refused by the test");
  MenuScreen* menu = nullptr;
  // The controller runs without any of its pages or buttons, so start and purchase must cope with
  // absent objects.
  run.engine.registerScene(scenes::Menu, [&menu](Scene& s) { menu = &s.create("MenuController").add<MenuScreen>(); });
  ASSERT_TRUE(run.engine.loadSceneNow(scenes::Menu));
  run.engine.frame(kFrameDt);
  // Makes sure the purchase is aimed at the vehicle whose key is refused; at index 0 nothing would
  // be bought and the checks on the coins would prove nothing.
  ASSERT_EQ(menu->selectedIndexForTests(), 1);
  menu->QuadPurchaser();
  EXPECT_EQ(run.settings.getInt(keys::coins), vehicle.price + 100);
  EXPECT_EQ(run.settings.getInt(vehicle.ownedKey), 0);
  // The balance exceeds the price by 100, so the purchase is not turned down for lack of coins.
  // The logged refusal confirms that the ownership write was reached, and that the price was given
  // back with it.
  EXPECT_TRUE(run.log.contains("vehicle refused by the test"));
}

}  // namespace
}  // namespace menutest
