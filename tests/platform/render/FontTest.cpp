// Text from the TrueType font: measuring, placing, and the glyph atlas.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/render/Font.h"

namespace fonttest {

namespace {

using platform::Font;
using platform::Rect;
using platform::Text;
using platform::Vec2;

// Measures and lays out strings with a real TrueType font, and checks the results against
// tolerances rather than exact glyph metrics. Each fixture test loads its own Font, then drives it
// through measure, layout or glyph; the atlas test also reads the pixels and dirty rows these
// calls leave behind. The decoding and failed-load tests stand outside the fixture, since they
// need no loaded font.
class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // A fatal failure here makes gtest skip the test body, so no test runs against an unloaded
    // font.
    ASSERT_TRUE(font.load(platform::kDefaultFontPath, why)) << why << " (scripts/deps.sh installs fonts-dejavu-core)";
  }
  struct Extent {
    float left, right, bottom, top;
  };
  Extent extentOf(const std::string& text, float px, const Rect& r, Text::Alignment a) {
    std::vector<Font::Quad> q;
    font.layout(text, px, r, a, q);
    // The bounds start inside out so that the first quad replaces all four; text without quads
    // leaves them that way.
    Extent e{1e9f, -1e9f, 1e9f, -1e9f};
    for (const auto& g : q) {
      e.left = std::min(e.left, g.min.x);
      e.right = std::max(e.right, g.max.x);
      e.bottom = std::min(e.bottom, g.min.y);
      e.top = std::max(e.top, g.max.y);
    }
    return e;
  }
  Font font;
};

TEST_F(FontTest, WidthGrowsWithTheTextAndTheSize) {
  const float w = font.measure("Loading...", 30);
  EXPECT_GT(w, 100);
  EXPECT_LT(w, 200);
  EXPECT_NEAR(font.measure("Loading...", 60), 2 * w, 1.0);
  EXPECT_GT(font.measure("Loading... done", 30), w);
  EXPECT_EQ(font.measure("", 30), 0);
  // The widest line of several.
  EXPECT_NEAR(font.measure("ab\nLoading...\nc", 30), w, 0.01);
}

TEST_F(FontTest, LinesAreAlignedAcrossAndCentredUpAndDown) {
  // Position, then size: x runs from 100 to 700 with its middle at 400, y from 200 to 280 with its
  // middle at 240.
  const Rect r{{100, 200}, {600, 80}};
  const float px = 40;
  const float w = font.measure("OFF-ROAD", px);
  // Glyph quads carry the distance field's margin around the ink.
  const float pad = Font::kPadding * px / Font::kBakeSize;
  struct Case {
    Text::Alignment alignment;
    float left;
  };
  for (const Case& c :
       {Case{Text::Alignment::Left, 100}, {Text::Alignment::Center, 400 - w / 2}, {Text::Alignment::Right, 700 - w}}) {
    const Extent e = extentOf("OFF-ROAD", px, r, c.alignment);
    // Taking the margin off leaves the ink, which need not fill the measured width exactly; hence
    // the 4 pixels of slack.
    EXPECT_NEAR(e.left + pad, c.left, 4) << static_cast<int>(c.alignment);
    EXPECT_NEAR(e.right - pad, c.left + w, 4) << static_cast<int>(c.alignment);
    // Capitals sit around the middle of the rect.
    EXPECT_NEAR((e.top - pad + e.bottom + pad) / 2, 240, px * 0.2f);
  }
  // Two lines: one above the middle, one below.
  const Extent two = extentOf("OFF\nROAD", px, r, Text::Alignment::Center);
  // At 40 pixels the pair must span more than 64, so lines drawn over each other fail.
  EXPECT_GT(two.top - two.bottom, 1.6f * px);
  EXPECT_NEAR((two.top + two.bottom) / 2, 240, px * 0.3f);
}

TEST_F(FontTest, MissingGlyphsShowAsQuestionMarks) {
  // This pointer is read again after further lookups, so the test relies on it staying valid as
  // glyphs are added.
  const Font::Glyph* q = font.glyph(U'?');
  const Font::Glyph* missing = font.glyph(U'\U0001F697');  // not in DejaVu Sans
  ASSERT_NE(q, nullptr);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->uvMin, q->uvMin);
  EXPECT_EQ(missing->advance, q->advance);
  // Accents and the ellipsis are in the font.
  EXPECT_NE(font.glyph(U'\u00e9')->uvMin, q->uvMin);
  EXPECT_NE(font.glyph(U'\u2026')->uvMin, q->uvMin);
}

