#pragma once

#include <GL/glcorearb.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdl/GlFunctions.h"

namespace platform {

// The renderer's GLSL programs, written to the common subset of GLSL 3.30
// and GLSL ES 3.00, compiled and linked once; each program's uniform
// locations are looked up right after linking, so drawing only sets values.
// A uniform a program's variant leaves out has location -1 (setting it does
// nothing).

// Lit meshes, in variants with and without the sun's shine and with none
// or a number of the lamps' lights: a software renderer pays for a branch
// whether it is taken or not, so what a draw does not need is left out of
// its shader. A variant with lights loops over a fixed number of light slots
// (1, 2, 3, 4 or 8), which the compiler unrolls: a loop over a count read from a
// uniform costs a software renderer several times as much per pixel. The
// draw's lights fill the first slots and the rest stay dark (no colour: they
// add nothing).
struct MeshShader {
  static constexpr int kSpecular = 1, kLights = 2;
  static constexpr int kMaxLights = 8;      // the lights one draw takes
  static constexpr int kLightVariants = 6;  // none, then 1, 2, 3, 4 and 8 slots
  // The variant (0 ... kLightVariants - 1) with the fewest slots that hold
  // `lights` lights (0 ... kMaxLights).
  static constexpr int lightVariant(int lights) { return lights <= 4 ? (lights < 0 ? 0 : lights) : 5; }
  // The slots of a variant.
  static constexpr int lightSlots(int variant) { return variant <= 0 ? 0 : variant <= 4 ? variant : 8; }
  GLuint program = 0;
  GLint viewProjection = -1, cameraPosition = -1, ambientSky = -1, ambientGround = -1, toSun = -1, sunColor = -1,
        fogColor = -1, fogDensity = -1;
  GLint lightPosition = -1, lightColor = -1, lightDirection = -1;
  GLint groundTexture = -1;  // the textured ground's (GroundTextures.h), on unit 1
};

// The sky: one triangle over the screen, drawn where nothing else was; in
// four variants with and without clouds and stars.
struct SkyShader {
  static constexpr int kClouds = 1, kStars = 2;
  GLuint program = 0;
  GLint inverseViewProjection = -1, cameraPosition = -1, zenith = -1, horizon = -1, ground = -1, toSun = -1,
        sunColor = -1, sunDisc = -1, clouds = -1, cloudShade = -1, stars = -1;
};

// Halos around lamps: camera-facing quads, one per instance.
struct GlowShader {
  GLuint program = 0;
  GLint viewProjection = -1, cameraRight = -1, cameraUp = -1, cameraPosition = -1;
};

// Particles: soft sprites, one per instance, stretched along their motion,
// lit by the sky, the sun and the lamps nearest the camera.
struct ParticleShader {
  static constexpr int kMaxLights = 8;  // the lights the particles take
  GLuint program = 0;
  GLint viewProjection = -1, cameraPosition = -1, cameraUp = -1, stretch = -1, pixelAngle = -1, screenPixels = -1,
        ambientSky = -1, ambientGround = -1, sunColor = -1, fogColor = -1, fogDensity = -1;
  GLint lightCount = -1, lightPosition = -1, lightColor = -1, lightDirection = -1;
};

// The UI in three variants: flat rectangles, rounded and soft shapes, glyphs.
struct UiShader {
  static constexpr int kFlat = 0, kShape = 1, kGlyph = 2;
  GLuint program = 0;
  GLint screen = -1, atlas = -1;
};

// The pipeline states a program is drawn in (depth test and writes, blend
// factors, the UI's atlas), one bit each. A software renderer builds a
// program's machine code per state on the first draw that uses it; the
// warm-up (GlRenderer) draws every built program once in each of its states
// before the first frame, so no frame pays for that.
enum GlDrawState : std::uint32_t {
  kDrawOpaque = 1u << 0,    // depth tested and written, no blend
  kDrawBlended = 1u << 1,   // depth tested, not written, alpha blended
  kDrawSky = 1u << 2,       // depth tested, not written, no blend
  kDrawAdditive = 1u << 3,  // depth tested, not written, added; the frame's alpha kept
  kDrawParticle = 1u << 4,  // depth tested, not written, alpha blended; the frame's alpha kept
  kDrawUi = 1u << 5,        // no depth, alpha blended, the glyph atlas bound
  kDrawUiOpaque = 1u << 6,  // no depth, no blend, the glyph atlas bound (the UI's flat opaque quads)
};

// One linked program and the states it is drawn in.
struct GlProgram {
  GLuint program = 0;
  std::uint32_t states = 0;  // GlDrawState bits
};

struct GlShaders {
  MeshShader mesh[2][MeshShader::kLightVariants];  // [with the sun's shine][light variant]
  MeshShader ground[MeshShader::kLightVariants];   // a terrain with its texture (no shine), by light variant
  SkyShader sky[4];                                // indexed by kClouds | kStars
  GlowShader glow;
  ParticleShader particle;
  UiShader ui[3];  // indexed by kFlat, kShape, kGlyph
  // Every program build() made, in the order it made them: what the warm-up
  // draws and release() deletes.
  std::vector<GlProgram> programs;

  // Compiles and links every program for OpenGL 3.3 core or, with `gles`,
  // OpenGL ES 3.0; false with the compiler's or linker's words in `why`.
  bool build(const GlFunctions& gl, bool gles, std::string& why);
  void release(const GlFunctions& gl);
};

}  // namespace platform
