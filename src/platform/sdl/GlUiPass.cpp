#include "platform/sdl/GlUiPass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>

#include "platform/SceneObject.h"
#include "platform/ui/Ui.h"

namespace platform {

namespace {

// The UI's sprite words: a shape and its finish.
struct SpriteLook {
  enum Shape { Plain, Rounded, Pill } shape = Plain;
  bool glow = false;  // a soft light: the shape's edge fades over most of it
  bool gradient = false;
  bool shadow = false;
  bool outline = false;
};

// Reads words separated by spaces in any order and ignores those it does not know. Flags add up,
// while the last shape word wins: "glow rounded" ends as Rounded with glow still set.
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

// Names still 0 are skipped, so destroying a pass that was never initialised makes no GL call;
// otherwise the GL context must still be current.
GlUiPass::~GlUiPass() {
  if (vao_) gl_.glDeleteVertexArrays(1, &vao_);
  for (GLuint b : {vbo_, ibo_})
    if (b) gl_.glDeleteBuffers(1, &b);
  if (atlasTexture_) gl_.glDeleteTextures(1, &atlasTexture_);
}

void GlUiPass::init() {
  // A stream of quads.
  gl_.glGenVertexArrays(1, &vao_);
  gl_.glGenBuffers(1, &vbo_);
  gl_.glGenBuffers(1, &ibo_);
  gl_.glBindVertexArray(vao_);
  gl_.glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  gl_.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  const GLint sizes[5] = {2, 2, 4, 4, 4};
  std::size_t offset = 0;
  for (GLuint i = 0; i < 5; ++i) {
    gl_.glEnableVertexAttribArray(i);
    gl_.glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset)));
    offset += static_cast<std::size_t>(sizes[i]) * sizeof(float);
  }
  gl_.glBindVertexArray(0);

  // Printable ASCII and Latin-1, without the controls and the no-break space.
  for (char32_t cp = 0x21; cp <= 0xFF; ++cp)
    if (cp < 0x7F || cp > 0xA0) font_.glyph(cp);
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
}

void GlUiPass::bindAtlas() {
  gl_.glActiveTexture(GL_TEXTURE0);
  gl_.glBindTexture(GL_TEXTURE_2D, atlasTexture_);
}

void GlUiPass::Run::clear(int p) {
  program = p;
  vertices.clear();
  boxes.clear();
  bounds = {0, 0, 0, 0};
}

bool GlUiPass::Run::overlaps(const Box& b) const {
  if (!bounds.overlaps(b)) return false;
  return std::any_of(boxes.begin(), boxes.end(), [&](const Box& o) { return o.overlaps(b); });
}

GlUiPass::Quad GlUiPass::Quad::cut(const Box& b) const {
  auto mix = [](const Vertex& p, const Vertex& q, float t) {
    Vertex v = p;
    auto lerp = [t](float a, float c) { return a + (c - a) * t; };
    v.u = lerp(p.u, q.u), v.v = lerp(p.v, q.v);
    v.r = lerp(p.r, q.r), v.g = lerp(p.g, q.g), v.b = lerp(p.b, q.b), v.a = lerp(p.a, q.a);
    v.sx = lerp(p.sx, q.sx), v.sy = lerp(p.sy, q.sy);
    return v;
  };
  auto at = [&](float x, float y) {
    const float s = (x - box.x0) / (box.x1 - box.x0), t = (y - box.y0) / (box.y1 - box.y0);
    Vertex v = mix(mix(corners[0], corners[1], s), mix(corners[3], corners[2], s), t);
    v.x = x;
    v.y = y;
    return v;
  };
  return {program, b, {at(b.x0, b.y0), at(b.x1, b.y0), at(b.x1, b.y1), at(b.x0, b.y1)}};
}

void GlUiPass::emit(const Quad& q) {
  // A quad joins the latest run of its program unless a quad drawn since
  // covers any of its pixels: quads that share no pixel blend the same in
  // either order, so the frame keeps few runs of each program.
  constexpr std::size_t kLookBack = 8;
  std::size_t target = runCount_;
  for (std::size_t i = runCount_; i-- > 0 && runCount_ - i <= kLookBack;) {
    if (runs_[i].program == q.program) {
      target = i;
      break;
    }
    if (runs_[i].overlaps(q.box)) break;
  }
  if (target == runCount_) {
    if (runs_.size() == runCount_) runs_.emplace_back();
    runs_[runCount_++].clear(q.program);
  }
  Run& run = runs_[target];
  if (run.boxes.empty())
    run.bounds = q.box;
  else
    run.bounds = {std::min(run.bounds.x0, q.box.x0), std::min(run.bounds.y0, q.box.y0),
                  std::max(run.bounds.x1, q.box.x1), std::max(run.bounds.y1, q.box.y1)};
  run.boxes.push_back(q.box);
  run.vertices.insert(run.vertices.end(), std::begin(q.corners), std::end(q.corners));
}

