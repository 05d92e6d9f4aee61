// The renderer looks its shaders' uniform locations up once, when it links
// them: a frame only sets values.

#include <memory>
#include <string>

#include "WindowFixture.h"
#include "content/UiKit.h"
#include "platform/Camera.h"
#include "platform/Light.h"
#include "platform/ParticleSystem.h"
#include "platform/render/MeshRenderer.h"
#include "platform/sdl/GlRenderer.h"

namespace uniformlookuptest {

namespace {

using platform::SceneObject;

// glGetUniformLocation, counted.
PFNGLGETUNIFORMLOCATIONPROC realLookup = nullptr;
// Static storage, because a GL entry point is a bare function pointer with no room for state of
// its own.
int lookups = 0;
// Stands in for the real entry point with the same signature and calling convention. It forwards
// through realLookup, so that pointer has to be set before a renderer is given this function.
GLint APIENTRY countedLookup(GLuint program, const GLchar* name) {
  ++lookups;
  return realLookup(program, name);
}

class UniformLookupTest : public sdltest::WindowFixture {};

TEST_F(UniformLookupTest, LocationsAreLookedUpWhenLinkingAndNeverWhileDrawing) {
  // Every pass has work: a terrain and lit props, a lamp with its halo and
  // light, the sun, dust, and UI shapes and text.
  load("Lookups", [](platform::Scene& s) {
    // A flat square of 33 by 33 samples, 2 apart; heights holds one value per sample, hence 33 *
    // 33 zeros.
    auto grid = std::make_shared<platform::HeightGrid>();
    grid->columns = grid->rows = 33;
    grid->cellSize = 2;
    grid->heights.assign(33 * 33, 0.0f);
    s.create("Terrain").add<platform::MeshRenderer>().heightfield(grid);
    SceneObject& box = s.create("Box");
    box.setPosition({0, 1, 10});
    box.add<platform::MeshRenderer>().box({2, 2, 2});
    SceneObject& lamp = s.create("Lamp");
    lamp.setPosition({2, 1, 8});
    lamp.add<platform::MeshRenderer>().sphere(0.3f).material = platform::Material::lamp({1, 0.9f, 0.6f}, 2);
    lamp.add<platform::Light>().range = 12;
    SceneObject& sun = s.create("Sun");
    sun.lookAt({0.2f, -1, 0.4f});
    sun.add<platform::Light>().kind = platform::Light::Kind::Directional;
    auto& dust = s.create("Dust").add<platform::ParticleSystem>();
    dust.playOnAwake = true;
    dust.emissionRate = 100;
    SceneObject& camera = s.create("Camera");
    camera.setPosition({0, 4, -6});
    camera.lookAt({0, 0, 10});
    camera.setTag(platform::Camera::kMainCameraTag);
    camera.add<platform::Camera>();
    SceneObject& canvas = content::makeCanvas(s, "Canvas");
    SceneObject& panel = content::makeImage(canvas, "Panel", {0.2f, 0.6f, 1.0f, 1});
    panel.get<platform::Image>()->sprite = "rounded shadow";
    content::place(panel, {0.5f, 0.5f}, {0, 0}, {300, 120});
    content::makeText(canvas, "Label", "Lookups", 40, {1, 1, 1, 1});
  });
  // The loop further down calls only render(), never a game frame, so the dust has to be in the
  // air by now: these frames let it start and emit.
  frames(5);

  // A copy of the window's function table: swapping the entry below leaves the window's own table
  // as it was.
  platform::GlFunctions gl = window().window().gl();
  realLookup = gl.glGetUniformLocation;
  gl.glGetUniformLocation = &countedLookup;
  lookups = 0;
  {
    // A second renderer on the same engine and context. The inner scope destroys it before
    // realLookup is cleared.
    platform::GlRenderer counted(engine(), &game_->events(), gl, window().window().gles());
    std::string why;
    ASSERT_TRUE(counted.init(platform::RendererOptions{}, why)) << why;
    // Taken after init, so it holds the lookups of linking alone; the count after three frames
    // must still equal it.
    const int atLink = lookups;
    EXPECT_GT(atLink, 0) << "the locations are known once the shaders are linked";
    for (int i = 0; i < 3; ++i) counted.render();
    EXPECT_EQ(lookups, atLink) << "frames looked locations up";
    const platform::RenderStats& st = counted.stats();
    // Without these the test could pass on empty frames: a pass that drew nothing would have had
    // no reason to look a location up.
    EXPECT_GT(st.meshInstances, 1);
    EXPECT_GT(st.terrainChunks, 0);
    EXPECT_GT(st.particles, 0);
    EXPECT_GT(st.uiQuads, 0);
  }
  realLookup = nullptr;
}

}  // namespace

}  // namespace uniformlookuptest
