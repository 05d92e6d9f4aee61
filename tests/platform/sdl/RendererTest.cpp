// The renderer in an offscreen window: what it draws, read back from the
// picture it made.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "WindowFixture.h"
#include "content/UiKit.h"
#include "platform/Camera.h"
#include "platform/Light.h"
#include "platform/ParticleSystem.h"
#include "platform/RenderSettings.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "screens/LoadingBarManager.h"

namespace renderertest {

namespace {

using platform::Camera;
using platform::Picture;
using platform::SceneObject;
using platform::Vec2;
using platform::Vec3;
using sdltest::near;
using sdltest::show;

// Each test draws in both contexts: OpenGL 3.3 core (the desktop's) and
// OpenGL ES 3.0 (a phone's), with the same shaders in their two forms.
class RendererTest : public sdltest::WindowFixture, public ::testing::WithParamInterface<bool> {
 protected:
  RendererTest() { gles_ = GetParam(); }
};

// The median of each channel over a square around a screen point (stars
// and cloud grain do not move a median).
glm::vec3 medianAround(const Picture& p, int x, int y, int radius) {
  // The channels are sorted apart, so the result may be a colour that no single pixel has.
  std::vector<int> ch[3];
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const auto px = p.atScreen(x + dx, y + dy);
      for (int c = 0; c < 3; ++c) ch[c].push_back(px[c]);
    }
  glm::vec3 out;
  for (int c = 0; c < 3; ++c) {
    // Only the middle element has to be in its place, so no full sort is needed. The count is odd
    // for any radius: 4 gives 9 x 9 = 81 samples, and index 40 has 40 on each side.
    std::nth_element(ch[c].begin(), ch[c].begin() + static_cast<long>(ch[c].size() / 2), ch[c].end());
    out[c] = static_cast<float>(ch[c][ch[c].size() / 2]) / 255.0f;
  }
  return out;
}

// A camera at `at` looking at `target`.
Camera& makeCamera(platform::Scene& s, Vec3 at, Vec3 target) {
  SceneObject& o = s.create("Camera");
  // The position comes first, since the direction to the target depends on it.
  o.setPosition(at);
  o.lookAt(target);
  // The sky test gets this camera back through Camera::main.
  o.setTag(Camera::kMainCameraTag);
  return o.add<Camera>();
}

TEST_P(RendererTest, BootSceneRenders) {
  EXPECT_EQ(window().window().gles(), GetParam());
  EXPECT_TRUE(engine().log().contains(GetParam() ? "graphics: OpenGL ES 3." : "graphics: OpenGL "))
      << "the context's line";
  frames(20);
  Picture p = shot();
  ASSERT_EQ(p.width, 1280);
  ASSERT_EQ(p.height, 720);
  // The background panel fills the sky in its colour; the picture's near
  // hills fill the bottom corners in theirs.
  for (auto [x, y] : {std::pair{3, 716}, {1276, 716}})
    EXPECT_TRUE(near(p.atScreen(x, y), glm::vec3(content::palette::night), 2))
        << x << "," << y << show(p.atScreen(x, y));
  const glm::vec3 ground(engine().findObjects("NearHill[0]").at(0)->get<platform::Image>()->color);
  for (auto [x, y] : {std::pair{3, 3}, {1276, 3}})
    EXPECT_TRUE(near(p.atScreen(x, y), ground, 2)) << x << "," << y << show(p.atScreen(x, y));
  // The title is drawn in its colour, centred across the screen.
  SceneObject* title = engine().findObjects("Title").front();
  const platform::Rect tr = platform::uiScreenRect(*title);
  const glm::vec3 sand(content::palette::sand);
  int left = p.width, right = 0, count = 0;
  for (int y = static_cast<int>(tr.min.y); y < static_cast<int>(tr.max().y); ++y)
    for (int x = 0; x < p.width; ++x)
      if (near(p.atScreen(x, y), sand, 12)) {
        left = std::min(left, x);
        right = std::max(right, x);
        ++count;
      }
  EXPECT_GT(count, 5000) << "the title's glyphs";
  EXPECT_NEAR((left + right) / 2.0, 640.0, 6.0);
  EXPECT_GT(right - left, 300);
  // The bar's track is there, and the UI costs a draw call for each run of
  // flat rectangles, shapes or glyphs (the picture's overlapping discs and
  // glows, and the flat insides of the discs' corners, break the runs a few
  // times).
  SceneObject* back = engine().findObjects("BarBack").front();
  const platform::Rect br = platform::uiScreenRect(*back);
  EXPECT_TRUE(near(p.atScreen(static_cast<int>(br.max().x) - 8, static_cast<int>(br.center().y)),
                   glm::vec3(content::palette::slate), 2));
  EXPECT_LE(renderer().stats().drawCalls, 14);
}

TEST_P(RendererTest, SkyRegionHasThePresetsColour) {
  load("Sky", [](platform::Scene& s) { makeCamera(s, {0, 1, 0}, {0, 3, 10}); });
  std::vector<glm::vec3> seen;
  for (const auto& sky :
       {platform::SkyMaterial::sunny(), platform::SkyMaterial::rainy(), platform::SkyMaterial::night()}) {
    engine().renderSettings().skybox = sky;
    const Picture p = shot();
    const Camera* cam = Camera::main(engine());
    ASSERT_NE(cam, nullptr);
    for (Vec2 at : {Vec2(640, 650), Vec2(200, 500), Vec2(1100, 420)}) {
      const Vec3 dir = cam->screenPointToRay(at).direction;
      ASSERT_GT(dir.y, 0.05f);
      // The gradient, darkened at most by the shade of the clouds that cross it.
      const glm::vec3 want = platform::skyGradient(sky, dir);
      const float darkest = 1 - sky.cloudShade * sky.cloudCover;
      const glm::vec3 got = medianAround(p, static_cast<int>(at.x), static_cast<int>(at.y), 4);
      for (int c = 0; c < 3; ++c) {
        EXPECT_LE(got[c], want[c] + 5.0 / 255) << sky.name << " channel " << c << " at " << at.x << "," << at.y;
        EXPECT_GE(got[c], want[c] * darkest - 5.0 / 255)
            << sky.name << " channel " << c << " at " << at.x << "," << at.y;
      }
    }
    // Below the horizon the sky shows its ground colour.
    const glm::vec3 low = medianAround(p, 640, 20, 3);
    const Vec3 lowDir = cam->screenPointToRay(Vec2(640, 20)).direction;
    ASSERT_LT(lowDir.y, -0.2f);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(low[c], sky.groundColor[c], 6.0 / 255) << sky.name;
    seen.push_back(medianAround(p, 640, 650, 4));
  }
  // The three skies are clearly different from each other.
  for (std::size_t a = 0; a < seen.size(); ++a)
    for (std::size_t b = a + 1; b < seen.size(); ++b)
      EXPECT_GT(glm::length(seen[a] - seen[b]), 0.15f) << a << " vs " << b;
}

TEST_P(RendererTest, LoadingBarFilledWidthFollowsFillAmount) {
  frames(2);
  auto* bar = engine().findFirst<LoadingBarManager>();
  ASSERT_NE(bar, nullptr);
  bar->stopAllRoutines();  // hold the bar where the test puts it
  platform::Image* fill = engine().findObjects("fillImage").front()->get<platform::Image>();
  const platform::Rect whole = platform::uiScreenRect(fill->object());
  const glm::vec3 orange(content::palette::orange);
  for (float amount : {0.0f, 0.1f, 0.25f, 0.5f, 0.8f, 1.0f}) {
    fill->setFillAmount(amount);
    const Picture p = shot();
    const int y = static_cast<int>(whole.center().y);
    int filled = 0;
    for (int x = static_cast<int>(whole.min.x) - 4; x < static_cast<int>(whole.max().x) + 4; ++x)
      if (near(p.atScreen(x, y), orange, 40)) ++filled;
    EXPECT_NEAR(filled, whole.size.x * amount, 2.0) << "fill " << amount;
  }
}

TEST_P(RendererTest, MeshesFaceTheCameraFromEverySide) {
  // A box seen from each of its six sides fills the middle of the screen
  // with a lit colour, not the sky: the triangles face outward and culling
  // keeps the right ones.
  platform::MeshRenderer* box = nullptr;
  load("Box", [&](platform::Scene& s) {
    SceneObject& o = s.create("Box");
    box = &o.add<platform::MeshRenderer>().box({2, 2, 2});
    box->material.color = {0.9f, 0.2f, 0.2f, 1};
    makeCamera(s, {0, 0, -6}, {0, 0, 0});
    SceneObject& sun = s.create("Sun");
    sun.lookAt({0.3f, -1, 0.5f});
    sun.add<platform::Light>().kind = platform::Light::Kind::Directional;
  });
  engine().renderSettings().fog = false;
  SceneObject* cam = engine().findObjects("Camera").front();
  for (Vec3 from :
       {Vec3(0, 0, -6), Vec3(0, 0, 6), Vec3(6, 0, 0), Vec3(-6, 0, 0), Vec3(0, 6, 0.01f), Vec3(0, -6, 0.01f)}) {
    cam->setPosition(from);
    cam->lookAt({0, 0, 0});
    const Picture p = shot();
    const auto px = p.atScreen(640, 360);
    EXPECT_GT(px.r, px.g + 40) << "from " << from.x << "," << from.y << "," << from.z << " " << show(px);
    EXPECT_GT(px.r, px.b + 40);
  }
  EXPECT_EQ(renderer().stats().meshInstances, 1);
}

TEST_P(RendererTest, ManyMeshesOfOneShapeAreOneDrawAndHiddenOnesAreCulled) {
  load("Crowd", [](platform::Scene& s) {
    for (int i = 0; i < 200; ++i) {
      SceneObject& o = s.create("Crate");
      o.setPosition({static_cast<float>(i % 20) * 3 - 30, 0, static_cast<float>(i / 20) * 3 + 10});
      o.add<platform::MeshRenderer>().box({1, 1, 1});
    }
    SceneObject& behind = s.create("Behind");
    behind.setPosition({0, 0, -50});
    behind.add<platform::MeshRenderer>().sphere(1);
    makeCamera(s, {0, 8, -10}, {0, 0, 20});
  });
  shot();
  const auto& st = renderer().stats();
  EXPECT_EQ(st.meshBatches, 1);
  EXPECT_EQ(st.meshesCulled, 1 + (200 - st.meshInstances));
  EXPECT_GT(st.meshInstances, 100);
  EXPECT_EQ(st.drawCalls, 2);  // the sky and the crates (no UI in this scene)
}

// A round mesh far away, small on the screen, is drawn in fewer triangles;
// near, in all of them; a box has one detail at any distance.
TEST_P(RendererTest, RoundMeshesSmallOnTheScreenAreDrawnCoarser) {
  SceneObject* ball = nullptr;
  load("Ball", [&](platform::Scene& s) {
    ball = &s.create("Ball");
    ball->add<platform::MeshRenderer>().sphere(1);
    SceneObject& crate = s.create("Crate");
    crate.setPosition({0, -30, 400});
    crate.add<platform::MeshRenderer>().box({1, 1, 1});
    makeCamera(s, {0, 0, 0}, {0, 0, 10});
  });
  const int full = static_cast<int>(platform::buildSphere(1).indices.size() / 3);
  const int box = static_cast<int>(platform::buildBox(Vec3(1)).indices.size() / 3);
  int previous = full + box + 1;
  for (float z : {4.0f, 60.0f, 400.0f}) {
    ball->setPosition({0, 0, z});
    shot();
    const int triangles = renderer().stats().triangles;
    EXPECT_EQ(renderer().stats().meshInstances, 2) << z;
    if (z < 10) {
      EXPECT_EQ(triangles, full + box);
    } else {
      EXPECT_LT(triangles, previous) << z;
    }
    previous = triangles;
  }
  EXPECT_LE(previous, full / 4 + box);
}

TEST_P(RendererTest, DisabledRendererAndInactiveObjectsAreNotDrawnAndTheEnabledCameraRenders) {
  platform::MeshRenderer* mesh = nullptr;
  Camera* away = nullptr;
  load("Switch", [&](platform::Scene& s) {
    SceneObject& o = s.create("Ball");
    mesh = &o.add<platform::MeshRenderer>().sphere(1);
    mesh->material = platform::Material::lamp({0.1f, 1.0f, 0.2f}, 0);
    makeCamera(s, {0, 0, -4}, {0, 0, 0});
    // A second camera looking away: drawn last while it is enabled.
    SceneObject& o2 = s.create("Away");
    o2.setPosition({0, 0, -4});
    o2.lookAt({0, 0, -20});
    away = &o2.add<Camera>();
    away->depth = 1;
  });
  engine().renderSettings().fog = false;
  const glm::vec3 green(0.1f, 1.0f, 0.2f);
  EXPECT_FALSE(near(shot().atScreen(640, 360), green, 10)) << "the camera of higher depth looks away";
  away->setEnabled(false);
  EXPECT_TRUE(near(shot().atScreen(640, 360), green, 10)) << show(shot().atScreen(640, 360));
  mesh->setEnabled(false);
  EXPECT_FALSE(near(shot().atScreen(640, 360), green, 10));
  mesh->setEnabled(true);
  mesh->object().setActive(false);
  EXPECT_FALSE(near(shot().atScreen(640, 360), green, 10));
}

TEST_P(RendererTest, LampsShineInTheirColourAndGlowAtNight) {
  SceneObject* lamp = nullptr;
  load("Lamp", [&](platform::Scene& s) {
    lamp = &s.create("Headlight");
    lamp->add<platform::MeshRenderer>().sphere(0.3f).material = platform::Material::lamp({1.0f, 0.9f, 0.6f}, 2);
    makeCamera(s, {0, 0, -8}, {0, 0, 0});
  });
  engine().renderSettings().skybox = platform::SkyMaterial::night();
  engine().renderSettings().fog = false;
  const Picture on = shot();
  // At least its own colour (its halo adds to it), whatever the night.
  const auto core = on.atScreen(640, 360);
  EXPECT_GE(core.r, 250) << show(core);
  EXPECT_GE(core.g, 225) << show(core);
  EXPECT_GE(core.b, 150) << show(core);
  // Beside the lamp, the halo lifts the night sky.
  const glm::vec3 halo = medianAround(on, 640 + 40, 360, 2);
  lamp->setActive(false);
  const Picture off = shot();
  const glm::vec3 dark = medianAround(off, 640 + 40, 360, 2);
  EXPECT_GT(halo.r, dark.r + 0.1f) << "halo " << halo.r << " sky " << dark.r;
  EXPECT_FALSE(near(off.atScreen(640, 360), {1.0f, 0.9f, 0.6f}, 40));
}

TEST_P(RendererTest, PointLightsLightAMeshUnlessItsMaterialBakesThemIn) {
  platform::MeshRenderer* wall = nullptr;
  platform::Light* light = nullptr;
  load("Baked", [&](platform::Scene& s) {
    wall = &s.create("Wall").add<platform::MeshRenderer>();
    wall->box({20, 20, 1}).material = platform::Material::colored({0.5f, 0.5f, 0.5f, 1});
    wall->object().setPosition({0, 0, 5});
    SceneObject& bulb = s.create("Bulb");
    bulb.setPosition({0, 0, 3});
    light = &bulb.add<platform::Light>();
    light->range = 10;
    light->intensity = 2;
    makeCamera(s, {0, 0, -5}, {0, 0, 5});
  });
  engine().renderSettings().skybox = platform::SkyMaterial::night();
  engine().renderSettings().fog = false;
  const glm::vec3 lit = medianAround(shot(), 640, 360, 2);
  wall->material.pointLights = false;
  const glm::vec3 baked = medianAround(shot(), 640, 360, 2);
  light->setEnabled(false);
  const glm::vec3 unlit = medianAround(shot(), 640, 360, 2);
  EXPECT_GT(lit.r, unlit.r + 0.2f) << lit.r << " against " << unlit.r;
  EXPECT_NEAR(baked.r, unlit.r, 1.5f / 255) << "the light reached a mesh whose material leaves it out";
}

// Every lamp that reaches a mesh lights it, however many reach it: one draw
// takes up to eight, and its shader's light slots hold them all (a slot too
// few leaves a lamp's pool dark). A row of small lamps, each lighting its
// own pool: on a wall (one mesh), on a ground (one terrain) and on a row of
// tiles of one shape (one instanced draw, each tile reached by its own lamp).
TEST_P(RendererTest, EveryLampThatReachesAMeshLightsIt) {
  enum class Kind { Wall, Ground, Tiles };
  struct Case {
    int lamps;
    Kind kind;
  };
  for (const Case c :
       {Case{1, Kind::Wall}, Case{2, Kind::Wall}, Case{3, Kind::Wall}, Case{5, Kind::Wall}, Case{8, Kind::Wall},
        Case{3, Kind::Ground}, Case{6, Kind::Ground}, Case{3, Kind::Tiles}, Case{7, Kind::Tiles}}) {
    SCOPED_TRACE(std::to_string(c.lamps) + " lamps, " +
                 (c.kind == Kind::Wall     ? "a wall"
                  : c.kind == Kind::Ground ? "a ground"
                                           : "tiles"));
    std::vector<platform::Light*> lamps;
    std::vector<Vec3> pools;  // where each lamp's light falls
    const platform::Material grey = platform::Material::colored({0.5f, 0.5f, 0.5f, 1});
    load("Lamps", [&](platform::Scene& s) {
      if (c.kind == Kind::Ground) {
        auto grid = std::make_shared<platform::HeightGrid>();
        grid->columns = grid->rows = 17;
        grid->cellSize = 1;
        grid->heights.assign(17 * 17, 0.0f);
        SceneObject& ground = s.create("Ground");
        ground.setPosition({0, 0, 6});  // the grid is centred on its object
        ground.add<platform::MeshRenderer>().heightfield(grid).material = grey;
        makeCamera(s, {0, 9, -3}, {0, 0, 4});
      } else {
        if (c.kind == Kind::Wall) {
          SceneObject& wall = s.create("Wall");
          wall.setPosition({0, 0, 5});
          wall.add<platform::MeshRenderer>().box({20, 8, 1}).material = grey;
        }
        makeCamera(s, {0, 0, -8}, {0, 0, 5});
      }
      for (int i = 0; i < c.lamps; ++i) {
        const float x = c.lamps == 1 ? 0.0f : -6.0f + 12.0f * static_cast<float>(i) / static_cast<float>(c.lamps - 1);
        const Vec3 pool = c.kind == Kind::Ground ? Vec3(x, 0, 4) : Vec3(x, 0, 4.5f);
        if (c.kind == Kind::Tiles) {
          SceneObject& tile = s.create("Tile" + std::to_string(i));
          tile.setPosition({x, 0, 5});
          tile.add<platform::MeshRenderer>().box({1.2f, 4, 1}).material = grey;
        }
        SceneObject& bulb = s.create("Bulb" + std::to_string(i));
        bulb.setPosition(c.kind == Kind::Ground ? pool + Vec3(0, 0.6f, 0) : pool - Vec3(0, 0, 0.6f));
        platform::Light& light = bulb.add<platform::Light>();
        light.range = 1.2f;
        light.intensity = 3;
        lamps.push_back(&light);
        pools.push_back(pool);
      }
    });
    engine().renderSettings().skybox = platform::SkyMaterial::night();
    engine().renderSettings().fog = false;
    const Picture lit = shot();
    for (platform::Light* l : lamps) l->setEnabled(false);
    const Picture dark = shot();
    const Camera& cam = *engine().findObjects("Camera").front()->get<Camera>();
    for (std::size_t i = 0; i < pools.size(); ++i) {
      const Vec3 at = cam.worldToScreen(pools[i], Vec2(1280, 720));
      const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
      ASSERT_TRUE(x > 2 && x < 1277 && y > 2 && y < 717) << "lamp " << i << " off the screen";
      const float on = medianAround(lit, x, y, 2).r, off = medianAround(dark, x, y, 2).r;
      EXPECT_GT(on, off + 0.15f) << "lamp " << i << " of " << c.lamps << ": " << on << " against " << off;
    }
  }
}

TEST_P(RendererTest, FarMeshesFadeIntoTheFog) {
  SceneObject* box = nullptr;
  load("Fog", [&](platform::Scene& s) {
    box = &s.create("Box");
    box->add<platform::MeshRenderer>().box({40, 40, 1}).material = platform::Material::colored({0.1f, 0.1f, 0.1f, 1});
    makeCamera(s, {0, 0, 0}, {0, 0, 10});
  });
  auto& settings = engine().renderSettings();
  settings.fogFromSky = false;
  settings.fogColor = {0.8f, 0.5f, 0.2f};
  settings.fogDensity = 0.01f;
  std::vector<float> distance;
  for (float z : {10.0f, 100.0f, 300.0f}) {
    box->setPosition({0, 0, z});
    box->setLocalScale(Vec3(z / 10));
    const glm::vec3 c = medianAround(shot(), 640, 360, 2);
    distance.push_back(glm::length(c - settings.fogColor));
  }
  EXPECT_GT(distance[0], distance[1] + 0.1f);
  EXPECT_GT(distance[1], distance[2] + 0.05f);
  EXPECT_LT(distance[2], 0.05f);
}

TEST_P(RendererTest, ParticlesAreDrawnWhileAlive) {
  platform::ParticleSystem* dust = nullptr;
  load("Dust", [&](platform::Scene& s) {
    SceneObject& o = s.create("Dust");
    o.setRotation(platform::quatFromEuler({-90, 0, 0}));  // emitting upwards
    dust = &o.add<platform::ParticleSystem>();
    dust->emissionRate = 200;
    dust->lifetime = 2;
    dust->startSpeed = 0.5f;
    dust->startSize = 1.2f;
    dust->color = {0.9f, 0.7f, 0.4f, 0.9f};
    makeCamera(s, {0, 1, -6}, {0, 1, 0});
  });
  const glm::vec3 before = medianAround(shot(), 640, 330, 3);
  dust->play();
  frames(30);
  const Picture p = shot();
  EXPECT_GT(renderer().stats().particles, 50);
  const glm::vec3 after = medianAround(p, 640, 330, 3);
  EXPECT_GT(glm::length(after - before), 0.1f);
}

TEST_P(RendererTest, ButtonsShowNormalPressedAndDisabledLooks) {
  platform::Button* button = nullptr;
  load("Look", [&](platform::Scene& s) {
    SceneObject& canvas = content::makeCanvas(s, "Canvas");
    SceneObject& b = content::makeImage(canvas, "Btn", {0.2f, 0.6f, 1.0f, 1});
    content::place(b, {0.5f, 0.5f}, {0, 0}, {300, 120});
    button = &b.add<platform::Button>();
    button->bind(b.add<sdltest::HitCounter>(), "Hit");
  });
  const glm::vec3 base(0.2f, 0.6f, 1.0f);
  const Vec2 c(640, 360);
  EXPECT_TRUE(near(shot().atScreen(640, 360), base, 2));
  pushMouse(c, true);
  const Picture pressed = shot();
  EXPECT_TRUE(button->isPressed());
  EXPECT_TRUE(near(pressed.atScreen(640, 360), base * glm::vec3(button->pressedColor), 2))
      << show(pressed.atScreen(640, 360));
  // Pressed, it sinks a little: its edge moves in.
  const int edge = static_cast<int>(640 - 150 * engine().screenSize().y / 720) + 2;
  EXPECT_FALSE(near(pressed.atScreen(edge, 360), base * glm::vec3(button->pressedColor), 10));
  pushMouse(c, false);
  frames(1);
  button->interactable = false;
  const Picture disabled = shot();
  // Half transparent over the dark background: darker and duller.
  const glm::vec3 dim = base * glm::vec3(button->disabledColor) * button->disabledColor.a +
                        glm::vec3(renderer().clearColor) * (1 - button->disabledColor.a);
  EXPECT_TRUE(near(disabled.atScreen(640, 360), dim, 3)) << show(disabled.atScreen(640, 360));
}

TEST_P(RendererTest, UiFollowsTheScreenSize) {
  // A resolution change reaches the engine's screen and the picture; the UI
  // keeps its place on the reference canvas.
  window().setResolution(960, 540, false);
  ASSERT_EQ(engine().screenSize(), Vec2(960, 540));
  frames(2);
  const Picture p = shot();
  EXPECT_EQ(p.width, 960);
  EXPECT_EQ(p.height, 540);
  SceneObject* back = engine().findObjects("BarBack").front();
  const platform::Rect br = platform::uiScreenRect(*back);
  EXPECT_NEAR(br.size.x, 800 * 0.75f, 1);
  EXPECT_TRUE(near(p.atScreen(static_cast<int>(br.max().x) - 6, static_cast<int>(br.center().y)),
                   glm::vec3(content::palette::slate), 2));
}

TEST_P(RendererTest, AScrollBarsHandleIsDrawnWhereItsValuePutsIt) {
  platform::Scrollbar* bar = nullptr;
  load("Scroll", [&](platform::Scene& s) {
    SceneObject& canvas = content::makeCanvas(s, "Canvas");
    SceneObject& track = content::makeImage(canvas, "Track", {0.2f, 0.2f, 0.25f, 1});
    content::place(track, {0.5f, 0.5f}, {0, 0}, {1000, 40});
    SceneObject& handle = content::makeImage(track, "Handle", {0.9f, 0.9f, 0.9f, 1});
    bar = &track.add<platform::Scrollbar>();
    bar->handleRect = handle.get<platform::UiRect>();
    bar->setSize(0.1f);
  });
  for (float value : {0.0f, 0.5f, 1.0f}) {
    bar->setValue(value);
    const Picture p = shot();
    const platform::Rect want = bar->handleScreenRect();
    int left = p.width, right = -1;
    for (int x = 0; x < p.width; ++x)
      if (near(p.atScreen(x, 360), {0.9f, 0.9f, 0.9f}, 4)) left = std::min(left, x), right = std::max(right, x);
    EXPECT_NEAR(left, want.min.x, 1.0) << "value " << value;
    EXPECT_NEAR(right + 1, want.max().x, 1.0) << "value " << value;
  }
}

TEST_P(RendererTest, DiscsAndPillsAreRoundInsideAndOutOfTheirCornersFlatInside) {
  // A disc's and a pill's corners are drawn in pieces (a flat square inside,
  // the shaded rim around it): the shape still covers exactly its round
  // outline, in one colour inside.
  const glm::vec3 red{0.9f, 0.2f, 0.1f}, green{0.2f, 0.8f, 0.3f};
  load("Shapes", [&](platform::Scene& s) {
    SceneObject& canvas = content::makeCanvas(s, "Canvas");
    content::makePanel(canvas, "Back", {0, 0, 0, 1});
    SceneObject& disc = content::makeImage(canvas, "Disc", glm::vec4(red, 1));
    disc.get<platform::Image>()->sprite = "circle";
    content::place(disc, {0.5f, 0.5f}, {-300, 0}, {400, 400});
    SceneObject& pill = content::makeImage(canvas, "Pill", glm::vec4(green, 1));
    pill.get<platform::Image>()->sprite = "pill";
    content::place(pill, {0.5f, 0.5f}, {300, 0}, {500, 200});
  });
  frames(2);
  const Picture p = shot();
  const float r = 200;  // the disc's radius, pixels at 1280 x 720
  const Vec2 disc{340, 360};
  for (float at : {0.0f, 0.3f, 0.6f, 0.8f, 0.95f}) {
    const Vec2 q = disc + Vec2(-1, -1) * (at * r / std::sqrt(2.0f));
    EXPECT_TRUE(near(p.atScreen(static_cast<int>(q.x), static_cast<int>(q.y)), red, 3)) << "inside at " << at;
  }
  for (float at : {1.06f, 1.3f, 1.4f}) {
    const Vec2 q = disc + Vec2(1, 1) * (at * r / std::sqrt(2.0f));
    EXPECT_TRUE(near(p.atScreen(static_cast<int>(q.x), static_cast<int>(q.y)), {0, 0, 0}, 3)) << "outside at " << at;
  }
  // The pill's round end: inside near its centre line and inside the
  // corner's inner square, outside at the rect's corner.
  const Vec2 end{940 + 250 - 100, 360};  // the centre of the right end's half disc
  EXPECT_TRUE(near(p.atScreen(static_cast<int>(end.x + 55), static_cast<int>(end.y + 55)), green, 3));
  EXPECT_TRUE(near(p.atScreen(static_cast<int>(end.x + 90), static_cast<int>(end.y)), green, 3));
  EXPECT_TRUE(near(p.atScreen(static_cast<int>(end.x + 95), static_cast<int>(end.y + 95)), {0, 0, 0}, 3));
  EXPECT_TRUE(near(p.atScreen(static_cast<int>(end.x - 150), static_cast<int>(end.y - 95)), green, 3));
}

// The largest difference of any channel between two pictures, over the
// pixels `keep` accepts (screen coordinates, y up).
template <typename Keep>
int largestDifference(const Picture& a, const Picture& b, Keep keep) {
  int most = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (keep(x, y))
        for (int c = 0; c < 3; ++c)
          most =
              std::max(most, std::abs(static_cast<int>(a.atScreen(x, y)[c]) - static_cast<int>(b.atScreen(x, y)[c])));
  return most;
}

TEST_P(RendererTest, WhatOpaqueUiHidesIsLeftOutAndWhatShowsLooksTheSame) {
  // A shadowed, outlined card with a gradient, a button under where the lid
  // goes, and a plain lid over the card's right part. With the lid opaque,
  // what it hides is not drawn (the button wholly, the card cut round it),
  // and every pixel beside the lid is the one drawn without the lid.
  SceneObject* lid = nullptr;
  SceneObject* under = nullptr;
  const glm::vec3 lidColor{0.9f, 0.8f, 0.2f};
  load("Covered", [&](platform::Scene& s) {
    SceneObject& canvas = content::makeCanvas(s, "Canvas");
    content::makePanel(canvas, "Back", {0.1f, 0.12f, 0.2f, 1});
    SceneObject& card = content::makeImage(canvas, "Card", {0.3f, 0.5f, 0.8f, 1});
    card.get<platform::Image>()->sprite = "rounded gradient shadow outline";
    content::place(card, {0.5f, 0.5f}, {0, 0}, {700, 360});
    under = &content::makeImage(canvas, "Under", {0.8f, 0.2f, 0.3f, 1});
    under->get<platform::Image>()->sprite = "pill gradient shadow";
    content::place(*under, {0.5f, 0.5f}, {250, 0}, {200, 80});
    lid = &content::makeImage(canvas, "Lid", glm::vec4(lidColor, 1));
    content::place(*lid, {0.5f, 0.5f}, {230, 30}, {330, 500});
  });
  lid->setActive(false);
  under->setActive(false);
  frames(2);
  const Picture open = shot();
  const platform::RenderStats openStats = renderer().stats();

  lid->setActive(true);
  const Picture lidOnly = shot();
  const platform::RenderStats lidStats = renderer().stats();
  under->setActive(true);
  const Picture covered = shot();
  const platform::RenderStats coveredStats = renderer().stats();

  const platform::Rect r = platform::uiScreenRect(*lid);
  auto beside = [&](int x, int y) {
    return x < r.min.x - 1 || x > r.max().x + 1 || y < r.min.y - 1 || y > r.max().y + 1;
  };
  EXPECT_LE(largestDifference(open, covered, beside), 1) << "the card beside the lid";
  EXPECT_LE(largestDifference(lidOnly, covered, [](int, int) { return true; }), 0) << "the button under the lid";
  for (const Vec2 at : {r.center(), r.min + Vec2(3), r.max() - Vec2(3), Vec2(r.min.x + 3, r.center().y)})
    EXPECT_TRUE(near(covered.atScreen(static_cast<int>(at.x), static_cast<int>(at.y)), lidColor, 1))
        << show(covered.atScreen(static_cast<int>(at.x), static_cast<int>(at.y)));
  // The button is left out whole; the card's shaded and blended pixels
  // under the lid are not drawn.
  EXPECT_EQ(coveredStats.uiQuads, lidStats.uiQuads);
  EXPECT_GT(coveredStats.uiQuadsCovered, lidStats.uiQuadsCovered);
  EXPECT_LT(lidStats.uiPixels[platform::UiShader::kShape] + lidStats.uiPixels[platform::UiShader::kFlat],
            openStats.uiPixels[platform::UiShader::kShape] + openStats.uiPixels[platform::UiShader::kFlat]);

  // A lid that lets a little through hides nothing: the button shows under it.
  lid->get<platform::Image>()->color.a = 0.9f;
  const Picture seeThrough = shot();
  EXPECT_GT(renderer().stats().uiQuads, lidStats.uiQuads);
  const Vec2 button = platform::uiScreenRect(*under).center();
  EXPECT_FALSE(near(seeThrough.atScreen(static_cast<int>(button.x), static_cast<int>(button.y)), lidColor, 10));
}

TEST_P(RendererTest, TheSceneUnderOpaqueUiIsNotShadedAndThePictureStaysTheSame) {
  // A lit wall, a lamp and the sky behind a rounded card and an opaque lid
  // placed off the pixel grid (edges on pixel centres and between them).
  // The scene's pixels under the lid and the card's flat interior are left
  // unshaded; the picture is the one drawn with every scene pixel shaded,
  // byte for byte, frame after frame while the scene changes under them.
  SceneObject* lid = nullptr;
  SceneObject* wall = nullptr;
  load("Hidden", [&](platform::Scene& s) {
    SceneObject& w = s.create("Wall");
    w.setPosition({0, 0, 5});
    w.add<platform::MeshRenderer>().box({6, 4, 1}).material = platform::Material::colored({0.7f, 0.4f, 0.3f, 1});
    wall = &w;
    SceneObject& bulb = s.create("Bulb");
    bulb.setPosition({0, 0, 4});
    bulb.add<platform::Light>().range = 3;
    makeCamera(s, {0, 0, -6}, {0, 0, 0});
    SceneObject& canvas = content::makeCanvas(s, "Canvas");
    SceneObject& card = content::makeImage(canvas, "Card", {0.2f, 0.25f, 0.3f, 1});
    card.get<platform::Image>()->sprite = "rounded shadow";
    content::place(card, {0.5f, 0.5f}, {-180.25f, 10.5f}, {400.5f, 300.75f});
    lid = &content::makeImage(canvas, "Lid", {0.9f, 0.8f, 0.2f, 1});
    content::place(*lid, {0.5f, 0.5f}, {250.5f, -40.3f}, {301, 420.4f});
  });
  for (const float x : {0.0f, 1.3f, -2.1f}) {
    SCOPED_TRACE("the wall at x " + std::to_string(x));
    wall->setPosition({x, 0, 5});
    renderer().skipsHiddenScene = false;
    const Picture shaded = shot();
    EXPECT_EQ(renderer().stats().hiddenPixels, 0);
    renderer().skipsHiddenScene = true;
    const Picture skipped = shot();
    const platform::Rect r = platform::uiScreenRect(*lid);
    EXPECT_GE(renderer().stats().hiddenPixels, static_cast<int>((r.size.x - 2) * (r.size.y - 2)));
    EXPECT_EQ(largestDifference(shaded, skipped, [](int, int) { return true; }), 0);
  }
  // A lid that lets a little through hides nothing of the scene.
  lid->get<platform::Image>()->color.a = 0.9f;
  shot();
  const int cardOnly = renderer().stats().hiddenPixels;
  lid->setActive(false);
  shot();
  EXPECT_EQ(cardOnly, renderer().stats().hiddenPixels);
  EXPECT_GT(cardOnly, 0);
}

// The shape program's cover of a pixel centred at `p` by a rounded rect
// (its fade over `soft` pixels across the edge, smoothed when soft).
float shapeAlpha(Vec2 p, const platform::Rect& r, float radius, float soft) {
  const Vec2 h = r.size * 0.5f;
  const Vec2 q = glm::abs(p - r.center()) - (h - Vec2(radius));
  const float d = glm::length(glm::max(q, Vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
  float a = std::clamp(0.5f - d / std::max(soft, 1.0f), 0.0f, 1.0f);
  if (soft > 1.5f) a = a * a * (3 - 2 * a);
  return a;
}

TEST_P(RendererTest, AShadowedPanelsEdgesAndCornersFadeAsTheShapeDoes) {
  // The panel's interior is flat and its straight edges are drawn as ramps
  // of the flat program: across the body's edge, the shadow's soft band
  // below and beside it, round the corners and inside, each pixel is the
  // rounded shape's (the body over its shadow over white) within 3 of 255.
  const glm::vec3 body{0.2f, 0.3f, 0.6f};
  SceneObject* panel = nullptr;
  load("Shadowed", [&](platform::Scene& s) {
    SceneObject& canvas = content::makeCanvas(s, "Canvas");
    content::makePanel(canvas, "Back", {1, 1, 1, 1});
    panel = &content::makeImage(canvas, "Panel", glm::vec4(body, 1));
    panel->get<platform::Image>()->sprite = "rounded shadow";
    content::place(*panel, {0.5f, 0.5f}, {0, 0}, {420, 220});
  });
  frames(2);
  const Picture p = shot();
  const platform::Rect r = platform::uiScreenRect(*panel);
  const platform::Rect shadow{r.min + Vec2(0, -5) - Vec2(3), r.size + Vec2(6)};
  auto want = [&](int x, int y) {
    const Vec2 at(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
    const float s = 0.35f * shapeAlpha(at, shadow, 17, 12), b = shapeAlpha(at, r, 14, 1);
    return body * b + glm::vec3(1 - s) * (1 - b);
  };
  std::vector<glm::ivec2> points;
  const glm::ivec2 c(static_cast<int>(r.center().x), static_cast<int>(r.center().y));
  for (int d = -4; d <= 16; ++d) {
    points.push_back({c.x, static_cast<int>(r.min.y) - d});         // below the bottom edge
    points.push_back({static_cast<int>(r.max().x) + d, c.y});       // beside the right edge
    points.push_back({c.x + 60, static_cast<int>(r.max().y) + d});  // over the top edge
    points.push_back({static_cast<int>(r.min.x) - d, c.y - 40});    // beside the left edge
    // Round the bottom-right and top-left corners, along their diagonals.
    points.push_back({static_cast<int>(r.max().x) - 4 + d, static_cast<int>(r.min.y) + 4 - d});
    points.push_back({static_cast<int>(r.min.x) + 4 - d, static_cast<int>(r.max().y) - 4 + d});
  }
  points.push_back(c);
  for (const glm::ivec2 q : points)
    EXPECT_TRUE(near(p.atScreen(q.x, q.y), want(q.x, q.y), 3))
        << "at " << q.x << ", " << q.y << ": " << show(p.atScreen(q.x, q.y)) << " for "
        << show(glm::u8vec4(glm::round(want(q.x, q.y) * 255.0f), 255));
}

TEST_P(RendererTest, FullscreenAndBackToAWindow) {
  window().setResolution(1280, 720, true);
  EXPECT_TRUE(window().fullscreen());
  EXPECT_EQ(engine().screenSize(), window().window().drawableSize());
  EXPECT_EQ(shot().width, static_cast<int>(engine().screenSize().x));
  window().setResolution(1280, 720, false);
  EXPECT_FALSE(window().fullscreen());
  EXPECT_EQ(engine().screenSize(), Vec2(1280, 720));
  EXPECT_EQ(shot().width, 1280);
  // A size that is no size is refused with a line on the log.
  window().setResolution(0, 720, false);
  EXPECT_EQ(engine().screenSize(), Vec2(1280, 720));
  EXPECT_TRUE(engine().log().contains("screen resolution: a resolution of 0x720 is not a size"));
}

TEST_P(RendererTest, ALevelSizedSceneStaysFarUnderTheDrawCallBudget) {
  // Terrain, a few hundred props of a dozen shapes, lamps, lights and two
  // particle effects: grouped, it costs a few dozen draws of the 200 a
  // level may have.
  load("Level", [](platform::Scene& s) {
    auto grid = std::make_shared<platform::HeightGrid>();
    grid->columns = grid->rows = 129;
    grid->cellSize = 2;
    for (int r = 0; r < grid->rows; ++r)
      for (int c = 0; c < grid->columns; ++c) grid->heights.push_back(3 * std::sin(c * 0.1f) * std::cos(r * 0.13f));
    s.create("Terrain").add<platform::MeshRenderer>().heightfield(grid);
    for (int i = 0; i < 400; ++i) {
      SceneObject& o = s.create("Prop");
      o.setPosition({static_cast<float>(i % 20) * 6 - 60, 2, static_cast<float>(i / 20) * 6});
      auto& m = o.add<platform::MeshRenderer>();
      switch (i % 6) {
        case 0:
          m.box({1, 2, 1});
          break;
        case 1:
          m.box({3, 0.5f, 3});
          break;
        case 2:
          m.cylinder(0.4f, 3);
          break;
        case 3:
          m.sphere(0.8f);
          break;
        case 4:
          m.capsule(0.3f, 1.8f);
          break;
        default:
          m.wheel(0.45f, 0.3f);
          break;
      }
      if (i % 50 == 0) m.material = platform::Material::lamp({1, 0.2f, 0.1f});
      if (i % 40 == 0) o.add<platform::Light>().range = 12;
    }
    for (int k = 0; k < 2; ++k) {
      auto& p = s.create("Dust").add<platform::ParticleSystem>();
      p.playOnAwake = true;
      p.emissionRate = 100;
    }
    SceneObject& sun = s.create("Sun");
    sun.lookAt({0.2f, -1, 0.4f});
    sun.add<platform::Light>().kind = platform::Light::Kind::Directional;
    makeCamera(s, {0, 15, -30}, {0, 0, 40});
  });
  frames(10);
  shot();
  const auto& st = renderer().stats();
  EXPECT_GT(st.meshInstances, 200);
  EXPECT_LT(st.drawCalls, 50) << "mesh batches " << st.meshBatches << ", terrain chunks " << st.terrainChunks;
  EXPECT_GT(st.particles, 0);
}

// The spread (standard deviation, 0 ... 255) and mean of the brightness over
// a rectangle of the screen.
std::pair<double, double> spreadAndMean(const Picture& p, int x0, int y0, int x1, int y1) {
  double sum = 0, sum2 = 0;
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const auto px = p.atScreen(x, y);
      const double v = (px.r + px.g + px.b) / 3.0;
      sum += v, sum2 += v * v, ++n;
    }
  const double mean = sum / n;
  return {std::sqrt(std::max(0.0, sum2 / n - mean * mean)), mean};
}

TEST_P(RendererTest, AGroundWithItsDataIsDrawnTexturedAroundItsOwnColour) {
  // One flat ground of one colour, seen from above: without ground data it
  // is drawn in that colour alone; with it (all worn track, across x and
  // along z) its texture shows grain and ruts, about as bright on average.
  std::shared_ptr<platform::HeightGrid> grid;
  load("Ground", [&](platform::Scene& s) {
    grid = std::make_shared<platform::HeightGrid>();
    grid->columns = grid->rows = 33;
    grid->cellSize = 1;
    grid->heights.assign(33 * 33, 0.0f);
    grid->colors.assign(33 * 33, Vec3(0.55f, 0.45f, 0.33f));
    s.create("Terrain").add<platform::MeshRenderer>().heightfield(grid);
    SceneObject& sun = s.create("Sun");
    sun.lookAt({0.2f, -1, 0.3f});
    sun.add<platform::Light>().kind = platform::Light::Kind::Directional;
    makeCamera(s, {0, 6, -0.01f}, {0, 0, 0});
  });
  engine().renderSettings().fog = false;
  const Picture plain = shot();
  const auto [plainSpread, plainMean] = spreadAndMean(plain, 440, 160, 840, 560);
  EXPECT_LT(plainSpread, 3) << "a flat colour";

  // The same ground, its data given: a new grid, so the renderer builds it anew.
  auto textured = std::make_shared<platform::HeightGrid>(*grid);
  for (int r = 0; r < textured->rows; ++r)
    for (int c = 0; c < textured->columns; ++c)
      textured->ground.push_back({static_cast<float>(c - 16), static_cast<float>(r), 1, 0});
  textured->textureSeed = 5;
  engine().findObjects("Terrain").front()->get<platform::MeshRenderer>()->heightfield(textured);
  const Picture p = shot();
  const auto [spread, mean] = spreadAndMean(p, 440, 160, 840, 560);
  EXPECT_GT(spread, 8) << "grain and ruts";
  EXPECT_NEAR(mean, plainMean, plainMean * 0.25) << "the ground keeps its colour";
  // The ruts, 0.85 m either side of the centreline (x = 0), are darker than
  // the hump between them, all down the picture.
  const auto column = [&](float x) {
    const Vec3 world(x, 0, 0);
    const Camera& cam = *engine().findObjects("Camera").front()->get<Camera>();
    const glm::vec4 clip = cam.projectionMatrix(Vec2(1280, 720)) * cam.viewMatrix() * glm::vec4(world, 1);
    return static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * 1280);
  };
  const int rut = column(0.85f), hump = column(0);
  const double rutMean = spreadAndMean(p, rut - 2, 200, rut + 3, 520).second;
  const double humpMean = spreadAndMean(p, hump - 2, 200, hump + 3, 520).second;
  EXPECT_LT(rutMean, humpMean * 0.9) << "rut " << rutMean << ", hump " << humpMean;
}

TEST_P(RendererTest, MeshesSharingACustomShapeAreOneDrawAndAGoneShapeIsNotDrawnAgain) {
  // A shape of two triangles (a square facing -z), shared by a row of
  // objects: drawn in its vertex colours, in one draw.
  auto square = std::make_shared<platform::MeshData>();
  const Vec3 n(0, 0, -1), red(0.9f, 0.1f, 0.1f);
  square->vertices = {
      {{-0.5f, -0.5f, 0}, n, red}, {{0.5f, -0.5f, 0}, n, red}, {{0.5f, 0.5f, 0}, n, red}, {{-0.5f, 0.5f, 0}, n, red}};
  square->indices = {0, 2, 1, 0, 3, 2};
  square->boundsMin = {-0.5f, -0.5f, 0};
  square->boundsMax = {0.5f, 0.5f, 0};
  load("Squares", [&](platform::Scene& s) {
    for (int i = 0; i < 5; ++i) {
      SceneObject& o = s.create("Square");
      o.setPosition({static_cast<float>(i - 2) * 1.5f, 0, 0});
      o.add<platform::MeshRenderer>()
          .custom(square)
          .withMaterial(platform::Material::colored({1, 1, 1, 1}))
          .material.lit = false;
    }
    makeCamera(s, {0, 0, -8}, {0, 0, 0});
  });
  engine().renderSettings().fog = false;
  Picture p = shot();
  EXPECT_TRUE(near(p.atScreen(640, 360), {0.9f, 0.1f, 0.1f}, 4)) << show(p.atScreen(640, 360));
  EXPECT_EQ(renderer().stats().meshBatches, 1);
  EXPECT_EQ(renderer().stats().meshInstances, 5);
  // Another shape in the first one's place: the renderer draws the new one.
  auto blue = std::make_shared<platform::MeshData>(*square);
  for (auto& v : blue->vertices) v.color = {0.1f, 0.1f, 0.9f};
  for (SceneObject* o : engine().findObjects("Square")) o->get<platform::MeshRenderer>()->custom(blue);
  square.reset();
  p = shot();
  EXPECT_TRUE(near(p.atScreen(640, 360), {0.1f, 0.1f, 0.9f}, 4)) << show(p.atScreen(640, 360));
}

INSTANTIATE_TEST_SUITE_P(Contexts, RendererTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "es3" : "core33"; });

}  // namespace

}  // namespace renderertest
