#include "content/MenuScene.h"

#include "content/MenuGarage.h"
#include "content/MenuLevelPage.h"
#include "content/MenuPages.h"
#include "content/MenuParts.h"
#include "content/Sounds.h"
#include "content/UiKit.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/ui/ActiveSwitch.h"
#include "promo/Demo.h"
#include "promo/MyReviewManager.h"
#include "promo/RateUs.h"
#include "screens/LevelScreen.h"
#include "screens/MenuScreen.h"
#include "screens/VideoAdsScript.h"

namespace content {

using platform::SceneObject;

void buildMenuScene(platform::Scene& scene, const SoundBank& sounds) {
  SceneObject& turntable = menuscene::buildGarage(scene);

  SceneObject& logic = scene.create("MenuController");
  auto& links = logic.add<RateUs>();
  auto& offer = logic.add<VideoAdsScript>();
  auto& menu = logic.add<MenuScreen>();
  menu.Quads = menuscene::buildShowVehicles(scene, turntable, sounds);

  const glm::vec4 none{0, 0, 0, 0};
  const glm::vec4 dim{palette::night.r, palette::night.g, palette::night.b, 0.93f};
  // The pages, each on its layer: the later ones open over the earlier ones.
  menuscene::Pages pages;
  pages.menu = &menuscene::addPage(scene, "MenuScr", 0, none);
  pages.levels = &menuscene::addPage(scene, "LevelScr", 1, dim);
  pages.garage = &menuscene::addPage(scene, "VehicleSelection", 1, none);
  pages.settings = &menuscene::addPage(scene, "SettingScr", 2, palette::shade);
  // The first run stacks the settings page, the language card and the
  // privacy notice: one shade under the three, so the pages below stay
  // readable; the notice's own light shade takes every tap until it is
  // accepted.
  pages.language = &menuscene::addPage(scene, "LanguageScr", 3, none);
  pages.quit = &menuscene::addPage(scene, "QuitScr", 4, palette::shade);
  pages.privacy =
      &menuscene::addPage(scene, "PrivacyPanel", 5, {palette::shade.r, palette::shade.g, palette::shade.b, 0.3f});
  pages.promo =
      &menuscene::addPage(scene, "PromoScr", 1, {palette::night.r, palette::night.g, palette::night.b, 0.93f});

  auto& levelScreen = pages.levels->object().add<LevelScreen>();
  menuscene::buildMainPage(pages.menu->object(), menu, offer, pages);
  menuscene::buildLevelPage(pages.levels->object(), levelScreen, pages);
  menuscene::buildGaragePage(pages.garage->object(), menu, pages, turntable);
  menuscene::buildSettingsPage(pages.settings->object(), menu, links, pages);
  menuscene::buildLanguagePage(pages.language->object(), menu, pages);
  menuscene::buildQuitPage(pages.quit->object(), links, pages);
  menuscene::buildPrivacyPage(pages.privacy->object(), links, pages);
  menuscene::buildPromoPage(pages.promo->object(), pages.menu->object(), logic.add<Demo>(), pages);

  menu.MenuScr = &pages.menu->object();
  menu.LevelScr = &pages.levels->object();
  menu.VehicleSelection = &pages.garage->object();
  menu.SettingScr = &pages.settings->object();
  menu.LanguageScr = &pages.language->object();
  menu.QuitScr = &pages.quit->object();
  menu.PrivacyPanel = &pages.privacy->object();

  menu.backgrndMusic = &addBackgroundMusic(scene, sounds, 0.5f);
  // The store's review prompt, asked for on the menu after the first level.
  scene.create("ReviewManager").add<MyReviewManager>();
}

}  // namespace content
