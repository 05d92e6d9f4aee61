#include "platform/sdl/GlRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_access.hpp>
#include <sstream>

#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "platform/SceneObject.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Ui.h"

namespace platform {

namespace {

// ---------------------------------------------------------------- shaders
// Written to the common subset of GLSL 3.30 and GLSL ES 3.00; only the first
// line differs.

constexpr const char* kDesktopHeader = "#version 330 core\n";
constexpr const char* kEsHeader = "#version 300 es\nprecision highp float;\nprecision highp int;\n";

// Colour after light: a soft shoulder, so a strong sun brightens without
// flattening the colours to white.
constexpr const char* kCommon = R"(
vec3 toneMap(vec3 c) { return c * 1.25 / (vec3(1.0) + 0.75 * c); }
float fogAmount(float density, float dist) {
  float d = density * dist;
  return 1.0 - exp(-d * d);
}
)";

// Lit meshes. The ambient light is worked out per vertex; the sun, the fog
// and the lamps' point and spot lights per pixel, the lights only in the
// draws they reach (most reach none), so the pixel work stays small.
constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColor;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec3 iNormal0;
layout(location = 8) in vec3 iNormal1;
layout(location = 9) in vec3 iNormal2;
layout(location = 10) in vec4 iColor;
layout(location = 11) in vec4 iEmissive;  // rgb; a: 0 lit, 1 flat, 2 lamp
layout(location = 12) in float iSpecular;  // strength of the sun's shine
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform float uFogDensity;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vEmissive;
out vec3 vAmbient;
flat out float vSpecular;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vec3 n = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
  vNormal = n;
  vColor = vec4(aColor * iColor.rgb, iColor.a);
  vEmissive = iEmissive;
  vSpecular = iSpecular;
  vAmbient = mix(uAmbientGround, uAmbientSky, normalize(n).y * 0.5 + 0.5);
  gl_Position = uViewProjection * world;
}
)";

constexpr const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vEmissive;
in vec3 vAmbient;
flat in float vSpecular;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform vec3 uCameraPosition;
uniform int uLightCount;           // the lights that reach this draw's meshes
uniform vec4 uLightPosition[8];   // xyz, w: range
uniform vec4 uLightColor[8];      // rgb, w: cosine of the spot's half angle, -2 for a point light
uniform vec4 uLightDirection[8];  // xyz: where a spot shines
layout(location = 0) out vec4 fragColor;
void main() {
  vec3 color;
  float fog = fogAmount(uFogDensity, length(vWorld - uCameraPosition));
  if (vEmissive.a > 1.5) {
    color = vEmissive.rgb;
    fog *= 0.5;  // lamps shine through the haze
  } else if (vEmissive.a > 0.5) {
    color = vColor.rgb;
  } else {
    vec3 n = normalize(vNormal);
    float ndl = max(dot(n, uToSun), 0.0);
    vec3 light = vAmbient + uSunColor * ndl;
#if LIGHTS
    {
      for (int i = 0; i < uLightCount; ++i) {
        vec3 toLight = uLightPosition[i].xyz - vWorld;
        float d = length(toLight);
        vec3 l = toLight / max(d, 0.0001);
        float fall = clamp(1.0 - d / uLightPosition[i].w, 0.0, 1.0);
        float cone = 1.0;
        if (uLightColor[i].w > -1.5) {
          float c = dot(-l, uLightDirection[i].xyz);
          cone = smoothstep(uLightColor[i].w, mix(uLightColor[i].w, 1.0, 0.3), c);
        }
        light += uLightColor[i].rgb * max(dot(n, l), 0.0) * fall * fall * cone;
      }
    }
#endif
    vec3 shine = vec3(0.0);
#if SPECULAR
    vec3 h = normalize(uToSun + normalize(uCameraPosition - vWorld));
    shine = uSunColor * (pow(max(dot(n, h), 0.0), 40.0) * vSpecular * step(0.0001, ndl));
#endif
    color = toneMap(vColor.rgb * light + shine);
  }
  fragColor = vec4(mix(color, uFogColor, fog), vColor.a);
}
)";

// One triangle over the whole screen; the direction through each pixel gives the sky.
constexpr const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: only where nothing was drawn
}
)";

constexpr const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform int uSunDisc;  // 1: the sun, 2: the moon, 0: none
uniform float uClouds;
uniform float uCloudShade;
uniform float uStars;
layout(location = 0) out vec4 fragColor;
float hash(vec3 p) {
  p = fract(p * 0.3183099 + vec3(0.1, 0.2, 0.3));
  p *= 17.0;
  return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}
float noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  f = f * f * (3.0 - 2.0 * f);
  float a = hash(vec3(i, 1.0)), b = hash(vec3(i + vec2(1.0, 0.0), 1.0));
  float c = hash(vec3(i + vec2(0.0, 1.0), 1.0)), d = hash(vec3(i + vec2(1.0, 1.0), 1.0));
  return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}
void main() {
  vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uCameraPosition);
  vec3 color;
  if (dir.y < 0.0) {
    color = mix(uHorizon, uGround, min(-dir.y * 8.0, 1.0));
  } else {
    color = mix(uHorizon, uZenith, pow(dir.y, 0.55));
  }
  if (uClouds > 0.0 && dir.y > 0.0) {
    vec2 uv = dir.xz / (dir.y + 0.12) * 1.6;
    float n = noise(uv) * 0.55 + noise(uv * 2.3 + 7.0) * 0.30 + noise(uv * 5.1 + 3.0) * 0.15;
    float cover = smoothstep(0.35, 0.8, n) * uClouds * smoothstep(0.0, 0.15, dir.y);
    color *= 1.0 - uCloudShade * cover;
  }
  if (uStars > 0.0 && dir.y > 0.03) {
    vec3 cell = floor(dir * 420.0);
    float h = hash(cell);
    float star = step(1.0 - 0.006 * uStars, h) * (0.25 + 0.75 * hash(cell + 3.0));
    color += vec3(0.9, 0.93, 1.0) * star * smoothstep(0.03, 0.3, dir.y) * 0.7;
  }
  float d = dot(dir, uToSun);
  if (uSunDisc == 1) {
    color += uSunColor * (pow(max(d, 0.0), 350.0) * 0.6 + pow(max(d, 0.0), 12.0) * 0.08);
    color = mix(color, vec3(1.0, 0.98, 0.9), smoothstep(0.9993, 0.9996, d));
  } else if (uSunDisc == 2) {
    color += vec3(0.25, 0.28, 0.35) * pow(max(d, 0.0), 60.0) * 0.3;
    color = mix(color, vec3(0.86, 0.88, 0.92), smoothstep(0.99955, 0.9998, d));
  }
  fragColor = vec4(color, 1.0);
}
)";

