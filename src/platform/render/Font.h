#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"
#include "platform/ui/Ui.h"

namespace platform {

// The default UI font.
inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A TrueType font turned into signed-distance glyphs in one atlas picture,
// so one bake serves every text size crisply. Glyphs are baked on first use.
// The atlas is one byte a pixel: 128 on the glyph's outline, more inside,
// less outside (kDistanceRange pixels of the bake size from the edge to 0 or 255).
class Font {
 public:
  static constexpr int kAtlasWidth = 2048;
  static constexpr int kAtlasHeight = 1024;
  static constexpr float kBakeSize = 48;      // pixels from descent to ascent
  static constexpr int kPadding = 8;          // pixels of distance field around each glyph
  static constexpr float kDistanceRange = 8;  // bake pixels from the edge to full in/out

  struct Glyph {
    float advance = 0;        // pen movement, bake pixels
    Vec2 offset{0};           // bottom-left of the quad from the pen on the baseline, bake pixels, y up
    Vec2 size{0};             // quad size, bake pixels (0 for blanks)
    Vec2 uvMin{0}, uvMax{0};  // atlas coordinates, v down the atlas rows
  };

  // One glyph placed on the screen.
  struct Quad {
    Vec2 min{0}, max{0};  // screen pixels, y up
    Vec2 uvMin{0}, uvMax{0};
  };

  Font();
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // False with `why` when the file cannot be read or is not a font.
  bool load(const std::filesystem::path& path, std::string& why);
  bool loaded() const;

  // The glyph of a code point; one the font lacks gives '?'. Null when the
  // atlas is full.
  const Glyph* glyph(char32_t codePoint);
  float kerning(char32_t left, char32_t right) const;  // bake pixels
  float ascent() const { return ascent_; }             // bake pixels above the baseline
  float descent() const { return descent_; }           // bake pixels below it (negative)
  float lineHeight() const { return ascent_ - descent_ + lineGap_; }

  // The lines a text is drawn in once fitted to a box, at their pixel size.
  struct Fitted {
    std::vector<std::u32string> lines;
    float pixelSize = 0;
    bool cut = false;  // a line ends in an ellipsis, or lines were left out
    float width = 0;   // the widest line, pixels
    float height = 0;  // the block, from the first line's ascent to the last one's descent, pixels
  };

  // Width in pixels of the widest line of the text at this pixel size.
  float measure(std::string_view utf8, float pixelSize);
  // Fits the text to a box of `box` pixels as `fit` asks (Text::Fit), never
  // below `minPixelSize` when it shrinks.
  Fitted fit(std::string_view utf8, float pixelSize, Vec2 box, Text::Fit fit, float minPixelSize);
  // Lays the text out in `rect` (lines split at '\n', the block centred
  // vertically, each line aligned across) and appends its glyph quads.
  void layout(std::string_view utf8, float pixelSize, const Rect& rect, Text::Alignment alignment,
              std::vector<Quad>& out);
  // Lays fitted lines out in `rect` the same way.
  void layout(const Fitted& fitted, const Rect& rect, Text::Alignment alignment, std::vector<Quad>& out);

  // The atlas picture and the rows changed since the last takeDirtyRows.
  const std::vector<std::uint8_t>& atlas() const { return atlas_; }
  // [first, end) rows changed since the last call; first == end when none.
  std::pair<int, int> takeDirtyRows();
  std::size_t glyphCount() const { return glyphs_.size(); }

  // UTF-8 to code points; a malformed sequence gives U+FFFD.
  static std::u32string decode(std::string_view utf8);

 private:
  struct Impl;
  const Glyph* bake(char32_t codePoint);
  // One line's width in pixels at `scale` pixels per bake pixel.
  float lineWidth(std::u32string_view line, float scale);
  // The height of a block of `lines` lines at `scale`.
  float blockHeight(std::size_t lines, float scale) const;
  // The longest start of `line` that, ending in an ellipsis, is at most `width` wide.
  std::u32string withEllipsis(std::u32string_view line, float width, float scale);
  // A paragraph broken into lines at most `width` wide.
  void wrap(std::u32string_view paragraph, float width, float scale, std::vector<std::u32string>& out);

  std::unique_ptr<Impl> impl_;
  std::map<char32_t, Glyph> glyphs_;
  std::vector<std::uint8_t> atlas_;
  float scale_ = 1;  // font units to bake pixels
  float ascent_ = 0, descent_ = 0, lineGap_ = 0;
  // Shelf packing: the current row's top, its height and the x it has reached.
  int shelfY_ = 0, shelfHeight_ = 0, shelfX_ = 0;
  int dirtyFirst_ = 0, dirtyEnd_ = 0;
  bool full_ = false;
};

}  // namespace platform