void GlUiPass::cover(int width, int height) {
  // From the top quad down: a pixel under a flat opaque quad shows that
  // quad's colour whatever was drawn there before, so every quad is left
  // out where the opaque quads above it (the covers) hide it. A quad wholly
  // under one cover goes; one that a cover hides in part is cut round it
  // when that saves enough pixels to pay for the extra quads.
  constexpr std::size_t kMaxCovers = 32;
  constexpr float kLeastCover = 256;  // pixels: smaller opaque quads hide too little to test against
  constexpr float kLeastCut = 1024;   // pixels a cut must save
  const Box screen{0, 0, static_cast<float>(width), static_cast<float>(height)};
  covers_.clear();
  kept_.clear();
  quadsCovered_ = 0;
  for (std::size_t i = quads_.size(); i-- > 0;) {
    const Quad& q = quads_[i];
    if (!q.box.overlaps(screen)) continue;
    pieces_.assign(1, q);
    for (const Box& c : covers_) {
      next_.clear();
      for (const Quad& p : pieces_) {
        if (!p.box.overlaps(c)) {
          next_.push_back(p);
          continue;
        }
        if (c.contains(p.box)) continue;
        const Box in{std::max(p.box.x0, c.x0), std::max(p.box.y0, c.y0), std::min(p.box.x1, c.x1),
                     std::min(p.box.y1, c.y1)};
        if (in.area() < kLeastCut) {
          next_.push_back(p);
          continue;
        }
        // What lies outside the cover: the bands below and above it across
        // the quad, then the bands left and right of it between those.
        if (p.box.y0 < in.y0) next_.push_back(p.cut({p.box.x0, p.box.y0, p.box.x1, in.y0}));
        if (in.y1 < p.box.y1) next_.push_back(p.cut({p.box.x0, in.y1, p.box.x1, p.box.y1}));
        if (p.box.x0 < in.x0) next_.push_back(p.cut({p.box.x0, in.y0, in.x0, in.y1}));
        if (in.x1 < p.box.x1) next_.push_back(p.cut({in.x1, in.y0, p.box.x1, in.y1}));
      }
      pieces_.swap(next_);
      if (pieces_.empty()) break;
    }
    if (pieces_.empty()) ++quadsCovered_;
    kept_.insert(kept_.end(), pieces_.begin(), pieces_.end());
    if (q.program != kFlatOpaque) continue;
    const Box c{std::max(q.box.x0, screen.x0), std::max(q.box.y0, screen.y0), std::min(q.box.x1, screen.x1),
                std::min(q.box.y1, screen.y1)};
    if (c.area() < kLeastCover) continue;
    if (covers_.size() < kMaxCovers) {
      covers_.push_back(c);
      continue;
    }
    auto smallest = std::min_element(covers_.begin(), covers_.end(),
                                     [](const Box& a, const Box& b) { return a.area() < b.area(); });
    if (smallest->area() < c.area()) *smallest = c;
  }
  runCount_ = 0;
  for (std::size_t i = kept_.size(); i-- > 0;) emit(kept_[i]);
  // The pixels whose centres lie strictly inside a cover (a centre on its
  // edge may fall to either side): its quad shades them, and nothing under
  // it shows there.
  hidden_.clear();
  for (const Box& c : covers_) {
    auto first = [](float edge) { return static_cast<int>(std::floor(edge - 0.5f)) + 1; };
    auto end = [](float edge) { return static_cast<int>(std::ceil(edge - 0.5f)); };
    const int x0 = first(c.x0), y0 = first(c.y0), x1 = end(c.x1), y1 = end(c.y1);
    if (x1 > x0 && y1 > y0) hidden_.push_back({x0, y0, x1 - x0, y1 - y0});
  }
}

const Font::Fitted& GlUiPass::fitted(const Text& text, const FitKey& key) {
  // Keyed by the component; a stale entry (a text since destroyed whose
  // address came back) is only ever used for the same inputs, which give
  // the same lines. Scenes come and go: the cache starts over past a bound.
  constexpr std::size_t kMaxEntries = 4096;
  auto at = fits_.find(&text);
  if (at != fits_.end() && at->second.first == key) return at->second.second;
  if (at == fits_.end() && fits_.size() >= kMaxEntries) fits_.clear();
  auto& entry = fits_[&text];
  entry.first = key;
  entry.second = font_.fit(key.text, key.pixelSize, key.box, key.fit, key.minPixelSize);
  return entry.second;
}

