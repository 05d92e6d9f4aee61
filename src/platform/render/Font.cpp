/*
 * Turns a TrueType font into distance-field glyphs packed in one atlas, and turns UTF-8 text into
 * positioned quads that sample it. Loading must succeed first; until then measuring gives zero and
 * layout adds nothing. Glyphs are baked at one fixed size when first asked for, so measuring or
 * laying out text can itself change the atlas. Changed rows gather in a dirty range until the
 * renderer's side takes them. Metrics are stored at the bake size and multiplied by the requested
 * size over the bake size.
 */
#include "platform/render/Font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace platform {

struct Font::Impl {
  // stbtt_fontinfo keeps a pointer into these bytes, so both must live and die together.
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
};

Font::Font() = default;
Font::~Font() = default;

bool Font::loaded() const {
  return impl_ != nullptr;
}

// The old font is dropped before the file is opened, so a failed load leaves the font unloaded,
// with `why` set. The new one is built in a local and moved in only after stb accepts it.
bool Font::load(const std::filesystem::path& path, std::string& why) {
  impl_.reset();
  glyphs_.clear();
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    why = "cannot read the font " + path.string();
    return false;
  }
  auto impl = std::make_unique<Impl>();
  impl->data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  // An empty file skips stb, which would read header bytes that aren't there.
  const int offset = impl->data.empty() ? -1 : stbtt_GetFontOffsetForIndex(impl->data.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&impl->info, impl->data.data(), offset)) {
    why = path.string() + " is not a TrueType font";
    return false;
  }
  impl_ = std::move(impl);
  scale_ = stbtt_ScaleForPixelHeight(&impl_->info, kBakeSize);
  int a = 0, d = 0, g = 0;
  stbtt_GetFontVMetrics(&impl_->info, &a, &d, &g);
  ascent_ = static_cast<float>(a) * scale_;
  descent_ = static_cast<float>(d) * scale_;
  lineGap_ = static_cast<float>(g) * scale_;
  atlas_.assign(static_cast<std::size_t>(kAtlasWidth) * kAtlasHeight, 0);
  shelfY_ = shelfHeight_ = shelfX_ = 0;
  // The whole cleared atlas counts as changed, so rows from a previous font get replaced too.
  dirtyFirst_ = 0;
  dirtyEnd_ = kAtlasHeight;
  full_ = false;
  return true;
}

const Font::Glyph* Font::glyph(char32_t cp) {
  if (!impl_) return nullptr;
  if (auto it = glyphs_.find(cp); it != glyphs_.end()) return &it->second;
  // Exempting '?' stops the fallback from calling itself forever in a font without one; '?' is
  // then baked as the font's missing-glyph shape.
  if (cp != U'?' && stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(cp)) == 0) {
    // Not in the font: show it as '?', remembered under its own code point.
    const Glyph* q = glyph(U'?');
    if (!q) return nullptr;
    return &(glyphs_[cp] = *q);
  }
  return bake(cp);
}

const Font::Glyph* Font::bake(char32_t cp) {
  // Once a glyph fails to fit, no new one is baked until the next load, while cached glyphs still
  // resolve.
  if (full_) return nullptr;
  Glyph g;
  int advance = 0, bearing = 0;
  stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(cp), &advance, &bearing);
  g.advance = static_cast<float>(advance) * scale_;
  int w = 0, h = 0, xoff = 0, yoff = 0;
  // The outline sits at value 128 and falls to 0 at kDistanceRange pixels outside it.
  unsigned char* sdf = stbtt_GetCodepointSDF(&impl_->info, scale_, static_cast<int>(cp), kPadding, 128,
                                             128.0f / kDistanceRange, &w, &h, &xoff, &yoff);
  if (sdf && w > 0 && h > 0) {
    // Shelf packing with a pixel of space between glyphs.
    if (shelfX_ + w + 1 > kAtlasWidth) {
      shelfY_ += shelfHeight_ + 1;
      shelfX_ = 0;
      shelfHeight_ = 0;
    }
    // A fresh shelf has already been tried here, so the glyph is too wide for the atlas or no rows
    // are left.
    if (w + 1 > kAtlasWidth || shelfY_ + h > kAtlasHeight) {
      stbtt_FreeSDF(sdf, nullptr);
      full_ = true;
      return nullptr;
    }
    for (int y = 0; y < h; ++y)
      std::copy_n(sdf + static_cast<std::size_t>(y) * static_cast<std::size_t>(w), w,
                  atlas_.begin() + static_cast<std::ptrdiff_t>((shelfY_ + y) * kAtlasWidth + shelfX_));
    g.size = {static_cast<float>(w), static_cast<float>(h)};
    // stb gives the top-left corner below the pen with y down; ours is the bottom-left with y up.
    g.offset = {static_cast<float>(xoff), -static_cast<float>(yoff + h)};
    g.uvMin = {static_cast<float>(shelfX_) / kAtlasWidth, static_cast<float>(shelfY_) / kAtlasHeight};
    g.uvMax = {static_cast<float>(shelfX_ + w) / kAtlasWidth, static_cast<float>(shelfY_ + h) / kAtlasHeight};
    // Equal ends mean an empty range; merging with its zeros would stretch the upload up to row 0.
    if (dirtyFirst_ == dirtyEnd_) {
      dirtyFirst_ = shelfY_;
      dirtyEnd_ = shelfY_ + h;
    } else {
      dirtyFirst_ = std::min(dirtyFirst_, shelfY_);
      dirtyEnd_ = std::max(dirtyEnd_, shelfY_ + h);
    }
    shelfX_ += w + 1;
    shelfHeight_ = std::max(shelfHeight_, h);
  }
  if (sdf) stbtt_FreeSDF(sdf, nullptr);
  return &(glyphs_[cp] = g);
}

