#pragma once

#include <vector>

#include "platform/Behaviour.h"

namespace platform {
class AudioSource;
class SceneObject;
class Text;
}  // namespace platform

// The controller of the "Menu" scene: picks the page shown at the start (the
// main menu, the settings page with the first-run guidance, the level screen
// or the garage), keeps the coin label, and handles the settings page's music,
// sound and control-scheme buttons and the garage's browse, buy and select
// buttons. Its state is in the settings store, apart from the vehicle on display.
//
// The scene wires: the garage's SelectBtn and BuyBtn objects, the BuyPrice,
// CoinsTxt and GarageCoinsTxt texts (the main page's balance and the garage's
// own), the MusicON/MusicOFF and SoundON/SoundOFF indicators, the
// five vehicle models (Quads) and their panels (QuadSpecs), the four control
// buttons (ContBtn, each with an Image), the pages MenuScr, LevelScr,
// SettingScr, QuitScr, LanguageScr and VehicleSelection, the hints hand1 ...
// hand5 and handLang, the background music source and the PrivacyPanel. An
// unwired object is skipped.
class MenuScreen : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(MenuScreen)

 public:
  platform::SceneObject* SelectBtn = nullptr;
  platform::SceneObject* BuyBtn = nullptr;
  platform::Text* BuyPrice = nullptr;  // the price or the not-enough-coins message
  platform::Text* CoinsTxt = nullptr;
  platform::Text* GarageCoinsTxt = nullptr;  // the garage page's own balance label
  platform::SceneObject* MusicON = nullptr;
  platform::SceneObject* MusicOFF = nullptr;
  platform::SceneObject* SoundON = nullptr;
  platform::SceneObject* SoundOFF = nullptr;
  std::vector<platform::SceneObject*> Quads;      // the five vehicle models, index = "player"
  std::vector<platform::SceneObject*> QuadSpecs;  // their panels, in the same order
  std::vector<platform::SceneObject*> ContBtn;    // the four control-scheme buttons, each with an Image
  platform::SceneObject* MenuScr = nullptr;
  platform::SceneObject* LevelScr = nullptr;
  platform::SceneObject* SettingScr = nullptr;
  platform::SceneObject* QuitScr = nullptr;
  platform::SceneObject* LanguageScr = nullptr;
  platform::SceneObject* VehicleSelection = nullptr;
  platform::SceneObject* hand1 = nullptr;
  platform::SceneObject* hand2 = nullptr;
  platform::SceneObject* hand3 = nullptr;
  platform::SceneObject* hand4 = nullptr;
  platform::SceneObject* hand5 = nullptr;
  platform::SceneObject* handLang = nullptr;
  platform::AudioSource* backgrndMusic = nullptr;  // music on or off switches its whole object
  platform::SceneObject* PrivacyPanel = nullptr;

  // The garage: browse (wrapping round), show the button and the model for
  // the vehicle on display, buy it, select it.
  void NextQuad();
  void PreviousQuad();
  void QuadFunction();
  void QuadChanger();
  void QuadPurchaser();
  void SelectBrn();
  // Chooses control scheme i (0 ... 3) and marks its button green.
  void ControlerNumber(int i);
  void MusicBtn();
  void SoundBtn();
  // The second step of the first-run guidance (a delayed call).
  void firstfunc();

  int selectedIndexForTests() const { return selectedIndex; }

  void onStart() override;
  void onUpdate() override;

 private:
  // The first-run guidance and the page a visit opens on, by "onlyone".
  void openStartPage();
  void showCoins();
  void setMusic(bool on);
  // Takes the price and marks the vehicle owned.
  void commitPurchase(int price, const char* key);

  int selectedIndex = 0;  // 0 ... 4: the vehicle on display
};