void GlUiPass::collect() {
  quads_.clear();
  const std::vector<SceneObject*> order = events_->drawOrder();

  auto quad = [&](const Rect& r, glm::vec4 color, float radius, float mode, float soft, float gradient, Vec2 uv0,
                  Vec2 uv1) {
    if (r.size.x <= 0 || r.size.y <= 0 || color.a <= 0) return;
    const bool glyph = mode > 0.5f;
    const int program = glyph                                         ? UiShader::kGlyph
                        : (radius <= 0 && soft <= 1 && gradient == 0) ? UiShader::kFlat
                                                                      : UiShader::kShape;
    const Vec2 half = r.size * 0.5f;
    const Vec2 c = r.center();
    // One piece of the quad, [x0, x1] x [y0, y1] in screen pixels: its
    // corners carry where they lie from the shape's centre, so that a piece
    // shades each pixel as the whole quad would.
    auto piece = [&](int prog, float x0, float y0, float x1, float y1, Vec2 t0, Vec2 t1) {
      if (x1 <= x0 || y1 <= y0) return;
      const Vec2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
      // Atlas rows run down, the screen up: the top of a glyph is uv y min.
      const Vec2 uvs[4] = {{t0.x, t1.y}, {t1.x, t1.y}, {t1.x, t0.y}, {t0.x, t0.y}};
      Quad& q = quads_.emplace_back();
      // A flat quad of full alpha replaces what is under it: no blending.
      q.program = prog == UiShader::kFlat && color.a >= 1.0f ? kFlatOpaque : prog;
      q.box = {x0, y0, x1, y1};
      Vertex* v = q.corners;
      for (int i = 0; i < 4; ++i) {
        glm::vec4 col = color;
        if (prog == UiShader::kFlat && gradient != 0) {
          // The shape shader's gradient, which is linear inside the shape.
          const float t = std::clamp((corners[i].y - c.y) / std::max(half.y, 1.0f), -1.0f, 1.0f);
          col = glm::vec4(glm::vec3(color) * (1.0f + gradient * t), color.a);
        }
        v[i] = {corners[i].x,       corners[i].y,       uvs[i].x, uvs[i].y, col.r,  col.g, col.b, col.a,
                corners[i].x - c.x, corners[i].y - c.y, half.x,   half.y,   radius, mode,  soft,  gradient};
      }
    };
    if (program != UiShader::kShape) {
      piece(program, r.min.x, r.min.y, r.max().x, r.max().y, uv0, uv1);
      return;
    }
    // A shape's edge fades over its softness (a pixel at least).
    const float grow = std::max(soft, 1.0f);
    const float inset = grow * 0.5f;  // where the edge's fade ends inside
    const float round = std::min(radius, std::min(half.x, half.y));
    // Its fade runs from `inset` inside the rect's edge to as far outside:
    // every pixel past that is clear (a soft fade's dither keeps them within
    // one level of 255), so the quad ends there.
    const float lo[2] = {r.min.x - inset, r.min.y - inset}, hi[2] = {r.max().x + inset, r.max().y + inset};
    if (round < 0 || half.x - inset < 1 || half.y - inset < 1) {
      piece(program, lo[0], lo[1], hi[0], hi[1], {}, {});
      return;
    }
    // Nine slices: the shape's interior, where every pixel is fully inside
    // (a band as wide as the rect short of the fade, and one as tall short of
    // the corners), is a flat colour; only the rim and the corners pay for
    // the shape's distance.
    const float corner = std::max(round, inset);
    const float ax = std::max(half.x - corner, 0.0f), ay = std::max(half.y - corner, 0.0f);
    const float x[6] = {lo[0], c.x - (half.x - inset), c.x - ax, c.x + ax, c.x + (half.x - inset), hi[0]};
    const float y[6] = {lo[1], c.y - (half.y - inset), c.y - ay, c.y + ay, c.y + (half.y - inset), hi[1]};
    const int flat = UiShader::kFlat, shape = UiShader::kShape;
    piece(flat, x[1], y[2], x[4], y[3], {}, {});
    piece(flat, x[2], y[1], x[3], y[2], {}, {});
    piece(flat, x[2], y[3], x[3], y[4], {}, {});
    // The corners. Inside each one, the square between the shape's centre
    // side and the corner's 45-degree point (less the fade and a pixel) is
    // wholly inside the rounding: flat too, so a disc or a pill pays the
    // shape's distance only on its rim.
    const float k = std::max(corner * 0.70710678f - inset - 1.0f, 0.0f);
    for (int cx = 0; cx < 2; ++cx)
      for (int cy = 0; cy < 2; ++cy) {
        // This corner's span [a0, a1] x [b0, b1], and its inner edges ia, ib.
        const float a0 = cx == 0 ? x[0] : x[3], a1 = cx == 0 ? x[2] : x[5];
        const float b0 = cy == 0 ? y[0] : y[3], b1 = cy == 0 ? y[2] : y[5];
        const float ia = cx == 0 ? a1 - k : a0 + k, ib = cy == 0 ? b1 - k : b0 + k;
        if (k <= 0) {
          piece(shape, a0, b0, a1, b1, {}, {});
          continue;
        }
        piece(flat, std::min(ia, cx == 0 ? a1 : a0), std::min(ib, cy == 0 ? b1 : b0), std::max(ia, cx == 0 ? a1 : a0),
              std::max(ib, cy == 0 ? b1 : b0), {}, {});
        // The rest of the corner: the band on its outer side across, and the
        // band on its outer side up and down beside the flat square.
        if (cy == 0)
          piece(shape, a0, b0, a1, ib, {}, {});
        else
          piece(shape, a0, ib, a1, b1, {}, {});
        if (cx == 0)
          piece(shape, a0, std::min(ib, cy == 0 ? b1 : b0), ia, std::max(ib, cy == 0 ? b1 : b0), {}, {});
        else
          piece(shape, ia, std::min(ib, cy == 0 ? b1 : b0), a1, std::max(ib, cy == 0 ? b1 : b0), {}, {});
      }
    // The straight edges. Across an edge's band the shape's distance runs
    // straight from `inset` outside to `inset` inside, so its fade is a ramp
    // of alpha from 0 to 1 that the flat program draws from its corners: a
    // hard edge's fade in one quad, a soft one's smoothed fade in strips
    // along the edge, straight within each (within two levels of 255 of the
    // shape program's, less its dither).
    constexpr float kLeastRamp = 2048;  // pixels
    const bool smooth = soft > 1.5f;
    const int strips = smooth ? std::clamp(static_cast<int>(std::ceil(2 * inset / 1.5f)), 2, 8) : 1;
    auto fade = [&](float t) { return smooth ? t * t * (3 - 2 * t) : t; };
    // One edge's band: `across` 0 runs along x (the band's outer side at
    // x0 when `outerLow`), 1 along y.
    auto edge = [&](float x0, float y0, float x1, float y1, int across, bool outerLow) {
      // A short band costs more in strips than its pixels cost shaded.
      if ((x1 - x0) * (y1 - y0) < kLeastRamp) return piece(shape, x0, y0, x1, y1, {}, {});
      const float lo = across == 0 ? x0 : y0, hi = across == 0 ? x1 : y1;
      // Where the ramp is at t (0 on the outer side, 1 on the inner).
      auto at = [&](float t) { return outerLow ? lo + (hi - lo) * t : hi - (hi - lo) * t; };
      for (int i = 0; i < strips; ++i) {
        const float t0 = static_cast<float>(i) / static_cast<float>(strips);
        const float t1 = static_cast<float>(i + 1) / static_cast<float>(strips);
        const float p0 = at(t0), p1 = at(t1);
        const std::size_t before = quads_.size();
        if (across == 0)
          piece(flat, std::min(p0, p1), y0, std::max(p0, p1), y1, {}, {});
        else
          piece(flat, x0, std::min(p0, p1), x1, std::max(p0, p1), {}, {});
        if (quads_.size() == before) continue;
        Quad& q = quads_.back();
        q.program = UiShader::kFlat;  // blended, whatever its colour's alpha
        for (Vertex& v : q.corners) {
          const float c = across == 0 ? v.x : v.y;
          v.a *= fade(std::abs(c - p0) < std::abs(c - p1) ? t0 : t1);
        }
      }
    };
    edge(x[2], y[0], x[3], y[1], 1, true);   // bottom
    edge(x[2], y[4], x[3], y[5], 1, false);  // top
    edge(x[0], y[2], x[1], y[3], 0, true);   // left
    edge(x[4], y[2], x[5], y[3], 0, false);  // right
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
      const float sink = pressed ? 0.96f : 1.0f;
      const Rect box = place(uiScreenRect(*o));
      const Font::Fitted& fitted = this->fitted(
          *text, {text->text(), text->pixelFontSize() * sink, text->pixelMinFontSize() * sink, box.size, text->fit});
      const float px = fitted.pixelSize;
      glyphs_.clear();
      font_.layout(fitted, box, text->alignment, glyphs_);
      // Light text gets a soft shadow below it, so it reads on any background.
      const float luminance = 0.2126f * color.r + 0.7152f * color.g + 0.0722f * color.b;
      if (luminance > 0.55f) {
        const Vec2 drop(0, -std::max(1.5f, px * 0.05f));
        for (const auto& g : glyphs_)
          quad({g.min + drop, g.max - g.min}, {0, 0, 0, 0.45f * color.a}, 0, 1, 3.0f, 0.04f, g.uvMin, g.uvMax);
      }
      for (const auto& g : glyphs_) quad({g.min, g.max - g.min}, color, 0, 1, 0, 0, g.uvMin, g.uvMax);
    }
  }
}