TEST_F(FontTest, GlyphsAreBakedOnceIntoTheAtlas) {
  // Drains rows already marked, so the next range comes from "Hello" alone.
  font.takeDirtyRows();
  font.measure("Hello", 20);
  const std::size_t count = font.glyphCount();
  const auto [first, end] = font.takeDirtyRows();
  EXPECT_LT(first, end);
  // The same letters at another size must add nothing: a glyph is baked once for all sizes.
  font.measure("Hello olleH", 90);
  EXPECT_EQ(font.glyphCount(), count + 1);  // only the space is new
  const auto again = font.takeDirtyRows();
  EXPECT_EQ(again.first, again.second) << "a blank needs no pixels";
  // Inside a glyph the field is above the edge value, outside below.
  const Font::Glyph* l = font.glyph(U'l');
  // Texture coordinates times the atlas size give a texel; the middle of an "l" lies on its stem.
  const int x = static_cast<int>((l->uvMin.x + l->uvMax.x) / 2 * Font::kAtlasWidth);
  const int y = static_cast<int>((l->uvMin.y + l->uvMax.y) / 2 * Font::kAtlasHeight);
  EXPECT_GT(font.atlas()[static_cast<std::size_t>(y * Font::kAtlasWidth + x)], 128);
  // Same row, one texel in from the quad's left edge, which is still in the margin.
  EXPECT_LT(font.atlas()[static_cast<std::size_t>(y * Font::kAtlasWidth +
                                                  static_cast<int>(l->uvMin.x * Font::kAtlasWidth) + 1)],
            128);
}

