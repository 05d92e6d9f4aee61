// A software renderer builds a program's machine code per pipeline state on
// the first draw that uses it, and meshes and glyphs are made on first use:
// the renderer pays for all of that before a frame is shown, every program
// of its registry at start and each scene's own draws when it is loaded.

#include <bit>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "WindowFixture.h"
#include "content/UiKit.h"
#include "platform/Camera.h"
#include "platform/Light.h"
#include "platform/ParticleSystem.h"
#include "platform/render/MeshRenderer.h"
#include "platform/sdl/CodePages.h"
#include "platform/sdl/GlRenderer.h"

namespace warmuptest {

namespace {

using platform::SceneObject;

// The GL calls the tests watch, each passed on to the real one.
struct Watch {
  platform::GlFunctions real;
  GLuint program = 0;
  bool blend = false, depthTest = false;
  GLboolean depthMask = GL_TRUE;
  GLenum blendFactors[4] = {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO};
  // Per program, the states it was drawn in: blend, depth test, depth writes, blend factors.
  using State = std::tuple<bool, bool, GLboolean, GLenum, GLenum, GLenum, GLenum>;
  std::map<GLuint, std::set<State>> drawn;
  int programsCreated = 0, staticUploads = 0, atlasUploads = 0;
};
Watch* watch = nullptr;

void APIENTRY watchedUseProgram(GLuint p) {
  watch->program = p;
  watch->real.glUseProgram(p);
}
void APIENTRY watchedEnable(GLenum cap) {
  if (cap == GL_BLEND) watch->blend = true;
  if (cap == GL_DEPTH_TEST) watch->depthTest = true;
  watch->real.glEnable(cap);
}
void APIENTRY watchedDisable(GLenum cap) {
  if (cap == GL_BLEND) watch->blend = false;
  if (cap == GL_DEPTH_TEST) watch->depthTest = false;
  watch->real.glDisable(cap);
}
void APIENTRY watchedDepthMask(GLboolean on) {
  watch->depthMask = on;
  watch->real.glDepthMask(on);
}
void APIENTRY watchedBlendFuncSeparate(GLenum a, GLenum b, GLenum c, GLenum d) {
  watch->blendFactors[0] = a, watch->blendFactors[1] = b, watch->blendFactors[2] = c, watch->blendFactors[3] = d;
  watch->real.glBlendFuncSeparate(a, b, c, d);
}
void APIENTRY watchedDrawArrays(GLenum mode, GLint first, GLsizei count) {
  // Blend factors count only while blending.
  const GLenum none[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_ZERO};
  const GLenum* f = watch->blend ? watch->blendFactors : none;
  watch->drawn[watch->program].insert({watch->blend, watch->depthTest, watch->depthMask, f[0], f[1], f[2], f[3]});
  watch->real.glDrawArrays(mode, first, count);
}
void APIENTRY watchedDrawElementsInstanced(GLenum mode, GLsizei count, GLenum type, const void* indices,
                                           GLsizei instances) {
  const GLenum none[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_ZERO};
  const GLenum* f = watch->blend ? watch->blendFactors : none;
  watch->drawn[watch->program].insert({watch->blend, watch->depthTest, watch->depthMask, f[0], f[1], f[2], f[3]});
  watch->real.glDrawElementsInstanced(mode, count, type, indices, instances);
}
void APIENTRY watchedDrawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instances) {
  const GLenum none[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_ZERO};
  const GLenum* f = watch->blend ? watch->blendFactors : none;
  watch->drawn[watch->program].insert({watch->blend, watch->depthTest, watch->depthMask, f[0], f[1], f[2], f[3]});
  watch->real.glDrawArraysInstanced(mode, first, count, instances);
}
GLuint APIENTRY watchedCreateProgram() {
  ++watch->programsCreated;
  return watch->real.glCreateProgram();
}
void APIENTRY watchedBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
  if (usage == GL_STATIC_DRAW && target != GL_ELEMENT_ARRAY_BUFFER) ++watch->staticUploads;
  watch->real.glBufferData(target, size, data, usage);
}
void APIENTRY watchedTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format,
                                   GLenum type, const void* pixels) {
  ++watch->atlasUploads;
  watch->real.glTexSubImage2D(target, level, x, y, w, h, format, type, pixels);
}