// Halos around lamps: camera-facing quads, added to what is behind.
constexpr const char* kGlowVertex = R"(
layout(location = 0) in vec4 iCenter;  // xyz, w: radius
layout(location = 1) in vec4 iColor;
uniform mat4 uViewProjection;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
uniform vec3 uCameraPosition;
out vec2 vCorner;
out vec3 vColor;
void main() {
  vec2 c = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
  vCorner = c;
  vColor = iColor.rgb * iColor.a;
  // Pulled towards the camera so the lamp's own mesh does not hide its halo.
  vec3 center = iCenter.xyz + normalize(uCameraPosition - iCenter.xyz) * iCenter.w * 0.5;
  vec3 world = center + (uCameraRight * c.x + uCameraUp * c.y) * iCenter.w;
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

constexpr const char* kGlowFragment = R"(
in vec2 vCorner;
in vec3 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
  float r2 = dot(vCorner, vCorner);
  float a = exp(-r2 * 4.0) * (1.0 - smoothstep(0.6, 1.0, r2));
  fragColor = vec4(vColor * a, 1.0);
}
)";

// Particles: soft round sprites, stretched along their motion on the
// screen (rain falls as streaks, dust hangs as puffs).
constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec4 iCenter;    // xyz, w: size
layout(location = 1) in vec4 iVelocity;  // xyz
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uCameraForward;
uniform vec3 uCameraUp;
uniform float uStretch;  // seconds of motion a streak shows
out vec2 vCorner;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vec2 c = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
  vCorner = c;
  vColor = iColor;
  vec3 view = normalize(iCenter.xyz - uCameraPosition);
  vec3 v = iVelocity.xyz - dot(iVelocity.xyz, view) * view;
  float speed = length(v);
  float halfSize = iCenter.w * 0.5;
  vec3 up = uCameraUp;
  float halfLength = halfSize;
  if (speed * uStretch > halfSize) {
    up = v / speed;
    halfLength = halfSize + speed * uStretch * 0.5;
  }
  vec3 right = normalize(cross(view, up));
  vec3 world = iCenter.xyz + right * c.x * halfSize + up * c.y * halfLength;
  vWorld = world;
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

constexpr const char* kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
in vec3 vWorld;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform vec3 uCameraPosition;
layout(location = 0) out vec4 fragColor;
void main() {
  float r2 = dot(vCorner, vCorner);
  float a = 1.0 - smoothstep(0.25, 1.0, r2);
  float fog = fogAmount(uFogDensity, length(vWorld - uCameraPosition));
  fragColor = vec4(mix(vColor.rgb, uFogColor, fog), vColor.a * a);
}
)";

// The UI: rounded shapes measured in their own pixels (smooth edges without
// multisampling) and glyphs from the distance-field atlas.
constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;  // screen pixels, y up
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;   // xy: pixel from the shape's centre, zw: half size
layout(location = 4) in vec4 aParams;  // x: corner radius, y: mode (0 shape, 1 glyph), z: edge softness, w: gradient (shape) or growth (glyph)
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
out vec4 vParams;
void main() {
  vUv = aUv;
  vColor = aColor;
  vShape = aShape;
  vParams = aParams;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Three programs from this source (UI_MODE): flat rectangles, shapes and
// glyphs, so that each pixel pays only for what it is.
constexpr const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
in vec4 vParams;
uniform sampler2D uAtlas;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 color = vColor;
  float alpha = 1.0;
#if UI_MODE == 1
  vec2 halfSize = vShape.zw;
  float r = min(vParams.x, min(halfSize.x, halfSize.y));
  vec2 q = abs(vShape.xy) - (halfSize - vec2(r));
  float d = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
  float soft = max(vParams.z, 1.0);
  alpha = clamp(0.5 - d / soft, 0.0, 1.0);
  if (vParams.z > 1.5) {
    // A shadow or a glow fades smoothly, and a touch of noise keeps its
    // slow fade from showing steps of the 8-bit picture.
    alpha = alpha * alpha * (3.0 - 2.0 * alpha);
    float noise = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    alpha = clamp(alpha + (noise - 0.5) * (1.5 / 255.0) / max(color.a, 0.05), 0.0, 1.0);
  }
  // A gradient brightens the top and darkens the bottom.
  float t = clamp(vShape.y / max(halfSize.y, 1.0), -1.0, 1.0);
  color.rgb *= 1.0 + vParams.w * t;
#elif UI_MODE == 2
  // A glyph; a shadow's edge is softer (z), and grows a little (w).
  float dist = texture(uAtlas, vUv).r + vParams.w;
  float w = max(fwidth(dist), 0.0001) * 0.7 * max(vParams.z, 1.0);
  alpha = smoothstep(0.5 - w, 0.5 + w, dist);
#endif
  fragColor = vec4(color.rgb, color.a * alpha);
}
)";

constexpr int kMaxLights = 8;

// A sphere in clip space against the view's six planes.
bool sphereVisible(const Mat4& vp, Vec3 center, float radius) {
  const glm::vec4 rows[4] = {glm::row(vp, 0), glm::row(vp, 1), glm::row(vp, 2), glm::row(vp, 3)};
  const glm::vec4 planes[6] = {rows[3] + rows[0], rows[3] - rows[0], rows[3] + rows[1],
                               rows[3] - rows[1], rows[3] + rows[2], rows[3] - rows[2]};
  for (const auto& p : planes) {
    const float len = glm::length(Vec3(p));
    if (len <= 0) continue;
    if ((glm::dot(Vec3(p), center) + p.w) / len < -radius) return false;
  }
  return true;
}

float maxScale(const Mat4& m) {
  return std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
}

// The UI's sprite words: a shape and its finish.
struct SpriteLook {
  enum Shape { Plain, Rounded, Pill } shape = Plain;
  bool glow = false;  // a soft light: the shape's edge fades over most of it
  bool gradient = false;
  bool shadow = false;
  bool outline = false;
};

SpriteLook parseSprite(const std::string& sprite) {
  SpriteLook look;
  std::istringstream words(sprite);
  std::string w;
  while (words >> w) {
    if (w == "rounded") look.shape = SpriteLook::Rounded;
    if (w == "pill" || w == "circle") look.shape = SpriteLook::Pill;
    if (w == "glow") look.shape = SpriteLook::Pill, look.glow = true;
    if (w == "gradient") look.gradient = true;
    if (w == "shadow") look.shadow = true;
    if (w == "outline") look.outline = true;
  }
  return look;
}

}  // namespace

// ---------------------------------------------------------------- data layouts

struct GlRenderer::InstanceData {
  float model[16];
  float normal[9];
  float color[4];
  float emissive[4];
  float specular;
};

