/*
 * Sets its object's active state through three named handlers, and can schedule its own hiding.
 */
#include "platform/ui/ActiveSwitch.h"

#include "platform/SceneObject.h"

namespace platform {

OFFROAD_HANDLERS(
    ActiveSwitch,
    .add("Show", &ActiveSwitch::Show).add("Hide", &ActiveSwitch::Hide).add("Toggle", &ActiveSwitch::Toggle))

void ActiveSwitch::Show() {
  object().setActive(true);
}
void ActiveSwitch::Hide() {
  object().setActive(false);
}
void ActiveSwitch::Toggle() {
  object().setActive(!object().activeSelf());
}

void ActiveSwitch::onEnable() {
  if (hideAfter > 0) {
    // Drops a Hide still pending from an earlier showing, which would cut this one short.
    cancelInvoke("Hide");
    invoke("Hide", hideAfter);
  }
}

}  // namespace platform
