/*
 * Gives game classes short calls for enabling, handlers, delayed calls and routines, nearly all
 * passed on to the engine with this behaviour as their owner. What is kept here is the enabled
 * flag; the engine does the activating and scheduling. Handlers are found by name in the class's
 * own table, and delayed calls come back through callHandler() when due.
 */
#include "platform/Behaviour.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"

namespace platform {

Engine& Component::engine() const {
  return object_->engine();
}

Behaviour::~Behaviour() {
  // The engine tears every behaviour down before freeing it; should one go
  // while still live, no list may keep pointing at it.
  if (live_) engine().forget(*this);
}

void Behaviour::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Before the scene starts, or during teardown, only the flag changes and no hook is triggered
  // from here.
  if (!object().scene().started() || destroying_) return;
  if (on) {
    // On an inactive object the flag is merely remembered; activation waits for the object.
    if (object().activeInHierarchy()) engine().activate(*this);
  } else {
    engine().deactivate(*this);
  }
}

bool Behaviour::isActiveAndEnabled() const {
  // Both are needed: live_ follows the delivery of onEnable and onDisable, enabled_ the latest
  // request.
  return enabled_ && live_;
}

bool Behaviour::hasHandler(std::string_view name) const {
  // A class without handlers has a null table, which counts as finding nothing.
  const HandlerTable* table = handlerTable();
  return table && table->find(name);
}

bool Behaviour::callHandler(std::string_view name, std::optional<int> arg) {
  const HandlerTable* table = handlerTable();
  const HandlerTable::Entry* entry = table ? table->find(name) : nullptr;
  if (!entry) {
    log().error(std::string(className()) + " has no handler " + std::string(name));
    return false;
  }
  // A missing argument reaches the handler as 0. The true returned below says that the handler was
  // found, not how it fared.
  engine().guarded(*this, "handler", [&] { entry->fn(*this, arg.value_or(0)); });
  return true;
}

void Behaviour::invoke(std::string_view handler, double delay) {
  engine().schedule(*this, handler, delay, 0);
}

void Behaviour::invokeRepeating(std::string_view handler, double first, double every) {
  // Written as a negation so that NaN is refused along with 0 and negatives; an interval of 0
  // would mean a single call.
  if (!(every > 0)) {
    log().error("repeating call of " + std::string(className()) + "." + std::string(handler) +
                " needs an interval above 0");
    return;
  }
  engine().schedule(*this, handler, first, every);
}

void Behaviour::cancelInvoke(std::string_view handler) {
  // An empty name would match every call of this behaviour, so it is ignored here; the overload
  // without a name does that on purpose.
  if (!handler.empty()) engine().cancel(*this, handler);
}
void Behaviour::cancelInvoke() {
  engine().cancel(*this, {});
}
bool Behaviour::isInvoking(std::string_view handler) const {
  return engine().isScheduled(*this, handler);
}

RoutineHandle Behaviour::startRoutine(Routine routine) {
  return engine().startRoutine(*this, std::move(routine));
}
void Behaviour::stopRoutine(RoutineHandle handle) {
  engine().stopRoutine(*this, handle);
}
void Behaviour::stopAllRoutines() {
  engine().stopAllRoutines(*this);
}

Log& Behaviour::log() const {
  return engine().log();
}
SettingsStore& Behaviour::settings() const {
  return engine().settings();
}
Input& Behaviour::input() const {
  return engine().input();
}
const Time& Behaviour::time() const {
  return engine().time();
}

}  // namespace platform
