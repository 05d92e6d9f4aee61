/*
 * Reads single pixels of an RGBA picture and encodes it as PNG in memory, which writePng then
 * saves to disk.
 */
#include "platform/render/Picture.h"

#include <stb_image_write.h>

#include <fstream>

namespace platform {

glm::u8vec4 Picture::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return glm::u8vec4(0);
  // Widened before multiplying so large pictures cannot overflow int. At width 10, pixel (3, 2)
  // starts at byte (2 * 10 + 3) * 4 = 92.
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

std::vector<std::uint8_t> encodePng(const Picture& picture) {
  std::vector<std::uint8_t> out;
  // The encoder reads height rows of width * 4 bytes through a raw pointer, so the buffer must
  // match exactly.
  if (picture.empty() ||
      picture.rgba.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4)
    return out;
  auto append = [](void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes->insert(bytes->end(), p, p + size);
  };
  // Drops partial output, so an empty result is the one failure sign writePng tests.
  if (!stbi_write_png_to_func(append, &out, picture.width, picture.height, 4, picture.rgba.data(), picture.width * 4))
    out.clear();
  return out;
}

bool writePng(const Picture& picture, const std::filesystem::path& path, std::string& why) {
  // Encoded before the file is opened, since opening truncates it: a failed encode leaves an
  // existing file untouched.
  const std::vector<std::uint8_t> png = encodePng(picture);
  if (png.empty()) {
    why = "there is no picture to write";
    return false;
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) {
    why = "cannot write " + path.string();
    return false;
  }
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  if (!file) {
    why = "cannot write " + path.string();
    return false;
  }
  return true;
}

}  // namespace platform
