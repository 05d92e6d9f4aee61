#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/render/Font.h"
#include "platform/sdl/GlFrame.h"
#include "platform/sdl/GlFunctions.h"
#include "platform/sdl/GlShaders.h"

namespace platform {

class EventSystem;

// The UI over the scene, in the event system's draw order: images as flat,
// rounded, soft or shadowed quads, text as glyphs from the font's
// distance-field atlas, buttons in their normal, pressed and disabled looks.
// One stream of quads a frame, drawn in runs of one program each: a
// shape's interior is a flat quad and only its rim and corners go through
// the shape's shader. Flat opaque quads are drawn without blending, and
// what they hide of the quads drawn before them is left out (a shadow or an
// outline under its body, a dimmer under a page's card).
//
// Looks: an Image's sprite is a list of words. "rounded" rounds the
// corners, "pill" (or "circle") rounds the short sides fully, "glow" is a
// soft light fading out to the rect's edge; "gradient" lightens the top and
// darkens the bottom, "shadow" drops a soft shadow, "outline" rims it in
// white. A button's own image takes the button's tint; pressed, the button
// and everything on it sink a little, and a button that is not
// interactable fades what is on it. Light text gets a soft shadow below it.
class GlUiPass {
 public:
  GlUiPass(const GlFunctions& gl, const EventSystem* events, const UiShader (&shaders)[3])
      : gl_(gl), events_(events), shaders_(shaders) {}
  ~GlUiPass();
  GlUiPass(const GlUiPass&) = delete;
  GlUiPass& operator=(const GlUiPass&) = delete;

  // Loads the font; false with `why` when it cannot.
  bool loadFont(const std::filesystem::path& path, std::string& why) { return font_.load(path, why); }
  // Makes the quad buffers and the atlas texture (after the font is loaded),
  // with the glyphs of printable ASCII and Latin-1 baked in it, so texts
  // rarely bake while the game runs.
  void init();
  // The glyph atlas, bound as draw() binds it (the warm-up's UI state).
  void bindAtlas();
  // Draws the UI onto a screen of `width` x `height` pixels.
  // Gathers the frame's quads for a screen of `width` x `height` pixels
  // (baking the glyphs its texts need); before anything of the frame is drawn.
  void prepare(int width, int height);
  // Draws the quads prepare() gathered.
  void draw(int width, int height, RenderStats& stats);

  // Whole pixels of the screen (x, y from the bottom left, width, height)
  // that an opaque quad of the frame prepare() gathered hides, whatever is
  // drawn under it: the scene need not shade them.
  struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
  };
  const std::vector<PixelRect>& hiddenPixels() const { return hidden_; }

 private:
  struct Vertex {
    float x, y, u, v;
    float r, g, b, a;
    float sx, sy, hx, hy;
    float radius, mode, soft, gradient;
  };
  struct Box {
    float x0, y0, x1, y1;
    float area() const { return (x1 - x0) * (y1 - y0); }
    bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool contains(const Box& o) const { return x0 <= o.x0 && o.x1 <= x1 && y0 <= o.y0 && o.y1 <= y1; }
  };
  // A run's program: a UiShader index, or the flat program drawn opaque.
  static constexpr int kFlatOpaque = 3;
  // One quad as gathered, before what covers it is left out.
  struct Quad {
    int program = 0;
    Box box{0, 0, 0, 0};
    Vertex corners[4];  // at (x0, y0), (x1, y0), (x1, y1), (x0, y1)
    // The same quad cut to `b` (inside its box): every attribute is affine
    // across the quad, so the cut shades each pixel as the whole one does.
    Quad cut(const Box& b) const;
  };
  // Quads that one program draws in one call, in order.
  struct Run {
    int program = 0;
    std::vector<Vertex> vertices;
    std::vector<Box> boxes;  // each quad's pixels
    Box bounds{0, 0, 0, 0};
    void clear(int p);
    bool overlaps(const Box& b) const;
  };
  // What a text was fitted from; the same inputs give the same lines.
  struct FitKey {
    std::string text;
    float pixelSize = 0, minPixelSize = 0;
    Vec2 box{0};
    Text::Fit fit = Text::Fit::Overflow;
    bool operator==(const FitKey&) const = default;
  };
  // The text's lines, fitted afresh only when what they come from changed.
  const Font::Fitted& fitted(const Text& text, const FitKey& key);
  // Collects the quads of every UI element into quads_.
  void collect();
  // Leaves out of quads_ what later opaque quads hide and what lies off the
  // screen, then puts the rest into runs_.
  void cover(int width, int height);
  // Puts one quad into the earliest run of its program it may join.
  void emit(const Quad& q);

  const GlFunctions& gl_;
  const EventSystem* events_;
  const UiShader (&shaders_)[3];
  Font font_;
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0, atlasTexture_ = 0;
  std::size_t indexQuads_ = 0;  // quads the index buffer holds
  std::vector<Quad> quads_, kept_, pieces_, next_;
  std::vector<Box> covers_;
  std::vector<PixelRect> hidden_;
  int quadsCovered_ = 0;
  std::vector<Vertex> vertices_;
  std::vector<Font::Quad> glyphs_;
  std::unordered_map<const Text*, std::pair<FitKey, Font::Fitted>> fits_;
  // This frame's runs are the first runCount_ (the rest keep their memory).
  std::vector<Run> runs_;
  std::size_t runCount_ = 0;
  std::vector<std::size_t> starts_;  // each run's first quad in vertices_
};

}  // namespace platform
