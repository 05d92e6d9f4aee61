#include "camera/JSCameraSwitcher.h"

#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "vehicle/JSInputController.h"

OFFROAD_HANDLERS(JSCameraSwitcher, .add("SwitchCamera", &JSCameraSwitcher::SwitchCamera))

namespace {

platform::AudioListener* listenerOf(platform::Camera* camera) {
  return camera ? camera->object().get<platform::AudioListener>() : nullptr;
}

}  // namespace

void JSCameraSwitcher::onStart() {
  if (!inputController || inputController->cameras.empty()) {
    log().error("JSCameraSwitcher: no cameras to switch");
    return;
  }
  // Only the first camera is switched on; the listeners stay as the scene set them.
  currentCamera = inputController->cameras[0];
  if (currentCamera) currentCamera->setEnabled(true);
  currentAudioListener = listenerOf(currentCamera);
  currentIndex = 0;
}

void JSCameraSwitcher::SwitchCamera() {
  if (!inputController || inputController->cameras.empty()) return;
  if (currentCamera) currentCamera->setEnabled(false);
  if (currentAudioListener) currentAudioListener->setEnabled(false);

  // The list is read afresh, so a list changed in the scene counts from now.
  const auto& cameras = inputController->cameras;
  ++currentIndex;
  if (currentIndex >= static_cast<int>(cameras.size())) currentIndex = 0;

  platform::Camera* next = cameras[currentIndex];
  platform::AudioListener* listener = listenerOf(next);
  if (next) next->setEnabled(true);
  if (listener) listener->setEnabled(true);
  currentCamera = next;
  currentAudioListener = listener;
}
