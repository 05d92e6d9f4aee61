#include "level/CloseObts.h"

#include "platform/SceneObject.h"

OFFROAD_HANDLERS(CloseObts, .add("func", &CloseObts::func))

// onStart runs once, so showing the object again after it hid starts no new timer.
void CloseObts::onStart() {
  invoke("func", time);
}

void CloseObts::func() {
  object().setActive(false);
}