struct GlRenderer::UiVertex {
  float x, y, u, v;
  float r, g, b, a;
  float sx, sy, hx, hy;
  float radius, mode, soft, gradient;
};

// ---------------------------------------------------------------- set-up

GlRenderer::GlRenderer(Engine& engine, const EventSystem* events, const GlFunctions& gl, bool gles)
    : engine_(engine), events_(events), gl_(gl), gles_(gles) {}

GlRenderer::~GlRenderer() {
  if (!gl_.glDeleteBuffers) return;
  releaseTargets();
  for (auto& [key, m] : meshes_) {
    gl_.glDeleteVertexArrays(1, &m.vao);
    gl_.glDeleteBuffers(1, &m.vbo);
    gl_.glDeleteBuffers(1, &m.ibo);
  }
  for (GLuint vao : {emptyVao_, glowVao_, particleVao_, uiVao_})
    if (vao) gl_.glDeleteVertexArrays(1, &vao);
  for (GLuint b : {instanceVbo_, glowVbo_, particleVbo_, uiVbo_, uiIbo_})
    if (b) gl_.glDeleteBuffers(1, &b);
  if (atlasTexture_) gl_.glDeleteTextures(1, &atlasTexture_);
  for (Program* p : {&meshPrograms_[0], &meshPrograms_[1], &meshPrograms_[2], &meshPrograms_[3], &skyProgram_,
                     &glowProgram_, &particleProgram_, &uiPrograms_[0], &uiPrograms_[1], &uiPrograms_[2]})
    if (p->id) gl_.glDeleteProgram(p->id);
}

bool GlRenderer::buildProgram(Program& p, const char* vertex, const char* fragment, std::string& why,
                              const char* defines) {
  const char* header = gles_ ? kEsHeader : kDesktopHeader;
  auto compile = [&](GLenum type, const char* body, GLuint& out) {
    const char* parts[4] = {header, defines, kCommon, body};
    out = gl_.glCreateShader(type);
    gl_.glShaderSource(out, 4, parts, nullptr);
    gl_.glCompileShader(out);
    GLint ok = 0;
    gl_.glGetShaderiv(out, GL_COMPILE_STATUS, &ok);
    if (ok) return true;
    char log[2048] = {};
    gl_.glGetShaderInfoLog(out, sizeof log, nullptr, log);
    why = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
    gl_.glDeleteShader(out);
    return false;
  };
  GLuint vs = 0, fs = 0;
  if (!compile(GL_VERTEX_SHADER, vertex, vs)) return false;
  if (!compile(GL_FRAGMENT_SHADER, fragment, fs)) {
    gl_.glDeleteShader(vs);
    return false;
  }
  p.id = gl_.glCreateProgram();
  gl_.glAttachShader(p.id, vs);
  gl_.glAttachShader(p.id, fs);
  gl_.glLinkProgram(p.id);
  gl_.glDeleteShader(vs);
  gl_.glDeleteShader(fs);
  GLint ok = 0;
  gl_.glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    gl_.glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
    why = std::string("shader link: ") + log;
    return false;
  }
  return true;
}

GLint GlRenderer::uniform(Program& p, const char* name) {
  auto it = p.uniforms.find(name);
  if (it == p.uniforms.end()) it = p.uniforms.emplace(name, gl_.glGetUniformLocation(p.id, name)).first;
  return it->second;
}

void GlRenderer::makeInstanceArray(GLuint& vao, GLuint& vbo, GLuint vec4s) {
  gl_.glGenVertexArrays(1, &vao);
  gl_.glGenBuffers(1, &vbo);
  gl_.glBindVertexArray(vao);
  gl_.glBindBuffer(GL_ARRAY_BUFFER, vbo);
  const auto stride = static_cast<GLsizei>(vec4s * 4 * sizeof(float));
  for (GLuint i = 0; i < vec4s; ++i) {
    gl_.glEnableVertexAttribArray(i);
    gl_.glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(i * 4 * sizeof(float))));
    gl_.glVertexAttribDivisor(i, 1);
  }
}

bool GlRenderer::init(const RendererOptions& options, std::string& why) {
  options_ = options;
  static const char* const kVariants[4] = {
      "#define SPECULAR 0\n#define LIGHTS 0\n", "#define SPECULAR 1\n#define LIGHTS 0\n",
      "#define SPECULAR 0\n#define LIGHTS 1\n", "#define SPECULAR 1\n#define LIGHTS 1\n"};
  for (int v = 0; v < 4; ++v)
    if (!buildProgram(meshPrograms_[v], kMeshVertex, kMeshFragment, why, kVariants[v])) return false;
  if (!buildProgram(skyProgram_, kSkyVertex, kSkyFragment, why) ||
      !buildProgram(glowProgram_, kGlowVertex, kGlowFragment, why) ||
      !buildProgram(particleProgram_, kParticleVertex, kParticleFragment, why) ||
      !buildProgram(uiPrograms_[0], kUiVertex, kUiFragment, why, "#define UI_MODE 0\n") ||
      !buildProgram(uiPrograms_[1], kUiVertex, kUiFragment, why, "#define UI_MODE 1\n") ||
      !buildProgram(uiPrograms_[2], kUiVertex, kUiFragment, why, "#define UI_MODE 2\n"))
    return false;
  if (!font_.load(options.fontPath, why)) return false;

  gl_.glGenVertexArrays(1, &emptyVao_);
  gl_.glGenBuffers(1, &instanceVbo_);

  // Halos: one centre and colour per instance. Particles: centre and size,
  // velocity, colour per instance.
  makeInstanceArray(glowVao_, glowVbo_, 2);
  makeInstanceArray(particleVao_, particleVbo_, 3);
  // UI: a stream of quads.
  gl_.glGenVertexArrays(1, &uiVao_);
  gl_.glGenBuffers(1, &uiVbo_);
  gl_.glGenBuffers(1, &uiIbo_);
  gl_.glBindVertexArray(uiVao_);
  gl_.glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  gl_.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
  const GLint sizes[5] = {2, 2, 4, 4, 4};
  std::size_t offset = 0;
  for (GLuint i = 0; i < 5; ++i) {
    gl_.glEnableVertexAttribArray(i);
    gl_.glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset)));
    offset += static_cast<std::size_t>(sizes[i]) * sizeof(float);
  }
  gl_.glBindVertexArray(0);

  gl_.glGenTextures(1, &atlasTexture_);
  gl_.glBindTexture(GL_TEXTURE_2D, atlasTexture_);
  gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlasWidth, Font::kAtlasHeight, 0, GL_RED, GL_UNSIGNED_BYTE,
                   font_.atlas().data());
  font_.takeDirtyRows();
  gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  GLint maxSamples = 0;
  gl_.glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  int samples = options.msaaSamples;
  if (samples < 0) {
    const auto* name = reinterpret_cast<const char*>(gl_.glGetString(GL_RENDERER));
    const std::string renderer = name ? name : "";
    const bool software = renderer.find("llvmpipe") != std::string::npos ||
                          renderer.find("softpipe") != std::string::npos ||
                          renderer.find("SwiftShader") != std::string::npos;
    samples = software ? 0 : 4;
  }
  samples_ = std::clamp(samples, 0, std::max(0, static_cast<int>(maxSamples)));
  if (samples_ < 2) samples_ = 0;
  ready_ = gl_.glGetError() == GL_NO_ERROR;
  if (!ready_) why = "OpenGL reported an error while setting up the renderer";
  return ready_;
}

