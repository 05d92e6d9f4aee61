/*
 * Holds the GLSL sources the renderer draws with and turns them into linked programs. Each program
 * is made from one vertex and one fragment body, and a block of #define lines picks the variant,
 * so one pair of sources serves many programs. The varyings of the mesh bodies are declared under
 * the same #if conditions in both stages, so both stages must get the same defines, and
 * buildProgram hands them the same block. build() walks the variants, stores handles and uniform
 * locations in the GlShaders members and lists the programs in one registry, which release() later
 * empties. Both need a current GL context.
 */
#include "platform/sdl/GlShaders.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace platform {

namespace {

// Written to the common subset of GLSL 3.30 and GLSL ES 3.00; only the first
// line differs.

constexpr const char* kDesktopHeader = "#version 330 core\n";
// GLSL ES gives fragment shaders no default precision for floats, so without the second line they
// would not compile there. Choosing highp also matches the vertex stage's default: ES refuses to
// link a uniform that both stages declare with different precisions, and uSunColor and uFogDensity
// are such uniforms in the mesh programs.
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

// Lit meshes. The ambient light and the sun's diffuse light are worked out
// per vertex (a software renderer pays for every pixel's instruction, and
// per vertex they look the same on these meshes). What varies across a face
// is left to the pixel: the sun's shine (SPECULAR), the lamps' point and
// spot lights (LIGHTS: that many light slots, only in the draws they reach: most reach none) and
// the fog, which on a large face is far from linear. The variant with
// neither (the terrain, whose cells are small) takes its fog per vertex
// too, so its pixels only copy their interpolated colour.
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
#ifdef GROUND
layout(location = 13) in vec4 aGround;  // metres across and along the road, the track's share, the mud's
out vec2 vGroundUv;  // the ground's tile, in world x and z
out vec2 vRoad;      // metres across and along the road
out vec4 vLayers;    // the shares of grass, dirt, rock and mud
out float vTrack;    // the worn track's share
#endif
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uFogColor;
uniform float uFogDensity;
#if SPECULAR || LIGHTS
out vec3 vWorld;
out vec3 vNormal;
flat out float vSpecular;
#endif
#if LIGHTS
out vec4 vColor;  // the surface's own colour
#endif
out vec4 vLit;    // rgb lit: the colour in the sun and the sky's light, before the tone map; else the final
                  // colour; a: the surface's alpha
out float vTone;  // 1: lit (the pixel adds its light and maps the tone), 0: flat or a lamp
out float vFog;   // neither: the fog's amount; else the share of it that shows
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vec3 n = normalize(mat3(iNormal0, iNormal1, iNormal2) * aNormal);
  vec4 color = vec4(aColor * iColor.rgb, iColor.a);
  float fog = 1.0;
  vec3 lit = color.rgb;
  vTone = 0.0;
  if (iEmissive.a > 1.5) {
    lit = iEmissive.rgb;
    fog *= 0.5;  // lamps shine through the haze
  } else if (iEmissive.a < 0.5) {
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    lit *= ambient + uSunColor * max(dot(n, uToSun), 0.0);
    vTone = 1.0;
  }
#ifdef GROUND
  // Rock on the steep, dirt on slopes, mud where the course has it, grass
  // on the rest (the slopes as the ground's colours have them).
  float up = clamp(n.y, 0.05, 1.0);
  float slope = sqrt(max(1.0 - up * up, 0.0)) / up;
  float rock = smoothstep(0.65, 0.95, slope);
  float dirt = smoothstep(0.35, 0.6, slope) * (1.0 - rock);
  float mud = min(aGround.w, 1.0 - rock - dirt);
  vLayers = vec4(max(1.0 - rock - dirt - mud, 0.0), dirt, rock, mud);
  vTrack = aGround.z;
  vGroundUv = world.xz * 0.25;                                 // a 4 m tile
  vRoad = aGround.xy;
#endif
#if SPECULAR || LIGHTS
  vWorld = world.xyz;
  vNormal = n;
  vSpecular = iSpecular;
#else
  // Nothing left for the pixel but the ground's texture: the tone and the
  // fog go in here (a textured ground fogs in its pixels, after its texture).
  fog *= fogAmount(uFogDensity, length(world.xyz - uCameraPosition));
#ifdef GROUND
  lit = mix(lit, toneMap(lit), vTone);
#else
  lit = mix(mix(lit, toneMap(lit), vTone), uFogColor, fog);
#endif
#endif
  vLit = vec4(lit, color.a);
#if LIGHTS
  vColor = color;
#endif
  vFog = fog;
  gl_Position = uViewProjection * world;
}
)";

