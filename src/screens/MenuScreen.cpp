/*
 * Runs the menu scene from the settings store: onStart restores the stored vehicle, control
 * scheme, coins, music and sound, and openStartPage picks the page by a visit counter and by
 * flow::EndingBool, which it clears once used. The button handlers then write their choices to the
 * store and update the display. The vehicle on display lives in selectedIndex alone, so after a
 * change to it QuadFunction must run for the buttons and QuadChanger for the models. Browsing
 * stores nothing; SelectBrn makes the choice lasting.
 */
#include "screens/MenuScreen.h"

#include <cstddef>
#include <string>

#include "platform/AudioSource.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "platform/ui/Ui.h"
#include "state/Catalogue.h"
#include "state/Flow.h"
#include "state/Keys.h"

// openStartPage reaches firstfunc by this name through invoke, so its entry must stay even if no
// button uses it.
OFFROAD_HANDLERS(MenuScreen, .add("NextQuad", &MenuScreen::NextQuad)
                                 .add("PreviousQuad", &MenuScreen::PreviousQuad)
                                 .add("QuadFunction", &MenuScreen::QuadFunction)
                                 .add("QuadChanger", &MenuScreen::QuadChanger)
                                 .add("QuadPurchaser", &MenuScreen::QuadPurchaser)
                                 .add("SelectBrn", &MenuScreen::SelectBrn)
                                 .add("ControlerNumber", &MenuScreen::ControlerNumber)
                                 .add("MusicBtn", &MenuScreen::MusicBtn)
                                 .add("SoundBtn", &MenuScreen::SoundBtn)
                                 .add("firstfunc", &MenuScreen::firstfunc))

namespace {

constexpr int kVehicles = catalogue::kVehicleCount;

// The vehicle for sale at a garage index (vehicles 2 ... 5, index 1 ... 4), or
// null for vehicle 1, which is always owned, and for indices outside the garage.
const catalogue::Vehicle* forSale(int index) {
  if (index < 1 || index >= kVehicles) return nullptr;
  const catalogue::Vehicle& vehicle = catalogue::kVehicles[static_cast<std::size_t>(index)];
  return vehicle.ownedKey ? &vehicle : nullptr;
}

void show(platform::SceneObject* object, bool on) {
  if (object) object->setActive(on);
}

void setText(platform::Text* text, int value) {
  if (text) text->setText(std::to_string(value));
}

void tint(platform::SceneObject* button, const glm::vec4& color) {
  if (!button) return;
  if (auto* image = button->get<platform::Image>()) image->color = color;
}

}  // namespace

void MenuScreen::onStart() {
  // Delayed calls wait in scaled game time, so a scale left at 0 by another scene would hold up
  // firstfunc.
  engine().setTimeScale(1);
  selectedIndex = settings().getInt(keys::player);
  QuadFunction();
  QuadChanger();
  ControlerNumber(settings().getInt(keys::controlN));
  // This may move selectedIndex to an affordable vehicle, and then refreshes the buttons and
  // models itself.
  openStartPage();
  showCoins();
  const bool music = settings().getInt(keys::Music) != 0;
  show(MusicOFF, !music);
  show(MusicON, music);
  setMusic(music);
  // The stored value runs opposite to Music: nonzero means silent, so 1 pauses the engine's audio.
  const bool silent = settings().getInt(keys::Sound) != 0;
  show(SoundOFF, silent);
  show(SoundON, !silent);
  engine().setAudioPaused(silent);
}

// The counter goes 0, 1, 2 over the first visits and then stays at 2: the first visit shows the
// guidance, the second clears it away, and later ones may open the garage.
void MenuScreen::openStartPage() {
  const int visit = settings().getInt(keys::onlyone);
  if (visit == 0) {
    settings().setInt(keys::onlyone, 1);
    show(MenuScr, false);
    show(SettingScr, true);
    show(LanguageScr, true);
    show(PrivacyPanel, true);
    for (platform::SceneObject* hint : {handLang, hand1, hand3, hand4, hand5}) show(hint, true);
    invoke("firstfunc", 6);
    return;
  }
  if (visit == 1) {
    settings().setInt(keys::onlyone, 2);
    for (platform::SceneObject* hint : {handLang, hand1, hand2, hand3, hand4, hand5}) show(hint, false);
    show(PrivacyPanel, false);
    if (flow::EndingBool) {
      show(LevelScr, true);
      show(MenuScr, false);
      // Clearing the flag keeps the next plain visit from opening the level screen again.
      flow::EndingBool = false;
    } else {
      show(MenuScr, true);
      show(LevelScr, false);
    }
    return;
  }
  show(PrivacyPanel, false);
  if (!flow::EndingBool) {
    show(MenuScr, true);
    show(LevelScr, false);
    return;
  }
  // Back from a result: the garage, on the first unowned vehicle the balance
  // buys with coins to spare, else the level screen.
  for (int index = 1; index < kVehicles; ++index) {
    const catalogue::Vehicle* vehicle = forSale(index);
    // The comparison is strict: with a price of 500, a balance of 500 moves on and 501 stops here,
    // while QuadPurchaser accepts 500.
    if (vehicle && settings().getInt(vehicle->ownedKey) == 0 && settings().getInt(keys::coins) > vehicle->price) {
      selectedIndex = index;
      show(VehicleSelection, true);
      QuadFunction();
      QuadChanger();
      show(MenuScr, false);
      flow::EndingBool = false;
      return;
    }
  }
  show(LevelScr, true);
  show(MenuScr, false);
  flow::EndingBool = false;
}