// ---------------------------------------------------------------- targets

void GlRenderer::releaseTargets() {
  if (sceneFbo_ == resolveFbo_) sceneFbo_ = 0;  // one buffer without multisampling
  for (GLuint* fbo : {&sceneFbo_, &resolveFbo_})
    if (*fbo) gl_.glDeleteFramebuffers(1, fbo), *fbo = 0;
  for (GLuint* rb : {&sceneColor_, &sceneDepth_, &resolveColor_})
    if (*rb) gl_.glDeleteRenderbuffers(1, rb), *rb = 0;
  targetWidth_ = targetHeight_ = 0;
  hasFrame_ = false;
}

bool GlRenderer::ensureTargets(int width, int height) {
  if (width == targetWidth_ && height == targetHeight_ && resolveFbo_) return true;
  releaseTargets();
  auto storage = [&](GLuint& rb, GLenum format, int samples) {
    gl_.glGenRenderbuffers(1, &rb);
    gl_.glBindRenderbuffer(GL_RENDERBUFFER, rb);
    if (samples > 1)
      gl_.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    else
      gl_.glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
  };
  auto complete = [&] { return gl_.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; };
  // The picture: what the UI goes on, what is copied to the window and captured.
  storage(resolveColor_, GL_RGBA8, 0);
  gl_.glGenFramebuffers(1, &resolveFbo_);
  gl_.glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
  gl_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
  bool ok;
  if (samples_ > 1) {
    // The scene is drawn multisampled apart, then resolved into the picture.
    ok = complete();
    storage(sceneColor_, GL_RGBA8, samples_);
    storage(sceneDepth_, GL_DEPTH_COMPONENT24, samples_);
    gl_.glGenFramebuffers(1, &sceneFbo_);
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    gl_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor_);
    gl_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
    ok = ok && complete();
  } else {
    // Straight into the picture, with a depth buffer of its own.
    storage(sceneDepth_, GL_DEPTH_COMPONENT24, 0);
    gl_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
    sceneFbo_ = resolveFbo_;
    ok = complete();
  }
  gl_.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) {
    engine_.log().error("renderer: cannot make a " + std::to_string(width) + "x" + std::to_string(height) +
                        " frame buffer");
    releaseTargets();
    return false;
  }
  targetWidth_ = width;
  targetHeight_ = height;
  return true;
}

// ---------------------------------------------------------------- the frame

void GlRenderer::render() {
  stats_ = RenderStats{};
  if (!ready_) return;
  ++frame_;
  const Vec2 screen = engine_.screenSize();
  const int width = static_cast<int>(screen.x), height = static_cast<int>(screen.y);
  if (width < 1 || height < 1) return;  // minimised
  if (!ensureTargets(width, height)) return;

  collector_.collect(engine_, screen, view_);
  gl_.glViewport(0, 0, width, height);
  if (view_.camera) {
    drawScene();
    if (sceneFbo_ != resolveFbo_) {
      // Resolve the multisampled scene into the picture the UI goes on.
      gl_.glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
      gl_.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
      gl_.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
  } else {
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    gl_.glClearColor(clearColor.r, clearColor.g, clearColor.b, 1);
    gl_.glClear(GL_COLOR_BUFFER_BIT);
  }
  gl_.glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
  drawUi(width, height);

  // To the window.
  gl_.glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
  gl_.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  gl_.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  gl_.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  hasFrame_ = true;

  // Meshes no longer drawn are let go after a while (a scene load leaves many).
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (frame_ - it->second.lastUsed > 300) {
      gl_.glDeleteVertexArrays(1, &it->second.vao);
      gl_.glDeleteBuffers(1, &it->second.vbo);
      gl_.glDeleteBuffers(1, &it->second.ibo);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
}

bool GlRenderer::capture(Picture& out) const {
  if (!hasFrame_ || !resolveFbo_) return false;
  out.width = targetWidth_;
  out.height = targetHeight_;
  out.rgba.assign(static_cast<std::size_t>(targetWidth_) * static_cast<std::size_t>(targetHeight_) * 4, 0);
  std::vector<std::uint8_t> rows(out.rgba.size());
  gl_.glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
  gl_.glPixelStorei(GL_PACK_ALIGNMENT, 4);
  gl_.glReadPixels(0, 0, targetWidth_, targetHeight_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  gl_.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL reads bottom row first; a picture starts at the top. The screen is opaque.
  const std::size_t stride = static_cast<std::size_t>(targetWidth_) * 4;
  for (int y = 0; y < targetHeight_; ++y)
    std::copy_n(
        rows.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * stride), stride,
        out.rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(targetHeight_ - 1 - y) * stride));
  for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  return true;
}

// ---------------------------------------------------------------- the scene

GlRenderer::GpuMesh* GlRenderer::meshFor(const MeshRenderer& r) {
  auto tenths = [](float v) { return static_cast<int>(std::lround(std::clamp(v, -1e5f, 1e5f) * 10000.0f)); };
  const bool terrain = r.mesh == MeshKind::Terrain;
  const MeshKey key{r.mesh, terrain ? 0 : tenths(r.size.x), terrain ? 0 : tenths(r.size.y),
                    terrain ? 0 : tenths(r.size.z), terrain ? r.terrain.get() : nullptr};
  auto it = meshes_.find(key);
  if (it != meshes_.end() && terrain && it->second.grid.expired()) {
    // A new grid where a gone one was: build it again.
    gl_.glDeleteVertexArrays(1, &it->second.vao);
    gl_.glDeleteBuffers(1, &it->second.vbo);
    gl_.glDeleteBuffers(1, &it->second.ibo);
    meshes_.erase(it);
    it = meshes_.end();
  }
  if (it == meshes_.end()) {
    GpuMesh m;
    MeshData data;
    if (terrain && r.terrain) {
      TerrainMesh t = buildTerrainChunks(*r.terrain);
      data = std::move(t.mesh);
      m.chunks = std::move(t.chunks);
      m.chunkSize = t.chunkSize;
    } else {
      data = buildMesh(r.mesh, r.size, r.terrain.get());
    }
    if (!data.empty()) {
      gl_.glGenVertexArrays(1, &m.vao);
      gl_.glGenBuffers(1, &m.vbo);
      gl_.glGenBuffers(1, &m.ibo);
      gl_.glBindVertexArray(m.vao);
      gl_.glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
      gl_.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                       data.vertices.data(), GL_STATIC_DRAW);
      gl_.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
      gl_.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                       data.indices.data(), GL_STATIC_DRAW);
      for (GLuint i = 0; i < 3; ++i) {
        gl_.glEnableVertexAttribArray(i);
        gl_.glVertexAttribPointer(i, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  reinterpret_cast<const void*>(static_cast<std::uintptr_t>(i * sizeof(Vec3))));
      }
      // The instance attributes (3 ... 12) read the shared instance buffer.
      for (GLuint i = 3; i <= 12; ++i) {
        gl_.glEnableVertexAttribArray(i);
        gl_.glVertexAttribDivisor(i, 1);
      }
      gl_.glBindVertexArray(0);
      m.indexCount = static_cast<GLsizei>(data.indices.size());
      m.center = (data.boundsMin + data.boundsMax) * 0.5f;
      m.radius = glm::length(data.boundsMax - data.boundsMin) * 0.5f;
    }
    if (terrain) m.grid = r.terrain;
    it = meshes_.emplace(key, m).first;
  }
  it->second.lastUsed = frame_;
  return it->second.indexCount > 0 ? &it->second : nullptr;
}

