/*
 * Loads a TrueType font, bakes its characters on demand as signed distance fields into one atlas,
 * and turns UTF-8 text into textured quads. load() must succeed first; after that, fit() decodes,
 * breaks, shrinks or cuts the text, and layout() places the fitted lines in a rectangle. Both
 * reach characters through glyph(), so even measuring text can add to the atlas and widen the
 * range of dirty rows that takeDirtyRows() hands out. Metrics are kept in pixels at kBakeSize, and
 * a factor s = pixelSize / kBakeSize brings them to the wanted size.
 */
#include "platform/render/Font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace platform {

// stbtt_fontinfo keeps a pointer into the font's bytes, so the two live together and `data` must
// not change once `info` is set up.
struct Font::Impl {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
};

Font::Font() = default;
Font::~Font() = default;

bool Font::loaded() const {
  return impl_ != nullptr;
}

// The old font is dropped before the new one is read, so a failed load leaves the object unloaded,
// with the reason in `why`. Glyph pointers handed out earlier are invalid after this call.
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
  // An empty file gets -1 here because stb would read the header bytes without checking the size.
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
  // The atlas was just zeroed, so every row counts as changed and the last font's pixels get
  // replaced wherever the atlas was copied to.
  dirtyFirst_ = 0;
  dirtyEnd_ = kAtlasHeight;
  full_ = false;
  return true;
}

// Looks the character up and bakes it on first use. Null means that no font is loaded or that the
// atlas has no room for a new glyph, so callers have to skip it.
const Font::Glyph* Font::glyph(char32_t cp) {
  if (!impl_) return nullptr;
  if (auto it = glyphs_.find(cp); it != glyphs_.end()) return &it->second;
  // Glyph index 0 is the font's "missing" glyph. '?' itself is exempt, or a font without it would
  // recurse here for ever.
  if (cp != U'?' && stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(cp)) == 0) {
    // Not in the font: show it as '?', remembered under its own code point.
    const Glyph* q = glyph(U'?');
    if (!q) return nullptr;
    return &(glyphs_[cp] = *q);
  }
  return bake(cp);
}

// Once one glyph finds no room, full_ turns away every later bake until the next load(); glyphs
// already in the map keep working.
const Font::Glyph* Font::bake(char32_t cp) {
  if (full_) return nullptr;
  Glyph g;
  int advance = 0, bearing = 0;
  stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(cp), &advance, &bearing);
  g.advance = static_cast<float>(advance) * scale_;
  int w = 0, h = 0, xoff = 0, yoff = 0;
  // An edge has the value 128, and the value changes by 128 over kDistanceRange pixels, so it
  // reaches 0 at that distance outside the outline.
  unsigned char* sdf = stbtt_GetCodepointSDF(&impl_->info, scale_, static_cast<int>(cp), kPadding, 128,
                                             128.0f / kDistanceRange, &w, &h, &xoff, &yoff);
  // A character with no outline, such as a space, has no bitmap: it takes no atlas room and is
  // stored for its advance.
  if (sdf && w > 0 && h > 0) {
    // Shelf packing with a pixel of space between glyphs.
    if (shelfX_ + w + 1 > kAtlasWidth) {
      shelfY_ += shelfHeight_ + 1;
      shelfX_ = 0;
      shelfHeight_ = 0;
    }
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
    // The bitmap's first row is its top, so uvMin is the top-left corner of the picture while
    // `offset` is the bottom-left: v runs against y.
    g.uvMin = {static_cast<float>(shelfX_) / kAtlasWidth, static_cast<float>(shelfY_) / kAtlasHeight};
    g.uvMax = {static_cast<float>(shelfX_ + w) / kAtlasWidth, static_cast<float>(shelfY_ + h) / kAtlasHeight};
    // Equal ends mean an empty range. It has to start afresh, since a minimum with the 0 left by
    // takeDirtyRows() would stretch it up to row 0.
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

// In pixels at kBakeSize, like the advances; callers scale it by s.
float Font::kerning(char32_t left, char32_t right) const {
  if (!impl_) return 0;
  return static_cast<float>(
             stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(left), static_cast<int>(right))) *
         scale_;
}

// Returns the changed rows as [first, end) and forgets them, so the caller must use them now;
// equal ends mean nothing changed.
std::pair<int, int> Font::takeDirtyRows() {
  const std::pair<int, int> rows{dirtyFirst_, dirtyEnd_};
  dirtyFirst_ = dirtyEnd_ = 0;
  return rows;
}