// The resident KiB of the code of the driver's shader compiler (the LLVM
// library a software renderer builds machine code with); -1 when no such
// library is loaded.
long compilerCodeKib() {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  long total = -1;
  bool in = false;
  while (std::getline(smaps, line)) {
    const std::size_t dash = line.find('-'), space = line.find(' ');
    if (dash != std::string::npos && space != std::string::npos && dash < space) {
      in = line.find(" r-xp ") != std::string::npos && line.find("libLLVM") != std::string::npos;
      if (in && total < 0) total = 0;
    } else if (in && line.rfind("Rss:", 0) == 0) {
      total += std::stol(line.substr(4));
    }
  }
  return total;
}

// A scene of the mesh kinds (terrain, box, ball), lit by the sun, with a text.
void buildReadiedScene(platform::Scene& s) {
  auto grid = std::make_shared<platform::HeightGrid>();
  grid->columns = grid->rows = 33;
  grid->cellSize = 2;
  grid->heights.assign(33 * 33, 0.0f);
  s.create("Terrain").add<platform::MeshRenderer>().heightfield(grid);
  SceneObject& box = s.create("Box");
  box.setPosition({0, 1, 10});
  box.add<platform::MeshRenderer>().box({2, 2, 2});
  SceneObject& ball = s.create("Ball");
  ball.setPosition({3, 1, 12});
  ball.add<platform::MeshRenderer>().sphere(0.7f);
  SceneObject& sun = s.create("Sun");
  sun.lookAt({0.2f, -1, 0.4f});
  sun.add<platform::Light>().kind = platform::Light::Kind::Directional;
  SceneObject& camera = s.create("Camera");
  camera.setPosition({0, 4, -6});
  camera.lookAt({0, 0, 10});
  camera.setTag(platform::Camera::kMainCameraTag);
  camera.add<platform::Camera>();
  SceneObject& canvas = content::makeCanvas(s, "Canvas");
  // Letters beyond Latin-1, which no renderer has baked at its start.
  content::makeText(canvas, "Label", "Жук ĀŁŒ", 40, {1, 1, 1, 1});
}

class WarmUpTest : public sdltest::WindowFixture {
 protected:
  void TearDown() override {
    watch = nullptr;
    sdltest::WindowFixture::TearDown();
  }
  // The window's GL functions with the watched ones in their place.
  platform::GlFunctions watched(Watch& w) {
    watch = &w;
    w.real = window().window().gl();
    platform::GlFunctions gl = w.real;
    gl.glUseProgram = &watchedUseProgram;
    gl.glEnable = &watchedEnable;
    gl.glDisable = &watchedDisable;
    gl.glDepthMask = &watchedDepthMask;
    gl.glBlendFuncSeparate = &watchedBlendFuncSeparate;
    gl.glDrawArrays = &watchedDrawArrays;
    gl.glDrawElementsInstanced = &watchedDrawElementsInstanced;
    gl.glDrawArraysInstanced = &watchedDrawArraysInstanced;
    gl.glCreateProgram = &watchedCreateProgram;
    gl.glBufferData = &watchedBufferData;
    gl.glTexSubImage2D = &watchedTexSubImage2D;
    return gl;
  }
};

TEST_F(WarmUpTest, EveryProgramTheRendererMakesIsDrawnInEachOfItsStatesBeforeTheFirstFrame) {
  Watch w;
  const platform::GlFunctions gl = watched(w);
  platform::GlRenderer renderer(engine(), &game_->events(), gl, window().window().gles());
  std::string why;
  ASSERT_TRUE(renderer.init(platform::RendererOptions{}, why)) << why;

  const auto& programs = renderer.shaders().programs;
  EXPECT_EQ(static_cast<int>(programs.size()), w.programsCreated) << "a program made outside the registry";
  std::set<Watch::State> everyState;
  for (const platform::GlProgram& p : programs) {
    ASSERT_NE(p.states, 0u) << "program " << p.program << " says no state it is drawn in";
    EXPECT_EQ(static_cast<int>(w.drawn[p.program].size()), std::popcount(p.states))
        << "program " << p.program << " is drawn in " << w.drawn[p.program].size() << " of its states";
    everyState.insert(w.drawn[p.program].begin(), w.drawn[p.program].end());
  }
  // The states themselves: opaque, blended, sky, additive, particles, the
  // UI blended and the UI's flat opaque quads.
  EXPECT_EQ(everyState.size(), 7u);
  EXPECT_TRUE(everyState.count({false, false, GL_FALSE, GL_ZERO, GL_ZERO, GL_ZERO, GL_ZERO})) << "the UI, opaque";
  EXPECT_TRUE(everyState.count({false, true, GL_TRUE, GL_ZERO, GL_ZERO, GL_ZERO, GL_ZERO})) << "opaque";
  EXPECT_TRUE(everyState.count({false, true, GL_FALSE, GL_ZERO, GL_ZERO, GL_ZERO, GL_ZERO})) << "the sky";
  EXPECT_TRUE(
      everyState.count({true, false, GL_FALSE, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA}))
      << "the UI";
  EXPECT_TRUE(everyState.count({true, true, GL_FALSE, GL_ONE, GL_ONE, GL_ZERO, GL_ONE})) << "additive halos";
}