float Font::kerning(char32_t left, char32_t right) const {
  if (!impl_) return 0;
  return static_cast<float>(
             stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(left), static_cast<int>(right))) *
         scale_;
}

// Hands over the half-open row range and empties it, so the caller must upload what it takes: a
// second call returns {0, 0} unless something was baked between.
std::pair<int, int> Font::takeDirtyRows() {
  const std::pair<int, int> rows{dirtyFirst_, dirtyEnd_};
  dirtyFirst_ = dirtyEnd_ = 0;
  return rows;
}

std::u32string Font::decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra = 0;
    char32_t cp = c;
    if (c >= 0x80) {
      if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1Fu;
      } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0Fu;
      } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07u;
      } else {
        out.push_back(0xFFFD);
        ++i;
        continue;
      }
    }
    // A sequence cut off by the end of the string fails here, before any byte past the end is
    // read.
    bool ok = i + extra < s.size();
    for (std::size_t k = 1; ok && k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      ok = (cc & 0xC0) == 0x80;
      // For C3 A9, 0x03 shifted by 6 plus 0x29 gives 0xE9.
      cp = (cp << 6) | (cc & 0x3Fu);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      // Only the lead byte is skipped, so a valid character after a broken sequence survives: E2
      // 82 41 gives two replacement marks, then 'A'.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

float Font::measure(std::string_view utf8, float pixelSize) {
  if (!impl_) return 0;
  const float s = pixelSize / kBakeSize;
  float widest = 0, width = 0;
  char32_t prev = 0;
  for (char32_t cp : decode(utf8)) {
    if (cp == U'\n') {
      widest = std::max(widest, width);
      width = 0;
      // Clearing `prev` keeps kerning from reaching across the line break.
      prev = 0;
      continue;
    }
    const Glyph* g = glyph(cp);
    if (!g) continue;
    if (prev) width += kerning(prev, cp) * s;
    width += g->advance * s;
    prev = cp;
  }
  return std::max(widest, width);
}

void Font::layout(std::string_view utf8, float pixelSize, const Rect& rect, Text::Alignment alignment,
                  std::vector<Quad>& out) {
  // Written as a negation so that a NaN size is rejected too.
  if (!impl_ || !(pixelSize > 0)) return;
  const float s = pixelSize / kBakeSize;
  std::vector<std::u32string> lines(1);
  for (char32_t cp : decode(utf8)) {
    if (cp == U'\n')
      lines.emplace_back();
    else
      lines.back().push_back(cp);
  }
  const float lineStep = lineHeight() * s;
  // The block's middle on the rect's middle; each line's middle is halfway
  // between its ascent and descent.
  const float blockHeight = lineStep * static_cast<float>(lines.size() - 1) + (ascent_ - descent_) * s;
  // The descent is negative, so subtracting it adds. Three lines with step 20, ascent 12 and
  // descent -4 are 56 high; around a centre of 100 the top is 128 and the baselines are 116, 96
  // and 76.
  const float top = rect.center().y + blockHeight * 0.5f;
  float baseline = std::round(top - ascent_ * s);
  for (const auto& line : lines) {
    float width = 0;
    char32_t prev = 0;
    for (char32_t cp : line) {
      if (const Glyph* g = glyph(cp)) width += g->advance * s + (prev ? kerning(prev, cp) * s : 0);
      prev = cp;
    }
    float pen = rect.min.x;
    if (alignment == Text::Alignment::Center) pen = rect.center().x - width * 0.5f;
    if (alignment == Text::Alignment::Right) pen = rect.max().x - width;
    pen = std::round(pen);
    prev = 0;
    for (char32_t cp : line) {
      const Glyph* g = glyph(cp);
      if (!g) continue;
      if (prev) pen += kerning(prev, cp) * s;
      // A zero-width glyph emits no quad but still moves the pen.
      if (g->size.x > 0) {
        const Vec2 min{pen + g->offset.x * s, baseline + g->offset.y * s};
        out.push_back({min, min + g->size * s, g->uvMin, g->uvMax});
      }
      pen += g->advance * s;
      prev = cp;
    }
    // Rounding the step keeps each baseline on a whole unit, as the first one is.
    baseline -= std::round(lineStep);
  }
}

}  // namespace platform
