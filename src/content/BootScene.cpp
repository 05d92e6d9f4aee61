#include "content/BootScene.h"

#include <string>

#include "content/AdControllers.h"
#include "content/UiKit.h"
#include "platform/Scene.h"
#include "promo/JSExitApplication.h"
#include "screens/LoadingBarManager.h"
#include "screens/LoadingScene.h"

namespace content {

using platform::Vec2;

namespace {

// Images that draw nothing but the picture: they take no taps.
platform::SceneObject& shape(platform::SceneObject& parent, std::string name, const char* sprite, glm::vec4 color,
                             Vec2 anchor, Vec2 position, Vec2 size) {
  platform::SceneObject& o = makeImage(parent, std::move(name), color);
  o.get<platform::Image>()->sprite = sprite;
  o.get<platform::Image>()->raycastTarget = false;
  place(o, anchor, position, size);
  return o;
}

// The boot screen's picture, drawn from shapes: a dusk sky with a low sun,
// two ranges of hills and, on the near crest, the silhouette of an
// off-roader with its headlamp lit.
void addBootArt(platform::SceneObject& art) {
  const glm::vec4 dusk{0.58f, 0.25f, 0.18f, 1};
  const glm::vec4 farHills{0.15f, 0.11f, 0.16f, 1};
  const glm::vec4 nearHills{0.05f, 0.05f, 0.08f, 1};
  const glm::vec4 silhouette{0.02f, 0.02f, 0.035f, 1};
  // The sky in bands, warmer towards the horizon: flat rectangles, cheap to fill.
  const glm::vec4 bands[] = {{0.13f, 0.10f, 0.16f, 1}, {0.24f, 0.13f, 0.18f, 1}, {0.40f, 0.18f, 0.18f, 1}, dusk};
  const float edges[] = {440, 396, 356, 318, 100};  // the bands' edges, reference units from the bottom
  for (int b = 0; b < 4; ++b)
    shape(art, "Sky[" + std::to_string(b) + "]", "", bands[b], {0.5f, 0}, {0, (edges[b] + edges[b + 1]) * 0.5f},
          {2600, edges[b] - edges[b + 1]});
  shape(art, "SunGlow", "glow", {palette::orange.r, palette::orange.g, palette::orange.b, 0.5f}, {0.5f, 0}, {190, 300},
        {360, 360});
  shape(art, "Sun", "circle gradient", {0.99f, 0.66f, 0.25f, 1}, {0.5f, 0}, {190, 300}, {190, 190});
  // Hills: the tops of discs whose lower parts lie under the ground.
  struct Hill {
    const char* name;
    glm::vec4 color;
    float x, top, diameter;  // reference units from the bottom centre
  };
  for (const Hill& h :
       {Hill{"FarHill[0]", farHills, -560, 300, 640}, Hill{"FarHill[1]", farHills, -190, 330, 640},
        Hill{"FarHill[2]", farHills, 250, 290, 640}, Hill{"FarHill[3]", farHills, 590, 320, 640},
        Hill{"NearHill[0]", nearHills, -200, 204, 2400}, Hill{"NearHill[1]", nearHills, 660, 160, 1100}})
    shape(art, h.name, "circle", h.color, {0.5f, 0}, {h.x, h.top - h.diameter * 0.5f}, {h.diameter, h.diameter});

  // The off-roader on the crest, facing right.
  platform::SceneObject& truck = art.createChild("Truck");
  place(truck, {0.5f, 0}, {-200, 284}, {360, 160});
  shape(truck, "Beam", "glow", {1, 0.86f, 0.55f, 0.35f}, {0.5f, 0.5f}, {260, -6}, {260, 70});
  shape(truck, "Body", "rounded", silhouette, {0.5f, 0.5f}, {0, -6}, {330, 58});
  shape(truck, "Cabin", "rounded", silhouette, {0.5f, 0.5f}, {-34, 44}, {170, 66});
  shape(truck, "RoofRack", "pill", silhouette, {0.5f, 0.5f}, {-34, 82}, {150, 10});
  shape(truck, "Window", "rounded", {dusk.r * 0.8f, dusk.g * 0.8f, dusk.b * 0.8f, 1}, {0.5f, 0.5f}, {-6, 46}, {70, 38});
  shape(truck, "Spare", "circle", silhouette, {0.5f, 0.5f}, {-172, 10}, {44, 60});
  shape(truck, "Lamp", "circle", {1, 0.9f, 0.6f, 1}, {0.5f, 0.5f}, {158, 2}, {14, 14});
  for (int i = 0; i < 2; ++i) {
    const float x = i == 0 ? -100.0f : 104.0f;
    const std::string n = "Wheel[" + std::to_string(i) + "]";
    shape(truck, n, "circle", silhouette, {0.5f, 0.5f}, {x, -44}, {86, 86});
    shape(truck, n + "/Rim", "circle", {0.16f, 0.15f, 0.19f, 1}, {0.5f, 0.5f}, {x, -44}, {34, 34});
  }
}

}  // namespace

void buildBootScene(platform::Scene& scene) {
  platform::SceneObject& canvas = makeCanvas(scene, "BootCanvas");
  makePanel(canvas, "Background", palette::night);
  platform::SceneObject& art = canvas.createChild("Art");
  stretch(art);
  addBootArt(art);

  platform::SceneObject& title = makeText(canvas, "Title", "OFF-ROAD", 112, palette::sand);
  place(title, {0.5f, 0.80f}, {0, 0}, {1000, 140});
  platform::SceneObject& accent = makeImage(canvas, "Accent", palette::orange);
  place(accent, {0.5f, 0.80f}, {0, -78}, {180, 8});
  accent.get<platform::Image>()->sprite = "pill";
  accent.get<platform::Image>()->raycastTarget = false;
  platform::SceneObject& tagline =
      makeText(canvas, "Tagline", "Five trucks. Thirty-five courses. 160 seconds.", 28, palette::sand);
  place(tagline, {0.5f, 0.80f}, {0, -118}, {1000, 44});

  platform::SceneObject& panel = canvas.createChild("LoadingPanel");
  place(panel, {0.5f, 0}, {0, 92}, {820, 120});

  platform::SceneObject& back = makeImage(panel, "BarBack", palette::slate);
  place(back, {0.5f, 0.35f}, {0, 0}, {800, 36});
  back.get<platform::Image>()->sprite = "pill";
  platform::SceneObject& fill = makeImage(back, "fillImage", palette::orange);
  stretch(fill, 5);
  auto* fillImage = fill.get<platform::Image>();
  fillImage->sprite = "pill gradient";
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
  // Escape quits here, where it means nothing else; Page Up toggles fullscreen.
  scene.create("ExitApplication").add<JSExitApplication>();
  addAdControllers(scene.create(kAdControllers));
}

}  // namespace content
