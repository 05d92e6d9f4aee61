#pragma once

#include <string>
#include <string_view>

#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace platform {
class Image;
class Text;
}  // namespace platform

// The generated icon of a game's tile: the initials of the name its label
// shows, on a colour derived from that name, so one name always gets the
// same icon and neighbouring names differ. The labels of the promotion page
// are filled after the page is built (a download), so the icon follows the
// label: it is made again whenever the label's text changes.
class NameTile : public platform::Behaviour {
  OFFROAD_CLASS(NameTile)

 public:
  platform::Text* name = nullptr;      // the tile's name label
  platform::Text* initials = nullptr;  // drawn on the icon
  platform::Image* icon = nullptr;

  // The first letter (or digit) of each of the first two words, capitals;
  // empty for a name without a letter or digit.
  static std::string initialsOf(std::string_view name);
  // A colour of the name's own hue, dark enough for light initials on it;
  // a neutral slate for an empty name.
  static glm::vec4 colourOf(std::string_view name);

  // Makes the icon from the label's text (unwired parts are skipped).
  void refresh();

  void onEnable() override { refresh(); }
  void onUpdate() override;

 private:
  std::string shown_;
  bool made_ = false;
};