// The label's fit: what is drawn of a text too big for its box, and that
// what is drawn fits the box unless the label lets it spill over.
TEST_F(FontTest, TextIsFittedToItsBoxAsTheLabelAsks) {
  using Fit = Text::Fit;
  const std::string name48 = "Canyon Thunder: Extreme Mountain Rally Adventure";
  ASSERT_EQ(name48.size(), 48u);
  enum class Size { Same, Smaller, Min };
  enum class Drawn { Whole, Cut };
  struct Case {
    const char* what;
    Fit fit;
    std::string text;
    Vec2 box;
    Size size;
    Drawn drawn;
    int lines;  // lines drawn; 0: any number
  };
  const float px = 24, minPx = 14;
  const Case cases[] = {
      {"overflow spills", Fit::Overflow, name48, {200, 40}, Size::Same, Drawn::Whole, 1},
      {"a text that fits is left alone", Fit::Ellipsis, "Dune Racer", {200, 40}, Size::Same, Drawn::Whole, 1},
      {"ellipsis cuts the line", Fit::Ellipsis, name48, {200, 40}, Size::Same, Drawn::Cut, 1},
      {"ellipsis drops lines below the box", Fit::Ellipsis, "ONE\nTWO\nTHREE", {200, 40}, Size::Same, Drawn::Cut, 1},
      {"shrink a little", Fit::Shrink, "Not Enough Coins!", {190, 40}, Size::Smaller, Drawn::Whole, 1},
      {"shrink to a short box", Fit::Shrink, "LEVEL\nCOMPLETE", {300, 40}, Size::Smaller, Drawn::Whole, 2},
      {"shrink stops at the least size", Fit::Shrink, name48, {150, 40}, Size::Min, Drawn::Cut, 1},
      {"wrap at spaces", Fit::Wrap, "Snow Plough Rescue", {150, 60}, Size::Same, Drawn::Whole, 2},
      {"wrap a long name, smaller", Fit::Wrap, name48, {230, 44}, Size::Smaller, Drawn::Whole, 2},
      {"wrap breaks a word too wide", Fit::Wrap, "WWWWWWWWWWWWWWWWWWWWWWWW", {240, 120}, Size::Same, Drawn::Whole, 0},
      {"wrap ends in an ellipsis", Fit::Wrap, name48 + " " + name48, {200, 36}, Size::Min, Drawn::Cut, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Font::Fitted f = font.fit(c.text, px, c.box, c.fit, minPx);
    switch (c.size) {
      case Size::Same:
        EXPECT_EQ(f.pixelSize, px);
        break;
      case Size::Smaller:
        EXPECT_LT(f.pixelSize, px);
        EXPECT_GT(f.pixelSize, minPx);
        break;
      case Size::Min:
        EXPECT_EQ(f.pixelSize, minPx);
        break;
    }
    if (c.lines > 0) {
      EXPECT_EQ(f.lines.size(), static_cast<std::size_t>(c.lines));
    }
    EXPECT_EQ(f.cut, c.drawn == Drawn::Cut);
    // The fitted extent is measured afresh from the drawn lines.
    float widest = 0;
    for (const auto& line : f.lines) {
      std::string utf8;
      for (char32_t cp : line) {
        if (cp < 0x80)
          utf8.push_back(static_cast<char>(cp));
        else
          utf8 += "\xE2\x80\xA6";  // the only other character these lines hold
      }
      widest = std::max(widest, font.measure(utf8, f.pixelSize));
    }
    EXPECT_NEAR(f.width, widest, 0.01f);
    if (c.fit == Fit::Overflow) {
      EXPECT_GT(widest, c.box.x);
    } else {
      EXPECT_LE(widest, c.box.x + 0.01f);
      EXPECT_LE(f.height, c.box.y + 0.01f);
    }
    // Drawn whole, the lines give back the text (joined where they broke);
    // cut, the last line ends in the ellipsis and starts like the text.
    std::u32string joined;
    for (const auto& line : f.lines) joined += line;
    std::u32string letters;
    for (char32_t cp : Font::decode(c.text))
      if (cp != U' ' && cp != U'\n') letters.push_back(cp);
    std::u32string drawnLetters;
    for (char32_t cp : joined)
      if (cp != U' ') drawnLetters.push_back(cp);
    if (c.drawn == Drawn::Whole) {
      EXPECT_EQ(drawnLetters, letters);
    } else {
      ASSERT_FALSE(f.lines.back().empty());
      EXPECT_EQ(f.lines.back().back(), U'\u2026');
      EXPECT_EQ(letters.substr(0, drawnLetters.size() - 1), drawnLetters.substr(0, drawnLetters.size() - 1));
    }
  }
}

TEST_F(FontTest, FittedLinesAreLaidOutInsideTheBox) {
  // Two wrapped lines of a tile's name stay between the rect's sides and
  // within its height (less the distance field's margin on the quads).
  const Rect r{{40, 100}, {230, 44}};
  const Font::Fitted f = font.fit("Canyon Thunder: Extreme Mountain Rally Adventure", 24, r.size, Text::Fit::Wrap, 12);
  std::vector<Font::Quad> q;
  font.layout(f, r, Text::Alignment::Center, q);
  ASSERT_FALSE(q.empty());
  const float pad = Font::kPadding * f.pixelSize / Font::kBakeSize;
  for (const auto& g : q) {
    EXPECT_GE(g.min.x + pad, r.min.x - 1);
    EXPECT_LE(g.max.x - pad, r.max().x + 1);
    EXPECT_GE(g.min.y + pad, r.min.y - 1);
    EXPECT_LE(g.max.y - pad, r.max().y + 1);
  }
}

TEST(FontDecode, Utf8WithBrokenSequences) {
  struct Case {
    std::string in;
    std::u32string out;
  };
  // A broken sequence costs one U+FFFD and decoding resumes at the byte that broke it: in e2 28 a1
  // the 28 survives as "(", and the stray a1 gives a second mark.
  for (const Case& c : {Case{"abc", U"abc"},
                        {"caf\xc3\xa9", U"caf\u00e9"},
                        {"\xe2\x80\xa6", U"\u2026"},
                        {"\xf0\x9f\x9a\x97", U"\U0001F697"},
                        {"a\xc3", U"a\uFFFD"},
                        {"\x80z", U"\uFFFDz"},
                        {"\xe2\x28\xa1", U"\uFFFD(\uFFFD"}}) {
    EXPECT_EQ(Font::decode(c.in), c.out) << c.in;
  }
}

TEST(FontLoad, AFileThatIsNoFontIsRefused) {
  Font f;
  std::string why;
  EXPECT_FALSE(f.load("/nonexistent/font.ttf", why));
  EXPECT_NE(why.find("cannot read"), std::string::npos);
  // Only the refusal is checked here, not the reason, so the test also holds where this file does
  // not exist.
  EXPECT_FALSE(f.load("/etc/hostname", why));
  EXPECT_FALSE(f.loaded());
  EXPECT_EQ(f.measure("abc", 20), 0);
}

}  // namespace

}  // namespace fonttest