void GlRenderer::drawScene() {
  gl_.glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
  gl_.glDepthMask(GL_TRUE);
  gl_.glClear(GL_DEPTH_BUFFER_BIT);
  viewProjection_ = view_.projection * view_.view;
  // Opaque meshes near to far, then the sky where they left the far plane
  // showing (no pixel of sky is shaded twice), then what blends over both.
  prepareMeshes();
  drawMeshes(false);
  drawSky();
  drawMeshes(true);
  drawParticles();
  drawGlows();
}

void GlRenderer::drawSky() {
  const SkyMaterial& sky = engine_.renderSettings().skybox;
  gl_.glEnable(GL_DEPTH_TEST);
  gl_.glDepthFunc(GL_LEQUAL);
  gl_.glDepthMask(GL_FALSE);
  gl_.glDisable(GL_BLEND);
  gl_.glDisable(GL_CULL_FACE);
  gl_.glUseProgram(skyProgram_.id);
  const Mat4 inverse = glm::inverse(viewProjection_);
  gl_.glUniformMatrix4fv(uniform(skyProgram_, "uInverseViewProjection"), 1, GL_FALSE, &inverse[0][0]);
  const Vec3 cam = view_.cameraPosition;
  gl_.glUniform3f(uniform(skyProgram_, "uCameraPosition"), cam.x, cam.y, cam.z);
  auto set3 = [&](const char* name, Vec3 v) { gl_.glUniform3f(uniform(skyProgram_, name), v.x, v.y, v.z); };
  set3("uZenith", sky.zenithColor);
  set3("uHorizon", sky.horizonColor);
  set3("uGround", sky.groundColor);
  const Vec3 toSun = view_.hasSun ? -glm::normalize(view_.sunDirection) : Vec3(0, 1, 0);
  set3("uToSun", toSun);
  set3("uSunColor", view_.hasSun ? view_.sunColor : Vec3(0));
  // By day the light's source is the sun; under a starry sky it is the moon.
  const int disc = !view_.hasSun ? 0 : sky.sunDisc ? 1 : sky.starDensity > 0 ? 2 : 0;
  gl_.glUniform1i(uniform(skyProgram_, "uSunDisc"), disc);
  gl_.glUniform1f(uniform(skyProgram_, "uClouds"), sky.cloudCover);
  gl_.glUniform1f(uniform(skyProgram_, "uCloudShade"), sky.cloudShade);
  gl_.glUniform1f(uniform(skyProgram_, "uStars"), sky.starDensity);
  gl_.glBindVertexArray(emptyVao_);
  gl_.glDrawArrays(GL_TRIANGLES, 0, 3);
  countDraw();
  gl_.glDepthMask(GL_TRUE);
}

void GlRenderer::prepareMeshes() {
  const RenderSettings& settings = engine_.renderSettings();
  items_.clear();
  // The lights nearest the camera, at most what the shader takes.
  lights_.clear();
  for (const auto& l : view_.lights) lights_.push_back(&l);
  std::stable_sort(lights_.begin(), lights_.end(), [&](const LightInstance* a, const LightInstance* b) {
    return glm::length(a->position - view_.cameraPosition) - a->range <
           glm::length(b->position - view_.cameraPosition) - b->range;
  });
  if (lights_.size() > static_cast<std::size_t>(kMaxLights)) lights_.resize(kMaxLights);

  for (const MeshInstance& inst : view_.meshes) {
    GpuMesh* mesh = meshFor(*inst.renderer);
    if (!mesh) continue;
    const Vec3 center(inst.model * glm::vec4(mesh->center, 1));
    const float radius = mesh->radius * maxScale(inst.model);
    if (!sphereVisible(viewProjection_, center, radius)) {
      ++stats_.meshesCulled;
      continue;
    }
    Item item;
    item.mesh = mesh;
    item.instance = &inst;
    item.blended = inst.renderer->material.color.a < 0.999f;
    const bool terrain = !mesh->chunks.empty();
    // The terrain goes last among the opaque: most of it is behind the rest.
    item.distance = terrain ? 1e30f : glm::length(center - view_.cameraPosition);
    if (!terrain) {  // a terrain's chunks find their own lights
      item.lightMask = lightMaskFor(center, radius);
      item.variant = kSpecular | (item.lightMask ? kLights : 0);
    }
    items_.push_back(item);
  }
  // Grouped by mesh and shader (one draw each); the groups and the instances
  // in them near to far, so hidden pixels fail the depth test unshaded.
  std::map<std::pair<const GpuMesh*, int>, float> nearest;
  for (const Item& it : items_) {
    auto [pos, fresh] = nearest.emplace(std::make_pair(it.mesh, it.variant), it.distance);
    if (!fresh) pos->second = std::min(pos->second, it.distance);
  }
  std::stable_sort(items_.begin(), items_.end(), [&](const Item& a, const Item& b) {
    if (a.blended != b.blended) return !a.blended;
    if (a.mesh != b.mesh || a.variant != b.variant) {
      const float da = nearest[{a.mesh, a.variant}], db = nearest[{b.mesh, b.variant}];
      if (da != db) return da < db;
      return a.mesh != b.mesh ? a.mesh < b.mesh : a.variant < b.variant;
    }
    return a.distance < b.distance;
  });
  if (items_.empty()) return;

  std::vector<InstanceData> data(items_.size());
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const MeshInstance& inst = *items_[i].instance;
    const Material& m = inst.renderer->material;
    InstanceData& d = data[i];
    std::copy_n(&inst.model[0][0], 16, d.model);
    const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(inst.model)));
    std::copy_n(&normal[0][0], 9, d.normal);
    d.color[0] = m.color.r;
    d.color[1] = m.color.g;
    d.color[2] = m.color.b;
    d.color[3] = m.color.a;
    d.emissive[0] = m.emissiveColor.r;
    d.emissive[1] = m.emissiveColor.g;
    d.emissive[2] = m.emissiveColor.b;
    d.emissive[3] = m.emissive ? 2.0f : m.lit ? 0.0f : 1.0f;
    d.specular = (items_[i].variant & kSpecular) ? 0.3f : 0.0f;
  }
  gl_.glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  gl_.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(InstanceData)), data.data(),
                   GL_STREAM_DRAW);

  const SkyMaterial& sky = settings.skybox;
  for (Program& program : meshPrograms_) {
    gl_.glUseProgram(program.id);
    gl_.glUniformMatrix4fv(uniform(program, "uViewProjection"), 1, GL_FALSE, &viewProjection_[0][0]);
    auto set3 = [&](const char* name, Vec3 v) { gl_.glUniform3f(uniform(program, name), v.x, v.y, v.z); };
    set3("uToSun", view_.hasSun ? -glm::normalize(view_.sunDirection) : Vec3(0, 1, 0));
    set3("uSunColor", view_.hasSun ? view_.sunColor : Vec3(0));
    set3("uAmbientSky", sky.ambientSky);
    set3("uAmbientGround", sky.ambientGround);
    set3("uFogColor", settings.effectiveFogColor());
    gl_.glUniform1f(uniform(program, "uFogDensity"), settings.effectiveFogDensity());
    set3("uCameraPosition", view_.cameraPosition);
  }
}

