#include "content/BootScene.h"

#include "content/UiKit.h"
#include "platform/Scene.h"
#include "screens/LoadingBarManager.h"
#include "screens/LoadingScene.h"

namespace content {

using platform::Vec2;

void buildBootScene(platform::Scene& scene) {
  platform::SceneObject& canvas = makeCanvas(scene, "BootCanvas");
  makePanel(canvas, "Background", palette::night);

  platform::SceneObject& title = makeText(canvas, "Title", "OFF-ROAD", 96, palette::sand);
  place(title, {0.5f, 0.62f}, {0, 0}, {1000, 130});
  platform::SceneObject& tagline = makeText(canvas, "Tagline", "Five trucks. Thirty-five courses. 160 seconds.", 30, palette::mist);
  place(tagline, {0.5f, 0.50f}, {0, 0}, {1000, 50});

  platform::SceneObject& panel = canvas.createChild("LoadingPanel");
  place(panel, {0.5f, 0.2f}, {0, 0}, {820, 120});

  platform::SceneObject& back = makeImage(panel, "BarBack", palette::slate);
  place(back, {0.5f, 0.35f}, {0, 0}, {800, 36});
  platform::SceneObject& fill = makeImage(back, "fillImage", palette::orange);
  stretch(fill, 4);
  auto* fillImage = fill.get<platform::Image>();
  fillImage->fillMethod = platform::Image::FillMethod::Horizontal;
  fillImage->setFillAmount(0);

  platform::SceneObject& percentage = makeText(panel, "Percentage", "0%", 30, palette::sand);
  place(percentage, {0.5f, 0.85f}, {0, 0}, {200, 40});
  platform::SceneObject& loading = makeText(panel, "LoadingTxt", "Loading...", 24, palette::mist);
  place(loading, {0.5f, -0.1f}, {0, 0}, {400, 36});

  auto& bar = panel.add<LoadingBarManager>();
  bar.fillImage = fillImage;
  bar.Percentage = percentage.get<platform::Text>();
  bar.fillSpeed = kBootBarSpeed;
  bar.maxValue = kBootBarMax;

  scene.create("LoadingScene").add<LoadingScene>();
}

}  // namespace content
