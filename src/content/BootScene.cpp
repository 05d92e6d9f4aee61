/*
 * Builds the boot screen as a tree of UI objects under one canvas, then adds the scene's objects
 * that have no place in that tree. Nothing is animated here: the bar manager on the panel is
 * handed the fill image and the percentage text to drive, while a separate object times the move
 * to the menu. No link is made between the two, so the bar's speed and that delay have to be
 * matched by hand.
 */
#include "content/BootScene.h"

#include "content/AdControllers.h"
#include "content/UiKit.h"
#include "platform/Scene.h"
#include "promo/JSExitApplication.h"
#include "screens/LoadingBarManager.h"
#include "screens/LoadingScene.h"

namespace content {

using platform::Vec2;

void buildBootScene(platform::Scene& scene) {
  platform::SceneObject& canvas = makeCanvas(scene, "BootCanvas");
  makePanel(canvas, "Background", palette::night);
  // A warm glow behind the title; like the accent under it, it takes no taps.
  platform::SceneObject& glow =
      makeImage(canvas, "Glow", {palette::orange.r, palette::orange.g, palette::orange.b, 0.22f});
  place(glow, {0.5f, 0.62f}, {0, 0}, {1100, 420});
  glow.get<platform::Image>()->sprite = "glow";
  glow.get<platform::Image>()->raycastTarget = false;

  platform::SceneObject& title = makeText(canvas, "Title", "OFF-ROAD", 110, palette::sand);
  place(title, {0.5f, 0.63f}, {0, 0}, {1000, 140});
  platform::SceneObject& accent = makeImage(canvas, "Accent", palette::orange);
  place(accent, {0.5f, 0.525f}, {0, 0}, {180, 8});
  accent.get<platform::Image>()->sprite = "pill";
  accent.get<platform::Image>()->raycastTarget = false;
  platform::SceneObject& tagline =
      makeText(canvas, "Tagline", "Five trucks. Thirty-five courses. 160 seconds.", 30, palette::mist);
  place(tagline, {0.5f, 0.45f}, {0, 0}, {1000, 50});

  platform::SceneObject& panel = canvas.createChild("LoadingPanel");
  place(panel, {0.5f, 0.2f}, {0, 0}, {820, 120});

  platform::SceneObject& back = makeImage(panel, "BarBack", palette::slate);
  place(back, {0.5f, 0.35f}, {0, 0}, {800, 36});
  back.get<platform::Image>()->sprite = "pill";
  platform::SceneObject& fill = makeImage(back, "fillImage", palette::orange);
  stretch(fill, 5);
  auto* fillImage = fill.get<platform::Image>();
  fillImage->sprite = "pill gradient";
  fillImage->fillMethod = platform::Image::FillMethod::Horizontal;
  // Starts empty, to agree with the "0%" that the percentage text is created with.
  fillImage->setFillAmount(0);

  platform::SceneObject& percentage = makeText(panel, "Percentage", "0%", 30, palette::sand);
  place(percentage, {0.5f, 0.85f}, {0, 0}, {200, 40});
  platform::SceneObject& loading = makeText(panel, "LoadingTxt", "Loading...", 24, palette::mist);
  place(loading, {0.5f, -0.1f}, {0, 0}, {400, 36});

  auto& bar = panel.add<LoadingBarManager>();
  bar.fillImage = fillImage;
  bar.Percentage = percentage.get<platform::Text>();
  // At 12 a second the full bar stands for about 1.6 s before the menu loads at 9.9 s. Below
  // roughly 10.1 a second (100 / 9.9) the scene would end with the bar still short of full.
  bar.fillSpeed = kBootBarSpeed;
  bar.maxValue = kBootBarMax;

  scene.create("LoadingScene").add<LoadingScene>();
  // Escape quits here, where it means nothing else; Page Up toggles fullscreen.
  scene.create("ExitApplication").add<JSExitApplication>();
  // Created on the scene rather than under the canvas, since it has to outlive both.
  addAdControllers(scene.create(kAdControllers));
}

}  // namespace content