void GlRenderer::sendLights(std::uint32_t mask) {
  // Only the lights of the mask, packed: the shader's loop runs over these alone.
  Program& program = meshPrograms_[kLights | kSpecular];
  std::array<float, kMaxLights * 4> pos{}, col{}, dir{};
  GLint n = 0;
  for (std::size_t i = 0; i < lights_.size(); ++i) {
    if (!(mask & (1u << i))) continue;
    const LightInstance& l = *lights_[i];
    const auto k = static_cast<std::size_t>(n++) * 4;
    pos[k] = l.position.x, pos[k + 1] = l.position.y, pos[k + 2] = l.position.z, pos[k + 3] = std::max(l.range, 0.01f);
    col[k] = l.color.r, col[k + 1] = l.color.g, col[k + 2] = l.color.b, col[k + 3] = l.spot ? l.cosHalfAngle : -2.0f;
    dir[k] = l.direction.x, dir[k + 1] = l.direction.y, dir[k + 2] = l.direction.z;
  }
  for (Program* p : {&meshPrograms_[kLights], &program}) {
    gl_.glUseProgram(p->id);
    gl_.glUniform1i(uniform(*p, "uLightCount"), n);
    gl_.glUniform4fv(uniform(*p, "uLightPosition"), kMaxLights, pos.data());
    gl_.glUniform4fv(uniform(*p, "uLightColor"), kMaxLights, col.data());
    gl_.glUniform4fv(uniform(*p, "uLightDirection"), kMaxLights, dir.data());
  }
}

std::uint32_t GlRenderer::lightMaskFor(Vec3 center, float radius) const {
  std::uint32_t mask = 0;
  for (std::size_t i = 0; i < lights_.size(); ++i)
    if (glm::length(lights_[i]->position - center) < lights_[i]->range + radius) mask |= 1u << i;
  return mask;
}

void GlRenderer::drawMeshes(bool blended) {
  std::size_t first = 0;
  while (first < items_.size() && items_[first].blended != blended) ++first;
  if (first == items_.size()) return;
  gl_.glEnable(GL_DEPTH_TEST);
  gl_.glDepthFunc(GL_LEQUAL);
  gl_.glEnable(GL_CULL_FACE);
  gl_.glCullFace(GL_BACK);
  // Our triangles turn clockwise on the screen when they face the camera
  // (world and view are left-handed: x right, y up, z ahead).
  gl_.glFrontFace(GL_CW);
  if (blended) {
    gl_.glEnable(GL_BLEND);
    gl_.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl_.glDepthMask(GL_FALSE);
  } else {
    gl_.glDisable(GL_BLEND);
    gl_.glDepthMask(GL_TRUE);
  }
  int current = -1;
  auto use = [&](int variant) {
    if (variant == current) return;
    gl_.glUseProgram(meshPrograms_[variant].id);
    current = variant;
  };
  // Points the instance attributes at instance `k` of the buffer.
  auto pointAt = [&](std::size_t k) {
    const std::size_t base = k * sizeof(InstanceData);
    auto attrib = [&](GLuint index, GLint size, std::size_t offset) {
      gl_.glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                reinterpret_cast<const void*>(static_cast<std::uintptr_t>(base + offset)));
    };
    for (GLuint c = 0; c < 4; ++c) attrib(3 + c, 4, offsetof(InstanceData, model) + c * 4 * sizeof(float));
    for (GLuint c = 0; c < 3; ++c) attrib(7 + c, 3, offsetof(InstanceData, normal) + c * 3 * sizeof(float));
    attrib(10, 4, offsetof(InstanceData, color));
    attrib(11, 4, offsetof(InstanceData, emissive));
    attrib(12, 1, offsetof(InstanceData, specular));
  };
  while (first < items_.size() && items_[first].blended == blended) {
    std::size_t end = first + 1;
    while (end < items_.size() && items_[end].mesh == items_[first].mesh &&
           items_[end].variant == items_[first].variant && items_[end].blended == blended)
      ++end;
    GpuMesh& mesh = *items_[first].mesh;
    gl_.glBindVertexArray(mesh.vao);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    if (mesh.chunks.empty()) {
      if (items_[first].variant & kLights) {
        std::uint32_t mask = 0;
        for (std::size_t k = first; k < end; ++k) mask |= items_[k].lightMask;
        sendLights(mask);
        current = -1;
      }
      use(items_[first].variant);
      pointAt(first);
      gl_.glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                                  static_cast<GLsizei>(end - first));
      countDraw();
    } else {
      // A terrain: the chunks in view, each finer the nearer it is, each
      // with only the lights that reach it.
      for (std::size_t k = first; k < end; ++k) {
        const Mat4& model = items_[k].instance->model;
        const float scale = maxScale(model);
        pointAt(k);
        for (const TerrainMesh::Chunk& chunk : mesh.chunks) {
          const Vec3 center(model * glm::vec4(chunk.center, 1));
          const float radius = chunk.radius * scale;
          if (!sphereVisible(viewProjection_, center, radius)) continue;
          const int level =
              terrainLevel(glm::length(center - view_.cameraPosition), mesh.chunkSize * scale, chunk.levels);
          const std::uint32_t mask = lightMaskFor(center, radius);
          if (mask) {
            sendLights(mask);
            current = -1;
          }
          use(mask ? kLights : 0);
          gl_.glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(chunk.indexCount[level]), GL_UNSIGNED_INT,
                                      reinterpret_cast<const void*>(
                                          static_cast<std::uintptr_t>(chunk.firstIndex[level]) * sizeof(std::uint32_t)),
                                      1);
          countDraw();
          ++stats_.terrainChunks;
        }
      }
    }
    ++stats_.meshBatches;
    stats_.meshInstances += static_cast<int>(end - first);
    first = end;
  }
  gl_.glDepthMask(GL_TRUE);
  gl_.glDisable(GL_BLEND);
  gl_.glDisable(GL_CULL_FACE);
  gl_.glBindVertexArray(0);
}

