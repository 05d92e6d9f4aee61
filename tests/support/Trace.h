#pragma once

// A trace of the hooks behaviours receive ("Name.onStart"), the helpers that
// pick entries out of it, and a behaviour that writes every hook it gets, so a
// test can compare exact orders.

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Events.h"
#include "platform/SceneObject.h"

namespace testsupport {

using Trace = std::vector<std::string>;

inline long countOf(const Trace& trace, const std::string& entry) {
  return std::count(trace.begin(), trace.end(), entry);
}

// `trace` without the entries that end with `suffix` (".onFixedStep": how many
// fixed steps a frame gets depends on the accumulated time).
inline Trace without(const Trace& trace, const std::string& suffix) {
  Trace out;
  for (const auto& e : trace)
    if (e.size() < suffix.size() || e.compare(e.size() - suffix.size(), suffix.size(), suffix) != 0) out.push_back(e);
  return out;
}

// The entries of `trace` that start with "name.", in order.
inline Trace hooksOf(const Trace& trace, const std::string& name) {
  Trace out;
  for (const auto& e : trace)
    if (e.rfind(name + ".", 0) == 0) out.push_back(e);
  return out;
}

// Records each hook as "Name.hook" and then runs the action set for it, if
// any. Handlers "Ping" and "Pong" only record; "Act" runs the action "Act".
class Recorder : public platform::Behaviour {
  OFFROAD_CLASS(Recorder)

 public:
  using Action = std::function<void(Recorder&)>;

  Recorder(Trace& trace, std::string name) : trace_(trace), name_(std::move(name)) {}

  const platform::HandlerTable* handlerTable() const override {
    static const platform::HandlerTable table =
        platform::HandlerTable().add("Ping", &Recorder::ping).add("Pong", &Recorder::pong).add("Act", &Recorder::act);
    return &table;
  }

  // Runs `action` each time `hook` is delivered, after it is recorded.
  Recorder& on(const std::string& hook, Action action) {
    actions_[hook] = std::move(action);
    return *this;
  }
  const std::string& name() const { return name_; }
  Trace& trace() { return trace_; }
  void note(const std::string& what) { trace_.push_back(name_ + "." + what); }

  void onCreate() override { hook("onCreate"); }
  void onEnable() override { hook("onEnable"); }
  void onDisable() override { hook("onDisable"); }
  void onStart() override { hook("onStart"); }
  void onUpdate() override { hook("onUpdate"); }
  void onFixedStep() override { hook("onFixedStep"); }
  void onDestroy() override { hook("onDestroy"); }
  void onTriggerBegin(const platform::ContactInfo&) override { hook("onTriggerBegin"); }
  void onAppBackground(bool entered) override { hook(entered ? "onAppBackground(in)" : "onAppBackground(out)"); }

  void ping() { note("Ping"); }
  void pong() { note("Pong"); }
  void act() { hook("Act"); }

 private:
  void hook(const std::string& what) {
    note(what);
    auto it = actions_.find(what);
    if (it != actions_.end()) it->second(*this);
  }

  Trace& trace_;
  std::string name_;
  std::map<std::string, Action> actions_;
};

}  // namespace testsupport
