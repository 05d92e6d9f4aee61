#pragma once

#include <functional>

#include "platform/Behaviour.h"

namespace platform {

class Scene;

// The rating dialog the desktop review service shows: a shade that takes
// every tap, a card with a question, five stars and a "Not now" button. Any
// of the buttons closes it (handler "Close"); the rating itself goes nowhere.
class ReviewDialog : public Behaviour {
  OFFROAD_BEHAVIOUR(ReviewDialog)

 public:
  static constexpr int kSortOrder = 10001;  // over every game canvas and a test ad
  static constexpr int kStars = 5;

  // Builds the dialog as a root of `scene` (the engine's survivors, so that
  // it stays over a scene load); the returned behaviour is on the root.
  static ReviewDialog& build(Scene& scene);

  std::function<void()> onClose;
  void Close();
};

}  // namespace platform