void GlRenderer::drawGlows() {
  std::vector<float> data;
  for (const MeshInstance& inst : view_.meshes) {
    const Material& m = inst.renderer->material;
    if (!m.emissive || !(m.glow > 0)) continue;
    const Vec3 center(inst.model[3]);
    // The halo's radius: the lamp's own size times its glow.
    const float size =
        std::max({inst.renderer->size.x, inst.renderer->size.y, inst.renderer->size.z}) * maxScale(inst.model);
    const float radius = std::max(size, 0.05f) * 1.5f * m.glow;
    if (!sphereVisible(viewProjection_, center, radius)) continue;
    data.insert(data.end(),
                {center.x, center.y, center.z, radius, m.emissiveColor.r, m.emissiveColor.g, m.emissiveColor.b, 1.0f});
  }
  if (data.empty()) return;
  gl_.glUseProgram(glowProgram_.id);
  gl_.glUniformMatrix4fv(uniform(glowProgram_, "uViewProjection"), 1, GL_FALSE, &viewProjection_[0][0]);
  const Mat4 cameraToWorld = glm::inverse(view_.view);
  const Vec3 right(cameraToWorld[0]), up(cameraToWorld[1]);
  gl_.glUniform3f(uniform(glowProgram_, "uCameraRight"), right.x, right.y, right.z);
  gl_.glUniform3f(uniform(glowProgram_, "uCameraUp"), up.x, up.y, up.z);
  gl_.glUniform3f(uniform(glowProgram_, "uCameraPosition"), view_.cameraPosition.x, view_.cameraPosition.y,
                  view_.cameraPosition.z);
  drawBlendedQuads(glowVao_, glowVbo_, data, 8, GL_ONE, GL_ONE);  // additive: halos add light
}

void GlRenderer::drawParticles() {
  std::vector<float> data;
  for (const ParticleSystem* system : view_.particles)
    for (const Particle& p : system->particles()) {
      if (!sphereVisible(viewProjection_, p.position, p.size)) continue;
      data.insert(data.end(), {p.position.x, p.position.y, p.position.z, p.size, p.velocity.x, p.velocity.y,
                               p.velocity.z, 0.0f, p.color.r, p.color.g, p.color.b, p.color.a});
    }
  if (data.empty()) return;
  stats_.particles = static_cast<int>(data.size() / 12);
  const RenderSettings& settings = engine_.renderSettings();
  gl_.glUseProgram(particleProgram_.id);
  gl_.glUniformMatrix4fv(uniform(particleProgram_, "uViewProjection"), 1, GL_FALSE, &viewProjection_[0][0]);
  const Mat4 cameraToWorld = glm::inverse(view_.view);
  const Vec3 up(cameraToWorld[1]), fwd(cameraToWorld[2]), cam = view_.cameraPosition;
  gl_.glUniform3f(uniform(particleProgram_, "uCameraPosition"), cam.x, cam.y, cam.z);
  gl_.glUniform3f(uniform(particleProgram_, "uCameraForward"), fwd.x, fwd.y, fwd.z);
  gl_.glUniform3f(uniform(particleProgram_, "uCameraUp"), up.x, up.y, up.z);
  gl_.glUniform1f(uniform(particleProgram_, "uStretch"), 0.04f);
  const Vec3 fog = settings.effectiveFogColor();
  gl_.glUniform3f(uniform(particleProgram_, "uFogColor"), fog.x, fog.y, fog.z);
  gl_.glUniform1f(uniform(particleProgram_, "uFogDensity"), settings.effectiveFogDensity());
  drawBlendedQuads(particleVao_, particleVbo_, data, 12, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void GlRenderer::drawBlendedQuads(GLuint vao, GLuint vbo, const std::vector<float>& instances, int floatsPerInstance,
                                  GLenum sourceFactor, GLenum destinationFactor) {
  gl_.glBindBuffer(GL_ARRAY_BUFFER, vbo);
  gl_.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(float)), instances.data(),
                   GL_STREAM_DRAW);
  // Tested against the scene's depth, written into none of it; the frame's alpha stays as it is.
  gl_.glEnable(GL_DEPTH_TEST);
  gl_.glDepthMask(GL_FALSE);
  gl_.glEnable(GL_BLEND);
  gl_.glBlendFuncSeparate(sourceFactor, destinationFactor, GL_ZERO, GL_ONE);
  gl_.glBindVertexArray(vao);
  gl_.glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(instances.size()) / floatsPerInstance);
  countDraw();
  gl_.glDepthMask(GL_TRUE);
  gl_.glDisable(GL_BLEND);
  gl_.glBindVertexArray(0);
}

// ---------------------------------------------------------------- the UI

