#pragma once

#include <functional>
#include <string>

#include "platform/Behaviour.h"
#include "platform/adsdk/AdSdk.h"

namespace platform {
class Button;
class Scene;
class SceneObject;
class Text;
}  // namespace platform

namespace platform::adsdk {

// The full-screen test ad the simulator puts over the game while an ad is
// on screen: a shade that takes every tap, a card with the title, the format
// and the ad unit id, a countdown line and a close button.
class TestAdOverlay : public Behaviour {
  OFFROAD_BEHAVIOUR(TestAdOverlay)

 public:
  static constexpr int kSortOrder = 10000;  // over every game canvas

  // Builds the overlay as a root of `scene` (the engine's survivors, so that
  // it stays over a scene load); the returned behaviour is on the root.
  static TestAdOverlay& build(Scene& scene, AdFormat format, const std::string& adUnitId);

  // Called by the close button (handler "Close").
  std::function<void()> onClose;
  Text* countdown = nullptr;
  Button* closeButton = nullptr;

  void setCountdown(std::string text);
  void setClosable(bool closable);
  void Close();
};

}  // namespace platform::adsdk
