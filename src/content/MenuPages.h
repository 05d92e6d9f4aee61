#pragma once

class Demo;
class MenuScreen;
class RateUs;
class VideoAdsScript;

namespace platform {
class SceneObject;
}  // namespace platform

// The pages of "Menu" other than the garage and the level screen.
namespace content::menuscene {

struct Pages;

// The main page "MenuScr": title, play, garage, settings and quit buttons, the
// coin counter and the coin offer's panel ("RewardAdsPanel").
void buildMainPage(platform::SceneObject& page, MenuScreen& menu, VideoAdsScript& offer, const Pages& pages);

// The settings card: music, sound, the control scheme, the language and privacy.
void buildSettingsPage(platform::SceneObject& page, MenuScreen& menu, RateUs& links, const Pages& pages);

// The language page with its one choice, and the guidance's first hands.
void buildLanguagePage(platform::SceneObject& page, MenuScreen& menu, const Pages& pages);

// The privacy notice of the first visit.
void buildPrivacyPage(platform::SceneObject& page, RateUs& links, const Pages& pages);

// The quit page: our other games, quit and stay.
void buildQuitPage(platform::SceneObject& page, RateUs& links, const Pages& pages);

// The cross-promotion page: the 32 promoted games of the downloaded record,
// four columns of eight, each a button opening its stored link. Its "MORE
// GAMES" button on the main page is the panel's promotion object, shown
// once a record has come and the player has reached level 1.
void buildPromoPage(platform::SceneObject& page, platform::SceneObject& mainPage, Demo& demo, const Pages& pages);

}  // namespace content::menuscene