// The ending must match the one the vertex stage took. With shine or lamps, vLit comes in before
// the tone map, so light is added first, then tone and fog. The plain ground comes in already tone
// mapped and only takes texture and fog; the last case is finished. vFog changes meaning with it:
// where density times distance is 1, fogAmount gives 0.63, and a lamp's share of 0.5 leaves about
// 0.32. Lamp light falls off squared, so at half its range a quarter is left. The -1.5 test
// separates real cosines, at least -1, from the -2 of point lights.
constexpr const char* kMeshFragment = R"(
#ifdef GROUND
in vec2 vGroundUv;
in vec2 vRoad;
in vec4 vLayers;
in float vTrack;
uniform sampler2D uGroundTexture;  // r grass, g dirt, b rock, a mud: brightness about mid grey
// What the texture makes of the ground's colour there: each layer's light
// and dark (warmer in the light, cooler in the shade); on the worn track,
// as far as it reaches, the dirt's grain under two ruts 0.85 m either side
// of the centreline (0.5 m wide, wavering a little along the road, with
// tread marks every 15 cm) and a lighter hump between them. One texture
// read a pixel: the ruts are worked out, not read.
vec3 groundDetail() {
  vec4 g = texture(uGroundTexture, vGroundUv) * 2.0 - 1.0;
  vec3 ground = vec3(1.0) + g.r * vec3(0.55, 0.45, 0.35) * vLayers.x + g.g * vec3(0.5, 0.46, 0.42) * vLayers.y +
                g.b * vec3(0.6, 0.6, 0.62) * vLayers.z + g.a * vec3(0.45, 0.42, 0.4) * vLayers.w;
  float across = vRoad.x - 0.07 * sin(vRoad.y * 1.2566371);
  float rut = 1.0 - smoothstep(0.0, 0.25, abs(abs(across) - 0.85));
  float tread = rut * 0.07 * sin(vRoad.y * 41.887902);
  float hump = 0.06 * (1.0 - smoothstep(0.55, 0.7, abs(across)));
  vec3 track = (vec3(1.0 + hump + tread) + g.g * vec3(0.42, 0.38, 0.34) * (1.0 - 0.6 * rut)) * (1.0 - 0.38 * rut);
  return max(mix(ground, track, vTrack), vec3(0.0));
}
#endif
#if SPECULAR || LIGHTS
in vec3 vWorld;
in vec3 vNormal;
flat in float vSpecular;
#endif
#if LIGHTS
in vec4 vColor;
#endif
in vec4 vLit;
in float vTone;
in float vFog;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform vec3 uCameraPosition;
#if LIGHTS
uniform vec4 uLightPosition[LIGHTS];   // the draw's light slots; xyz, w: range
uniform vec4 uLightColor[LIGHTS];      // rgb, w: cosine of the spot's half angle, -2 for a point light
uniform vec4 uLightDirection[LIGHTS];  // xyz: where a spot shines
#endif
layout(location = 0) out vec4 fragColor;
void main() {
#ifdef GROUND
  vec3 detail = groundDetail();
#else
  vec3 detail = vec3(1.0);
#endif
#if SPECULAR || LIGHTS
  vec3 n = normalize(vNormal);
  vec3 color = vLit.rgb * detail;
#if LIGHTS
  {
    vec3 light = vec3(0.0);
    for (int i = 0; i < LIGHTS; ++i) {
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
    color += vColor.rgb * detail * light * vTone;
  }
#endif
#if SPECULAR
  vec3 h = normalize(uToSun + normalize(uCameraPosition - vWorld));
  float ndl = dot(n, uToSun);
  color += uSunColor * (pow(max(dot(n, h), 0.0), 40.0) * vSpecular * vTone * step(0.0001, ndl));
#endif
  color = mix(color, toneMap(color), vTone);
  float fog = fogAmount(uFogDensity, length(vWorld - uCameraPosition)) * vFog;
  fragColor = vec4(mix(color, uFogColor, fog), vLit.a);
#elif defined(GROUND)
  fragColor = vec4(mix(vLit.rgb * detail, uFogColor, vFog), vLit.a);
#else
  fragColor = vLit;
#endif
}
)";