// Each malformed byte becomes one U+FFFD and decoding resumes at the very next byte, so a broken
// sequence swallows no good text: E2 82 41 gives U+FFFD, U+FFFD, 'A'.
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
    bool ok = i + extra < s.size();
    for (std::size_t k = 1; ok && k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      ok = (cc & 0xC0) == 0x80;
      // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      cp = (cp << 6) | (cc & 0x3Fu);
    }
    if (!ok) {
      out.push_back(0xFFFD);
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
      // No kerning across a line break.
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

namespace {

constexpr char32_t kEllipsis = U'\u2026';
// Sums of glyph advances may differ from the box by rounding alone.
constexpr float kSlack = 0.01f;

std::vector<std::u32string> splitLines(const std::u32string& text) {
  std::vector<std::u32string> lines(1);
  for (char32_t cp : text) {
    if (cp == U'\n')
      lines.emplace_back();
    else
      lines.back().push_back(cp);
  }
  return lines;
}

void trimEnd(std::u32string& s) {
  while (!s.empty() && s.back() == U' ') s.pop_back();
}

}  // namespace

float Font::lineWidth(std::u32string_view line, float s) {
  float width = 0;
  char32_t prev = 0;
  for (char32_t cp : line) {
    const Glyph* g = glyph(cp);
    if (!g) continue;
    if (prev) width += kerning(prev, cp) * s;
    width += g->advance * s;
    prev = cp;
  }
  return width;
}

// The last line counts only from ascent to descent, without the gap: three lines take two line
// steps plus one such height. descent_ is negative below the baseline, hence the subtraction.
float Font::blockHeight(std::size_t lines, float s) const {
  if (lines == 0) return 0;
  return lineHeight() * s * static_cast<float>(lines - 1) + (ascent_ - descent_) * s;
}

// Tries the whole line first, then one character less each time, down to the ellipsis alone.
// Trailing spaces go before the ellipsis is added. The result is empty if not even the ellipsis
// fits.
std::u32string Font::withEllipsis(std::u32string_view line, float width, float s) {
  for (std::size_t keep = line.size() + 1; keep-- > 0;) {
    std::u32string candidate(line.substr(0, keep));
    trimEnd(candidate);
    candidate.push_back(kEllipsis);
    if (lineWidth(candidate, s) <= width + kSlack) return candidate;
  }
  return {};
}

// Appends to `out` and always adds at least one line, so an empty paragraph stays as a blank line.
// Runs of spaces collapse into one.
void Font::wrap(std::u32string_view paragraph, float width, float s, std::vector<std::u32string>& out) {
  std::u32string line;
  std::size_t at = 0;
  while (at <= paragraph.size()) {
    std::size_t end = paragraph.find(U' ', at);
    if (end == std::u32string_view::npos) end = paragraph.size();
    std::u32string_view word = paragraph.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    std::u32string joined = line.empty() ? std::u32string(word) : line + U' ' + std::u32string(word);
    if (lineWidth(joined, s) <= width + kSlack) {
      line = std::move(joined);
      continue;
    }
    if (!line.empty()) out.push_back(std::move(line));
    line.clear();
    // A word wider than the box breaks where it must.
    for (char32_t cp : word) {
      std::u32string longer = line + cp;
      // The first character is taken whatever its width, so a box narrower than one character
      // still gets one per line.
      if (!line.empty() && lineWidth(longer, s) > width + kSlack) {
        out.push_back(std::move(line));
        line = std::u32string(1, cp);
      } else {
        line = std::move(longer);
      }
    }
  }
  out.push_back(std::move(line));
}

Font::Fitted Font::fit(std::string_view utf8, float pixelSize, Vec2 box, Text::Fit mode, float minPixelSize) {
  Fitted f;
  f.pixelSize = pixelSize;
  const std::u32string text = decode(utf8);
  const std::vector<std::u32string> paragraphs = splitLines(text);
  if (!impl_ || !(pixelSize > 0)) {
    f.lines = paragraphs;
    return f;
  }
  // Never above the starting size: a minimum of 20 with a size of 12 gives 12.
  const float minPx = std::min(std::max(minPixelSize, 1.0f), pixelSize);
  auto measureAll = [&] {
    const float s = f.pixelSize / kBakeSize;
    f.width = 0;
    for (const auto& line : f.lines) f.width = std::max(f.width, lineWidth(line, s));
    f.height = blockHeight(f.lines.size(), s);
  };
  auto fits = [&] { return f.width <= box.x + kSlack && f.height <= box.y + kSlack; };
  // At the current size: as many lines as the box holds (at least one), the
  // last one kept ending in an ellipsis when lines are left out, and every
  // line too wide cut with one.
  auto cutToBox = [&] {
    const float s = f.pixelSize / kBakeSize;
    std::size_t room = 1;
    while (room < f.lines.size() && blockHeight(room + 1, s) <= box.y + kSlack) ++room;
    if (room < f.lines.size()) {
      f.lines.resize(room);
      f.lines.back() = withEllipsis(f.lines.back(), box.x, s);
      f.cut = true;
    }
    for (auto& line : f.lines)
      if (lineWidth(line, s) > box.x + kSlack) {
        line = withEllipsis(line, box.x, s);
        f.cut = true;
      }
    measureAll();
  };

  f.lines = paragraphs;
  measureAll();
  if (mode == Text::Fit::Overflow || fits()) return f;
  switch (mode) {
    case Text::Fit::Overflow:
      break;
    case Text::Fit::Ellipsis:
      cutToBox();
      break;
    case Text::Fit::Shrink: {
      // Width and height both grow in proportion to the size.
      const float ratio =
          std::min(f.width > 0 ? box.x / f.width : 1.0f, f.height > 0 ? box.y / f.height : 1.0f) * 0.999f;
      // With a box of 100 and a width of 200, the ratio is 0.4995 if the height allows it, so 24
      // becomes 11.988. A minimum of 14 would win instead, and the text is then cut. The factor
      // 0.999 keeps rounding from spoiling the fit.
      f.pixelSize = std::max(minPx, pixelSize * std::clamp(ratio, 0.0f, 1.0f));
      measureAll();
      if (!fits()) cutToBox();
      break;
    }
    case Text::Fit::Wrap: {
      // The largest size, in steps of about 4 %, at which the wrapped block fits.
      for (float px = pixelSize;; px = std::max(minPx, px * 0.96f)) {
        f.pixelSize = px;
        f.lines.clear();
        for (const auto& p : paragraphs) wrap(p, box.x, px / kBakeSize, f.lines);
        measureAll();
        // The size goes 20, 19.2, 18.43 and so on, and is clamped to exactly minPx, which ends the
        // loop.
        if (fits() || px <= minPx) break;
      }
      if (!fits()) cutToBox();
      break;
    }
  }
  return f;
}

void Font::layout(std::string_view utf8, float pixelSize, const Rect& rect, Text::Alignment alignment,
                  std::vector<Quad>& out) {
  layout(fit(utf8, pixelSize, rect.size, Text::Fit::Overflow, pixelSize), rect, alignment, out);
}

void Font::layout(const Fitted& fitted, const Rect& rect, Text::Alignment alignment, std::vector<Quad>& out) {
  const float pixelSize = fitted.pixelSize;
  if (!impl_ || !(pixelSize > 0) || fitted.lines.empty()) return;
  const float s = pixelSize / kBakeSize;
  const std::vector<std::u32string>& lines = fitted.lines;
  const float lineStep = lineHeight() * s;
  // The block's middle on the rect's middle; each line's middle is halfway
  // between its ascent and descent.
  const float blockHeight = lineStep * static_cast<float>(lines.size() - 1) + (ascent_ - descent_) * s;
  const float top = rect.center().y + blockHeight * 0.5f;
  // Rounding the baseline here and the step below keeps every line on a whole coordinate.
  float baseline = std::round(top - ascent_ * s);
  for (const auto& line : lines) {
    // The width is needed before the pen can be placed for centred or right-aligned text, so each
    // line is walked twice.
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
      // Glyphs without a picture only move the pen.
      if (g->size.x > 0) {
        const Vec2 min{pen + g->offset.x * s, baseline + g->offset.y * s};
        out.push_back({min, min + g->size * s, g->uvMin, g->uvMax});
      }
      pen += g->advance * s;
      prev = cp;
    }
    baseline -= std::round(lineStep);
  }
}

}  // namespace platform