void MenuScreen::onUpdate() {
  if (input().key(platform::Key::Escape)) show(QuitScr, true);
}

void MenuScreen::NextQuad() {
  // With five vehicles, index 4 goes to 0; a stored index outside the garage stays as it is.
  if (selectedIndex >= 0 && selectedIndex < kVehicles) selectedIndex = (selectedIndex + 1) % kVehicles;
  QuadFunction();
  QuadChanger();
}

void MenuScreen::PreviousQuad() {
  // Adding kVehicles - 1 instead of subtracting 1 keeps the remainder from going negative: with
  // five vehicles, 0 becomes 4.
  if (selectedIndex >= 0 && selectedIndex < kVehicles) selectedIndex = (selectedIndex + kVehicles - 1) % kVehicles;
  QuadFunction();
  QuadChanger();
}

void MenuScreen::QuadFunction() {
  if (selectedIndex == 0) {
    show(SelectBtn, true);
    show(BuyBtn, false);
    return;
  }
  const catalogue::Vehicle* vehicle = forSale(selectedIndex);
  // An index outside the garage leaves both buttons as they were.
  if (!vehicle) return;
  if (settings().getInt(vehicle->ownedKey) != 0) {
    show(SelectBtn, true);
    show(BuyBtn, false);
  } else {
    show(SelectBtn, false);
    show(BuyBtn, true);
    if (BuyPrice) BuyPrice->setText(catalogue::buyLabel(vehicle->price));
  }
}

void MenuScreen::QuadChanger() {
  if (selectedIndex < 0 || selectedIndex >= kVehicles) return;
  for (const auto* list : {&Quads, &QuadSpecs})
    for (std::size_t i = 0; i < list->size(); ++i) show((*list)[i], static_cast<int>(i) == selectedIndex);
}

void MenuScreen::QuadPurchaser() {
  if (const catalogue::Vehicle* vehicle = forSale(selectedIndex)) {
    if (settings().getInt(keys::coins) < vehicle->price) {
      show(SelectBtn, false);
      show(BuyBtn, true);
      // The message replaces the price until QuadFunction next sets the label, for instance on
      // browsing.
      if (BuyPrice) BuyPrice->setText(catalogue::notEnoughLabel(vehicle->price));
    } else {
      show(SelectBtn, true);
      show(BuyBtn, false);
      commitPurchase(vehicle->price, vehicle->ownedKey);
    }
  }
  showCoins();
}

void MenuScreen::commitPurchase(int price, const char* key) {
  // One commit: the price is never taken without the vehicle, nor the vehicle
  // given without the price.
  // The balance is read inside the same transaction.
  settings().updateInts({keys::coins}, [price, key](const std::vector<int>& v) {
    std::vector<std::pair<std::string, int>> changes;
    // A balance equal to the price is enough and ends at 0; a smaller one returns an empty list,
    // so neither key is written.
    if (v[0] >= price) changes = {{keys::coins, v[0] - price}, {key, 1}};
    return changes;
  });
}

void MenuScreen::SelectBrn() {
  settings().setInt(keys::player, selectedIndex);
}

void MenuScreen::ControlerNumber(int i) {
  constexpr glm::vec4 kWhite{1, 1, 1, 1};
  constexpr glm::vec4 kGreen{0, 1, 0, 1};
  // Whitening every button first leaves at most one green, without having to know the previous
  // scheme.
  for (platform::SceneObject* button : ContBtn) tint(button, kWhite);
  settings().setInt(keys::controlN, i);
  if (i >= 0 && static_cast<std::size_t>(i) < ContBtn.size()) tint(ContBtn[static_cast<std::size_t>(i)], kGreen);
}

void MenuScreen::MusicBtn() {
  const bool wasOn = settings().getInt(keys::Music) != 0;
  show(MusicOFF, wasOn);
  show(MusicON, !wasOn);
  settings().setInt(keys::Music, wasOn ? 0 : 1);
  setMusic(!wasOn);
}

void MenuScreen::SoundBtn() {
  const int s = settings().getInt(keys::Sound);
  // s is the value before the press: 0 was audible, so the press shows SoundOFF, stores 1 and
  // pauses the audio.
  show(SoundOFF, s == 0);
  show(SoundON, s != 0);
  settings().setInt(keys::Sound, s == 0 ? 1 : 0);
  engine().setAudioPaused(s == 0);
}

void MenuScreen::firstfunc() {
  show(handLang, false);
  show(hand1, false);
  show(hand2, true);
}

void MenuScreen::showCoins() {
  setText(CoinsTxt, settings().getInt(keys::coins));
  setText(GarageCoinsTxt, settings().getInt(keys::coins));
}

void MenuScreen::setMusic(bool on) {
  if (backgrndMusic) backgrndMusic->object().setActive(on);
}