// One triangle over the whole screen; the direction through each pixel gives
// the sky. The direction is linear across the screen before it is
// normalised, so the corners work it out and the pixels only normalise it.
// In variants with and without clouds (CLOUDS) and stars (STARS): a sky
// without them pays nothing for them.
constexpr const char* kSkyVertex = R"(
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
out vec3 vRay;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vec4 far = uInverseViewProjection * vec4(p, 1.0, 1.0);
  vRay = far.xyz - uCameraPosition * far.w;  // along the ray, times w
  if (far.w < 0.0) vRay = -vRay;
  gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: only where nothing was drawn
}
)";

// The uniforms uClouds and uStars are still tested inside the compiled-in parts, so a variant with
// clouds given 0 draws none. The three noise weights add up to 1, which keeps n between 0 and 1
// for the cover's thresholds. Adding 0.12 to dir.y keeps the cloud coordinates finite at the
// horizon, where the cover also fades out. A star fills a whole cell of directions: with uStars at
// 1 the hash must reach 0.994, so about 6 cells in 1000 light up. The sun's disc is full within
// about 1.6 degrees of its centre and gone by about 2.1.
constexpr const char* kSkyFragment = R"(
in vec3 vRay;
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
  vec3 dir = normalize(vRay);
  vec3 color;
  if (dir.y < 0.0) {
    color = mix(uHorizon, uGround, min(-dir.y * 8.0, 1.0));
  } else {
    color = mix(uHorizon, uZenith, pow(dir.y, 0.55));
  }
#if CLOUDS
  if (uClouds > 0.0 && dir.y > 0.0) {
    vec2 uv = dir.xz / (dir.y + 0.12) * 1.6;
    float n = noise(uv) * 0.55 + noise(uv * 2.3 + 7.0) * 0.30 + noise(uv * 5.1 + 3.0) * 0.15;
    float cover = smoothstep(0.35, 0.8, n) * uClouds * smoothstep(0.0, 0.15, dir.y);
    color *= 1.0 - uCloudShade * cover;
  }
#endif
#if STARS
  if (uStars > 0.0 && dir.y > 0.03) {
    vec3 cell = floor(dir * 420.0);
    float h = hash(cell);
    float star = step(1.0 - 0.006 * uStars, h) * (0.25 + 0.75 * hash(cell + 3.0));
    color += vec3(0.9, 0.93, 1.0) * star * smoothstep(0.03, 0.3, dir.y) * 0.7;
  }
#endif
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