TEST_F(WarmUpTest, ALoadedSceneIsReadiedSoItsFirstFrameBuildsAndBakesNothing) {
  load("Readied", buildReadiedScene);
  // Two renderers of the same scene: one readies it as a load does, one does not.
  for (const bool readied : {true, false}) {
    SCOPED_TRACE(readied ? "readied" : "not readied");
    Watch w;
    const platform::GlFunctions gl = watched(w);
    platform::GlRenderer renderer(engine(), &game_->events(), gl, window().window().gles());
    std::string why;
    ASSERT_TRUE(renderer.init(platform::RendererOptions{}, why)) << why;
    if (readied) renderer.sceneStarted();
    w.staticUploads = w.atlasUploads = 0;
    renderer.render();
    EXPECT_GT(renderer.stats().meshInstances, 1);
    EXPECT_GT(renderer.stats().uiQuads, 0);
    if (readied) {
      EXPECT_EQ(w.staticUploads, 0) << "meshes built in the first frame";
      EXPECT_EQ(w.atlasUploads, 0) << "glyphs baked in the first frame";
    } else {
      EXPECT_GE(w.staticUploads, 3) << "the terrain, the box and the ball";
      EXPECT_GT(w.atlasUploads, 0);
    }
  }
}

TEST_F(WarmUpTest, AReadiedScenesFirstFramesBuildNoMachineCode) {
  // Machine code is built with the compiler's code, which the renderer lets go
  // of once a scene is readied: the first frames of a readied scene (its
  // draws, the copy to the window) find every piece built and leave that code
  // unread, where a scene not readied builds its draws in its first frame.
  // Each renderer has a context of its own, which has built nothing yet.
  if (compilerCodeKib() < 0) GTEST_SKIP() << "the GL driver builds no machine code with LLVM";
  platform::ParticleSystem* dust = nullptr;
  load("Readied", [&dust](platform::Scene& s) {
    buildReadiedScene(s);
    // A lamp with its halo, and dust that is first emitted in the first
    // frame, so its draws are new there.
    SceneObject& lamp = s.create("Lamp");
    lamp.setPosition({-2, 2, 10});
    lamp.add<platform::MeshRenderer>().sphere(0.2f).withMaterial(platform::Material::lamp({1, 0.9f, 0.6f}));
    SceneObject& cloud = s.create("Dust");
    cloud.setPosition({1, 1, 8});
    dust = &cloud.add<platform::ParticleSystem>();
    dust->startSize = 0.8f;
    dust->emissionRate = 400;
    dust->maxParticles = 40;
    dust->playOnAwake = true;
  });
  SDL_Window* const gameWindow = SDL_GL_GetCurrentWindow();
  const SDL_GLContext gameContext = SDL_GL_GetCurrentContext();
  for (const bool readied : {true, false}) {
    SCOPED_TRACE(readied ? "readied" : "not readied");
    sdltest::ScopedOffscreen offscreen;
    platform::SdlWindow own;
    std::string why;
    ASSERT_TRUE(own.open(platform::WindowOptions{}, why)) << why;
    {
      platform::GlRenderer renderer(engine(), &game_->events(), own.gl(), own.gles());
      ASSERT_TRUE(renderer.init(platform::RendererOptions{}, why)) << why;
      if (readied) renderer.sceneStarted();
      platform::releaseCodePages();
      const long before = compilerCodeKib();
      for (int frame = 0; frame < 3; ++frame) {
        dust->simulate(0.02f);
        renderer.render();
        own.swap();
      }
      EXPECT_GT(renderer.stats().meshInstances, 1);
      EXPECT_GT(renderer.stats().particles, 0);
      const long read = compilerCodeKib() - before;
      if (readied)
        EXPECT_LT(read, 1024) << "KiB of the compiler's code read in the first frames";
      else
        EXPECT_GT(read, 1024) << "KiB of the compiler's code read in the first frames";
    }
    own.close();
    SDL_GL_MakeCurrent(gameWindow, gameContext);
  }
}

}  // namespace

}  // namespace warmuptest