void GlRenderer::drawUi(int width, int height) {
  if (!events_) return;
  std::vector<UiVertex> vertices;
  std::vector<Font::Quad> glyphs;
  // Runs of quads that one program draws: (program, first quad).
  std::vector<std::pair<int, std::size_t>> runs;
  const std::vector<SceneObject*> order = events_->drawOrder();

  auto quad = [&](const Rect& r, glm::vec4 color, float radius, float mode, float soft, float gradient, Vec2 uv0,
                  Vec2 uv1) {
    if (r.size.x <= 0 || r.size.y <= 0 || color.a <= 0) return;
    const bool glyph = mode > 0.5f;
    const int program = glyph ? 2 : (radius <= 0 && soft <= 1 && gradient == 0) ? 0 : 1;
    if (runs.empty() || runs.back().first != program) runs.emplace_back(program, vertices.size() / 4);
    const Vec2 half = r.size * 0.5f;
    // A shape's soft edge reaches past the rect by its softness.
    const float grow = program == 1 ? std::max(soft, 1.0f) : 0;
    const Vec2 lo = r.min - grow, hi = r.max() + grow;
    const Vec2 c = r.center();
    const Vec2 corners[4] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
    // Atlas rows run down, the screen up: the top of a glyph is uv y min.
    const Vec2 uvs[4] = {{uv0.x, uv1.y}, {uv1.x, uv1.y}, {uv1.x, uv0.y}, {uv0.x, uv0.y}};
    for (int i = 0; i < 4; ++i)
      vertices.push_back({corners[i].x, corners[i].y, uvs[i].x, uvs[i].y, color.r, color.g, color.b, color.a,
                          corners[i].x - c.x, corners[i].y - c.y, half.x, half.y, radius, mode, soft, gradient});
  };
  auto scaled = [](const Rect& r, Vec2 about, float k) { return Rect{about + (r.min - about) * k, r.size * k}; };

  for (SceneObject* o : order) {
    // The button this element belongs to: pressed, it sinks a little; not
    // interactable, everything on it fades with it.
    const Button* button = o->getInParent<Button>();
    const bool pressed = button && button->interactable && button->isPressed() && button->enabled();
    const Rect buttonRect = button ? uiScreenRect(button->object()) : Rect{};
    const float fade = button && !button->interactable ? button->disabledColor.a : 1.0f;
    const float scale = uiScale(*o);
    auto place = [&](const Rect& r) { return pressed ? scaled(r, buttonRect.center(), 0.96f) : r; };

    if (const auto* image = o->get<Image>(); image && image->enabled()) {
      glm::vec4 color = image->color;
      if (button && &button->object() == o)
        color *= button->currentColor();
      else
        color.a *= fade;
      const Rect r = place(image->filledRect());
      const SpriteLook look = parseSprite(image->sprite);
      const float minHalf = std::min(r.size.x, r.size.y) * 0.5f;
      const float radius = look.shape == SpriteLook::Pill      ? minHalf
                           : look.shape == SpriteLook::Rounded ? std::min(14.0f * scale, minHalf)
                                                               : 0.0f;
      if (look.shadow) {
        const float spread = 6.0f * scale;
        Rect s{r.min + Vec2(0, -5.0f * scale) - spread * 0.5f, r.size + spread};
        quad(s, {0, 0, 0, 0.35f * color.a}, radius + spread * 0.5f, 0, 12.0f * scale, 0, {}, {});
      }
      if (look.outline) {
        const float w = std::max(2.0f * scale, 1.0f);
        quad({r.min - w, r.size + 2 * w}, {1, 1, 1, 0.85f * color.a}, radius + w, 0, 1, 0, {}, {});
      }
      if (look.glow) {
        // Inset so that the fade ends at the rect's edge.
        const float soft = minHalf * 0.9f;
        quad({r.min + soft, r.size - 2 * soft}, color, radius - soft, 0, soft * 2, 0, {}, {});
      } else {
        quad(r, color, radius, 0, 1, look.gradient ? 0.12f : 0.0f, {}, {});
      }
    }
    if (const auto* text = o->get<Text>(); text && text->enabled() && !text->text().empty()) {
      glm::vec4 color = text->color;
      color.a *= fade;
      const float px = text->pixelFontSize() * (pressed ? 0.96f : 1.0f);
      glyphs.clear();
      font_.layout(text->text(), px, place(uiScreenRect(*o)), text->alignment, glyphs);
      // Light text gets a soft shadow below it, so it reads on any background.
      const float luminance = 0.2126f * color.r + 0.7152f * color.g + 0.0722f * color.b;
      if (luminance > 0.55f) {
        const Vec2 drop(0, -std::max(1.5f, px * 0.05f));
        for (const auto& g : glyphs)
          quad({g.min + drop, g.max - g.min}, {0, 0, 0, 0.45f * color.a}, 0, 1, 3.0f, 0.04f, g.uvMin, g.uvMax);
      }
      for (const auto& g : glyphs) quad({g.min, g.max - g.min}, color, 0, 1, 0, 0, g.uvMin, g.uvMax);
    }
  }
  if (vertices.empty()) return;
  const std::size_t quads = vertices.size() / 4;
  stats_.uiQuads = static_cast<int>(quads);

  // New glyphs baked this frame go to the atlas texture.
  gl_.glActiveTexture(GL_TEXTURE0);
  gl_.glBindTexture(GL_TEXTURE_2D, atlasTexture_);
  if (auto [first, end] = font_.takeDirtyRows(); end > first) {
    gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, Font::kAtlasWidth, end - first, GL_RED, GL_UNSIGNED_BYTE,
                        font_.atlas().data() + static_cast<std::size_t>(first) * Font::kAtlasWidth);
  }

  gl_.glBindVertexArray(uiVao_);
  gl_.glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  gl_.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(UiVertex)), vertices.data(),
                   GL_STREAM_DRAW);
  if (quads > uiIndexQuads_) {
    uiIndexQuads_ = std::max(quads, uiIndexQuads_ * 2);
    std::vector<std::uint32_t> indices;
    indices.reserve(uiIndexQuads_ * 6);
    for (std::uint32_t q = 0; q < uiIndexQuads_; ++q)
      indices.insert(indices.end(), {q * 4, q * 4 + 1, q * 4 + 2, q * 4, q * 4 + 2, q * 4 + 3});
    gl_.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
    gl_.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
  }
  for (Program& p : uiPrograms_) {
    gl_.glUseProgram(p.id);
    gl_.glUniform2f(uniform(p, "uScreen"), static_cast<float>(width), static_cast<float>(height));
    gl_.glUniform1i(uniform(p, "uAtlas"), 0);
  }
  gl_.glDisable(GL_DEPTH_TEST);
  gl_.glDisable(GL_CULL_FACE);
  gl_.glEnable(GL_BLEND);
  gl_.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::size_t first = runs[i].second, end = i + 1 < runs.size() ? runs[i + 1].second : quads;
    gl_.glUseProgram(uiPrograms_[runs[i].first].id);
    gl_.glDrawElements(GL_TRIANGLES, static_cast<GLsizei>((end - first) * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first * 6 * sizeof(std::uint32_t))));
    countDraw();
  }
  gl_.glDisable(GL_BLEND);
  gl_.glBindVertexArray(0);
}

}  // namespace platform