// The corner coordinates run from -1 to 1, so r2 is 1 on the circle that touches the quad's edges
// and 2 in its corners. The second factor brings the halo to zero at that circle; the exponential
// alone would leave a faint square. At r2 of 0.8 the two give 0.041 times 0.5, about 0.02. The
// strength is in the colour rather than in the alpha, which stays 1, so the blending has to add
// the colour as it is.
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
// screen (rain falls as streaks, dust hangs as puffs), lit by the scene
// once per particle: a puff has no face, so it takes the sky's and the
// ground's ambient light alike (a falling drop shows the sky above it),
// part of the sun and the lamps that reach it (a headlight's cone lights
// the dust and the rain in it). Their size follows the
// distance: a streak is two or three pixels wide wherever it falls, with a
// soft edge (thinner in the world, it fades instead), at most 80 pixels long, and fades out near
// the lens; a puff that would fill much of the
// screen fades out before it does.
constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec4 iCenter;    // xyz, w: size
layout(location = 1) in vec4 iVelocity;  // xyz, w: 1 lit by the scene, 0 its own colour
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uCameraUp;
uniform float uStretch;     // seconds of motion a streak shows
uniform float uPixelAngle;  // radians across one pixel at the middle of the screen
uniform float uScreenPixels;  // the screen's height
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uSunColor;     // the share of the sun a puff takes
uniform int uLightCount;
uniform vec4 uLightPosition[8];   // xyz, w: range
uniform vec4 uLightColor[8];      // rgb, w: cosine of the spot's half angle, -2 for a point light
uniform vec4 uLightDirection[8];  // xyz: where a spot shines
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec2 vCorner;
out vec4 vColor;  // lit and fogged already: a particle is too small for either to vary across it
void main() {
  vec2 c = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
  vCorner = c;
  vec3 toCenter = iCenter.xyz - uCameraPosition;
  float dist = max(length(toCenter), 0.0001);
  vec3 view = toCenter / dist;
  vec3 v = iVelocity.xyz - dot(iVelocity.xyz, view) * view;
  float speed = length(v);
  float halfSize = iCenter.w * 0.5;
  float pixel = uPixelAngle * dist;  // metres one pixel spans at the particle
  float alpha = iColor.a;
  vec3 ambient = (uAmbientSky + uAmbientGround) * 0.5;
  vec3 up = uCameraUp;
  float halfWidth = halfSize;
  float halfLength = halfSize;
  if (speed * uStretch > halfSize) {
    up = v / speed;
    halfLength = min(halfSize + speed * uStretch * 0.5, 40.0 * pixel);
    float width = halfSize * 0.5;
    halfWidth = clamp(width, pixel, 1.5 * pixel);  // never narrower than two pixels: always one pixel's middle
    alpha *= min(width / halfWidth, 1.0) * smoothstep(0.8, 3.0, dist);
    ambient = uAmbientSky;
  } else {
    alpha *= 1.0 - smoothstep(0.12, 0.25, halfSize / (pixel * uScreenPixels));
  }
  vec3 right = normalize(cross(view, up));
  vec3 world = iCenter.xyz + right * c.x * halfWidth + up * c.y * halfLength;
  vec3 rgb = iColor.rgb;
  if (iVelocity.w > 0.5) {
    vec3 light = ambient + uSunColor;
    for (int i = 0; i < uLightCount; ++i) {
      vec3 toLight = uLightPosition[i].xyz - iCenter.xyz;
      float d = length(toLight);
      float fall = clamp(1.0 - d / uLightPosition[i].w, 0.0, 1.0);
      float cone = 1.0;
      if (uLightColor[i].w > -1.5) {
        float a = dot(-toLight / max(d, 0.0001), uLightDirection[i].xyz);
        cone = smoothstep(uLightColor[i].w, mix(uLightColor[i].w, 1.0, 0.3), a);
      }
      light += uLightColor[i].rgb * fall * fall * cone;
    }
    rgb = toneMap(rgb * light);
  }
  vColor = vec4(mix(rgb, uFogColor, fogAmount(uFogDensity, dist)), alpha);
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// Only the alpha varies across the sprite: the colour was worked out from the particle's centre,
// so the four corners carry the same one. The fade uses corner coordinates, not pixels, so on a
// stretched quad the round spot becomes an ellipse with soft ends. It is full up to half the way
// out (r2 of 0.25), half at r2 of 0.625 and zero at the edge.
constexpr const char* kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
  float r2 = dot(vCorner, vCorner);
  float a = 1.0 - smoothstep(0.25, 1.0, r2);
  fragColor = vec4(vColor.rgb, vColor.a * a);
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

// Where a uniform's location goes once the program is linked.
struct UniformSlot {
  // Must match the GLSL name letter for letter: a misspelt name raises no error here and only
  // yields the location -1. An array goes by its bare name, which gives the location of its first
  // element.
  const char* name;
  // Points into the shader struct being filled, which has to outlive the call. It is written only
  // after a successful link, so a failed build leaves the old value there.
  GLint* location;
};

// Compiles and links one program into `program` and lists it in `registry`
// with the states it is drawn in.
bool buildProgram(const GlFunctions& gl, bool gles, std::vector<GlProgram>& registry, std::uint32_t states,
                  GLuint& program, const char* vertex, const char* fragment, const char* defines,
                  std::initializer_list<UniformSlot> uniforms, std::string& why) {
  // The choice has to follow the kind of context: a desktop core context and an ES context each
  // expect their own #version line.
  const char* header = gles ? kEsHeader : kDesktopHeader;
  // Leaves a live shader in `out` on success, which the caller then has to delete. On failure it
  // deletes the shader itself and puts the driver's log into `why`, so the name left in `out` must
  // not be used again.
  auto compile = [&](GLenum type, const char* body, GLuint& out) {
    // GL joins the four strings into one source, so their order matters. The #version line has to
    // come before everything else, the defines before the #if lines that test them, and toneMap
    // and fogAmount before the body that calls them. Each piece ahead of the body ends its last
    // line itself, otherwise a #define would run into the text after it.
    const char* sources[4] = {header, defines, kCommon, body};
    out = gl.glCreateShader(type);
    // The null length array tells GL that the strings end with a zero byte, so the count of 4 must
    // stay equal to the size of `sources`.
    gl.glShaderSource(out, 4, sources, nullptr);
    gl.glCompileShader(out);
    GLint ok = 0;
    gl.glGetShaderiv(out, GL_COMPILE_STATUS, &ok);
    if (ok) return true;
    // Zeroed first, so that a driver that writes nothing still leaves a valid empty string. A
    // longer log is cut to 2047 characters and the ending zero. The line numbers a driver reports
    // count from the joined source, not from the body alone.
    char log[2048] = {};
    gl.glGetShaderInfoLog(out, sizeof log, nullptr, log);
    why = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
    gl.glDeleteShader(out);
    return false;
  };
  GLuint vs = 0, fs = 0;
  if (!compile(GL_VERTEX_SHADER, vertex, vs)) return false;
  // The fragment shader has already been deleted by `compile` at this point, so only the vertex
  // shader is left to let go. No program exists yet and nothing was added to the registry.
  if (!compile(GL_FRAGMENT_SHADER, fragment, fs)) {
    gl.glDeleteShader(vs);
    return false;
  }
  program = gl.glCreateProgram();
  // Listed before the link is known to succeed, so that release() also deletes a program whose
  // link failed. The states go in with it because the renderer's warm-up draws the registered
  // programs once in each of their states; a state left out here would meet its first draw in a
  // real frame.
  registry.push_back({program, states});
  gl.glAttachShader(program, vs);
  gl.glAttachShader(program, fs);
  gl.glLinkProgram(program);
  // Deleting an attached shader only marks it: GL keeps it until the program that holds it is
  // deleted. Doing it right after the link, before its result is read, means that neither way out
  // below has shaders to clean up.
  gl.glDeleteShader(vs);
  gl.glDeleteShader(fs);
  GLint ok = 0;
  // Two stages that compile can still fail to link, for instance when the fragment stage reads a
  // varying the vertex stage does not declare, so this status needs its own check and its own log.
  gl.glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    gl.glGetProgramInfoLog(program, sizeof log, nullptr, log);
    why = std::string("shader link: ") + log;
    return false;
  }
  // Locations exist only in a linked program and belong to that one alone, so each variant gets
  // its own set. A uniform the variant leaves out, or declares but does not use, gives -1, and GL
  // ignores values set at -1. That lets one list of names serve all variants: uLightPosition, for
  // example, is -1 in a mesh program with no light slots.
  for (const UniformSlot& u : uniforms) *u.location = gl.glGetUniformLocation(program, u.name);
  return true;
}

}  // namespace