void GlUiPass::prepare(int width, int height) {
  hidden_.clear();
  if (!events_) return;
  collect();
  cover(width, height);
  // New glyphs baked this frame go to the atlas texture before anything of
  // the frame is drawn: the texture is then in no draw of the frame, so the
  // driver need not wait for one to finish.
  if (auto [first, end] = font_.takeDirtyRows(); end > first) {
    gl_.glActiveTexture(GL_TEXTURE0);
    gl_.glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, Font::kAtlasWidth, end - first, GL_RED, GL_UNSIGNED_BYTE,
                        font_.atlas().data() + static_cast<std::size_t>(first) * Font::kAtlasWidth);
  }
}

void GlUiPass::draw(int width, int height, RenderStats& stats) {
  if (!events_) return;
  vertices_.clear();
  starts_.clear();
  for (std::size_t i = 0; i < runCount_; ++i) {
    starts_.push_back(vertices_.size() / 4);
    vertices_.insert(vertices_.end(), runs_[i].vertices.begin(), runs_[i].vertices.end());
  }
  if (vertices_.empty()) return;
  const std::size_t quads = vertices_.size() / 4;
  stats.uiQuads = static_cast<int>(quads);
  stats.uiQuadsCovered = quadsCovered_;

  gl_.glActiveTexture(GL_TEXTURE0);
  gl_.glBindTexture(GL_TEXTURE_2D, atlasTexture_);

  gl_.glBindVertexArray(vao_);
  gl_.glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  gl_.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
                   GL_STREAM_DRAW);
  if (quads > indexQuads_) {
    indexQuads_ = std::max(quads, indexQuads_ * 2);
    std::vector<std::uint32_t> indices;
    indices.reserve(indexQuads_ * 6);
    for (std::uint32_t q = 0; q < indexQuads_; ++q)
      indices.insert(indices.end(), {q * 4, q * 4 + 1, q * 4 + 2, q * 4, q * 4 + 2, q * 4 + 3});
    gl_.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    gl_.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
  }
  for (const UiShader& shader : shaders_) {
    gl_.glUseProgram(shader.program);
    gl_.glUniform2f(shader.screen, static_cast<float>(width), static_cast<float>(height));
    gl_.glUniform1i(shader.atlas, 0);
  }
  gl_.glDisable(GL_DEPTH_TEST);
  gl_.glDisable(GL_CULL_FACE);
  gl_.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  bool blending = false;
  gl_.glDisable(GL_BLEND);
  for (std::size_t i = 0; i < runCount_; ++i) {
    const std::size_t first = starts_[i], end = i + 1 < runCount_ ? starts_[i + 1] : quads;
    const int program = runs_[i].program;
    if (const bool blend = program != kFlatOpaque; blend != blending) {
      blend ? gl_.glEnable(GL_BLEND) : gl_.glDisable(GL_BLEND);
      blending = blend;
    }
    gl_.glUseProgram(shaders_[program == kFlatOpaque ? UiShader::kFlat : program].program);
    for (const Box& b : runs_[i].boxes) stats.uiPixels[program] += static_cast<int>(b.area());
    ++stats.uiDraws;
    gl_.glDrawElements(GL_TRIANGLES, static_cast<GLsizei>((end - first) * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first * 6 * sizeof(std::uint32_t))));
    ++stats.drawCalls;
  }
  gl_.glDisable(GL_BLEND);
  gl_.glBindVertexArray(0);
}

}  // namespace platform
