#include "promo/NameTile.h"

#include <cmath>
#include <cstdint>

#include "platform/ui/Ui.h"

namespace {

bool isWordByte(unsigned char c) {
  // Bytes of multi-byte UTF-8 sequences count as letters: a name in another
  // script gets its own initials too.
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}

// The length of the UTF-8 sequence that starts with `c` (1 for a stray byte).
std::size_t sequenceLength(unsigned char c) {
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

std::string NameTile::initialsOf(std::string_view name) {
  std::string out;
  int words = 0;
  std::size_t i = 0;
  while (i < name.size() && words < 2) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (!isWordByte(c) || (c >= 0x80 && (c & 0xC0) == 0x80)) {
      ++i;
      continue;
    }
    const std::size_t len = std::min(sequenceLength(c), name.size() - i);
    if (len == 1)
      out.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    else
      out.append(name.substr(i, len));
    ++words;
    i += len;
    while (i < name.size() && isWordByte(static_cast<unsigned char>(name[i]))) ++i;
  }
  return out;
}

glm::vec4 NameTile::colourOf(std::string_view name) {
  if (name.empty()) return {0.30f, 0.34f, 0.40f, 1};
  // FNV-1a over the bytes: the same name gives the same colour on every run
  // and every machine.
  std::uint32_t h = 2166136261u;
  for (char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  const float hue = static_cast<float>(h % 360u) / 60.0f;  // sextants 0 ... 6
  const float saturation = 0.55f + static_cast<float>((h >> 9) % 20u) / 100.0f;
  const float value = 0.62f + static_cast<float>((h >> 17) % 12u) / 100.0f;
  const float chroma = value * saturation;
  const float x = chroma * (1 - std::fabs(std::fmod(hue, 2.0f) - 1));
  const float m = value - chroma;
  glm::vec3 rgb{0};
  switch (static_cast<int>(hue) % 6) {
    case 0:
      rgb = {chroma, x, 0};
      break;
    case 1:
      rgb = {x, chroma, 0};
      break;
    case 2:
      rgb = {0, chroma, x};
      break;
    case 3:
      rgb = {0, x, chroma};
      break;
    case 4:
      rgb = {x, 0, chroma};
      break;
    default:
      rgb = {chroma, 0, x};
      break;
  }
  return {rgb + m, 1};
}

void NameTile::refresh() {
  if (!name) return;
  shown_ = name->text();
  made_ = true;
  if (initials) initials->setText(initialsOf(shown_));
  if (icon) icon->color = colourOf(shown_);
}

void NameTile::onUpdate() {
  if (name && (!made_ || name->text() != shown_)) refresh();
}