// Stops at the first program that fails, with the reason in `why`. The ones built so far stay in
// `programs`, so a caller that gives up still needs release() to free them. The registry is added
// to and not cleared first: building again without a release() between would keep the earlier
// programs alive in it while the members point to the new ones.
bool GlShaders::build(const GlFunctions& gl, bool gles, std::string& why) {
  // The meshes with and without shine and the textured ground, each with
  // none or 1, 2, 3, 4 or 8 light slots, from one source and one set of
  // uniforms (only the ground's variants have its texture: the others find
  // no such uniform and keep -1).
  struct MeshVariant {
    // A reference to the member itself, not a copy: the handle and the locations written through
    // it land in this GlShaders object.
    MeshShader& shader;
    std::uint32_t states;
    // Owned here because the text is put together at run time. buildProgram gets a bare pointer to
    // it, which stays valid as the list no longer changes once the building starts.
    std::string defines;
  };
  std::vector<MeshVariant> meshVariants;
  for (int lights = 0; lights < MeshShader::kLightVariants; ++lights) {
    // LIGHTS is both the switch and the size of the light arrays. With 0 slots the #if drops the
    // arrays, which GLSL would not allow at size zero. It is defined in the 0 case too, since GLSL
    // does not take an unknown name in an #if as 0 the way C does. The same holds for SPECULAR,
    // while GROUND is only tested for being defined and may be left out.
    const std::string slots = "#define LIGHTS " + std::to_string(MeshShader::lightSlots(lights)) + "\n";
    // The loop value serves twice, as the first index into `mesh` and as the value of SPECULAR, so
    // the two cannot drift apart: mesh[1] holds the variants with shine.
    for (int specular = 0; specular < 2; ++specular)
      meshVariants.push_back({mesh[specular][lights], kDrawOpaque | kDrawBlended,
                              "#define SPECULAR " + std::to_string(specular) + "\n" + slots});
    // The ground has no shine and is registered for opaque drawing only. To draw it blended,
    // kDrawBlended would have to be added here as well, or the warm-up would not cover that state.
    meshVariants.push_back({ground[lights], kDrawOpaque, "#define SPECULAR 0\n" + slots + "#define GROUND 1\n"});
  }
  for (const MeshVariant& v : meshVariants) {
    MeshShader& m = v.shader;
    // The defines go to both stages, so LIGHTS, SPECULAR and GROUND agree between the varyings one
    // writes and the other reads.
    if (!buildProgram(gl, gles, programs, v.states, m.program, kMeshVertex, kMeshFragment, v.defines.c_str(),
                      {{"uViewProjection", &m.viewProjection},
                       {"uCameraPosition", &m.cameraPosition},
                       {"uAmbientSky", &m.ambientSky},
                       {"uAmbientGround", &m.ambientGround},
                       {"uToSun", &m.toSun},
                       {"uSunColor", &m.sunColor},
                       {"uFogColor", &m.fogColor},
                       {"uFogDensity", &m.fogDensity},
                       {"uLightPosition", &m.lightPosition},
                       {"uLightColor", &m.lightColor},
                       {"uLightDirection", &m.lightDirection},
                       {"uGroundTexture", &m.groundTexture}},
                      why))
      return false;
  }
  // The index is a pair of bits: 1 for clouds, 2 for stars. A sky with stars but no clouds is
  // therefore entry 2, and one with both is entry 3. Code that picks from `sky` relies on this
  // order.
  static const char* const kSkyVariants[4] = {
      "#define CLOUDS 0\n#define STARS 0\n", "#define CLOUDS 1\n#define STARS 0\n",
      "#define CLOUDS 0\n#define STARS 1\n", "#define CLOUDS 1\n#define STARS 1\n"};
  for (int v = 0; v < 4; ++v) {
    SkyShader& k = sky[v];
    // The uniform list is the same for the four variants; uClouds, uCloudShade and uStars come
    // back as -1 where the part that reads them is compiled out.
    if (!buildProgram(gl, gles, programs, kDrawSky, k.program, kSkyVertex, kSkyFragment, kSkyVariants[v],
                      {{"uInverseViewProjection", &k.inverseViewProjection},
                       {"uCameraPosition", &k.cameraPosition},
                       {"uZenith", &k.zenith},
                       {"uHorizon", &k.horizon},
                       {"uGround", &k.ground},
                       {"uToSun", &k.toSun},
                       {"uSunColor", &k.sunColor},
                       {"uSunDisc", &k.sunDisc},
                       {"uClouds", &k.clouds},
                       {"uCloudShade", &k.cloudShade},
                       {"uStars", &k.stars}},
                      why))
      return false;
  }
  // Halos and particles have one variant each. The || stops at the first failure, so `why` keeps
  // that program's message and the particle program is not attempted after a failed halo. The
  // particle shader's light arrays hold 8 entries and its loop runs to uLightCount, so the count
  // set there must not go above 8.
  if (!buildProgram(gl, gles, programs, kDrawAdditive, glow.program, kGlowVertex, kGlowFragment, "",
                    {{"uViewProjection", &glow.viewProjection},
                     {"uCameraRight", &glow.cameraRight},
                     {"uCameraUp", &glow.cameraUp},
                     {"uCameraPosition", &glow.cameraPosition}},
                    why) ||
      !buildProgram(gl, gles, programs, kDrawParticle, particle.program, kParticleVertex, kParticleFragment, "",
                    {{"uViewProjection", &particle.viewProjection},
                     {"uCameraPosition", &particle.cameraPosition},
                     {"uCameraUp", &particle.cameraUp},
                     {"uStretch", &particle.stretch},
                     {"uPixelAngle", &particle.pixelAngle},
                     {"uScreenPixels", &particle.screenPixels},
                     {"uAmbientSky", &particle.ambientSky},
                     {"uAmbientGround", &particle.ambientGround},
                     {"uSunColor", &particle.sunColor},
                     {"uLightCount", &particle.lightCount},
                     {"uLightPosition", &particle.lightPosition},
                     {"uLightColor", &particle.lightColor},
                     {"uLightDirection", &particle.lightDirection},
                     {"uFogColor", &particle.fogColor},
                     {"uFogDensity", &particle.fogDensity}},
                    why))
    return false;
  // The position in this table, the UI_MODE number and the index into `ui` are the same value, so
  // a new mode needs its entry at the matching place and a larger loop bound.
  static const char* const kUiModes[3] = {"#define UI_MODE 0\n", "#define UI_MODE 1\n", "#define UI_MODE 2\n"};
  for (int mode = 0; mode < 3; ++mode) {
    UiShader& u = ui[mode];
    // Only the flat program leaves the vertex colour's alpha untouched, so only it can fill a quad
    // completely. Shapes and glyphs thin out their alpha at their edges and have to be blended,
    // which is why they are not registered for the opaque state.
    const std::uint32_t states = mode == UiShader::kFlat ? kDrawUi | kDrawUiOpaque : kDrawUi;
    // Only the glyph mode samples uAtlas; in the other two its location comes back as -1.
    if (!buildProgram(gl, gles, programs, states, u.program, kUiVertex, kUiFragment, kUiModes[mode],
                      {{"uScreen", &u.screen}, {"uAtlas", &u.atlas}}, why))
      return false;
  }
  return true;
}

// Goes by the registry rather than by the single members, so it also cleans up after a build that
// stopped halfway. The GL context the programs were made in must still be current. Afterwards the
// object is back to its freshly constructed state, with no stale handles or locations, so a second
// call finds nothing to delete and build() can run again.
void GlShaders::release(const GlFunctions& gl) {
  for (const GlProgram& p : programs) gl.glDeleteProgram(p.program);
  *this = GlShaders{};
}

}  // namespace platform
