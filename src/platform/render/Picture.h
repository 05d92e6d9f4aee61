#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace platform {

// An RGBA picture, 8 bits a channel, rows from the top down (as PNG stores them).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  bool empty() const { return width <= 0 || height <= 0 || rgba.empty(); }
  // x from the left, y from the top.
  glm::u8vec4 pixel(int x, int y) const;
  // A screen point (pixels, origin bottom-left, as UI rects use).
  glm::u8vec4 atScreen(int x, int yFromBottom) const { return pixel(x, height - 1 - yFromBottom); }
};

// PNG bytes of the picture (empty when the picture is).
std::vector<std::uint8_t> encodePng(const Picture& picture);
// Writes the picture as a PNG file, replacing it; false with `why` when it cannot.
bool writePng(const Picture& picture, const std::filesystem::path& path, std::string& why);

}  // namespace platform
