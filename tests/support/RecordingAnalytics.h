/*
 * Construction registers the object with the engine as its analytics service, and each logged
 * event is then appended to a public list that tests read in call order. The engine must outlive
 * it, because the destructor uses the engine again.
 */
#pragma once

// An analytics sink that keeps every event it is given, provided to an engine
// for its lifetime.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Analytics.h"
#include "platform/Engine.h"

namespace testsupport {

class RecordingAnalytics : public platform::Analytics {
 public:
  struct Event {
    std::string event;
    std::string parameter;
    std::string value;
    // Equality lets a test compare whole events; the stream operator makes a mismatch readable, as
    // "event(parameter=value)".
    bool operator==(const Event&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Event& e) {
      return out << e.event << "(" << e.parameter << "=" << e.value << ")";
    }
  };

  explicit RecordingAnalytics(platform::Engine& engine) : engine_(engine) { engine.provide<platform::Analytics>(this); }
  ~RecordingAnalytics() override {
    // Withdraws only itself: a sink provided later stays in place.
    if (engine_.service<platform::Analytics>() == this) engine_.provide<platform::Analytics>(nullptr);
  }
  RecordingAnalytics(const RecordingAnalytics&) = delete;
  RecordingAnalytics& operator=(const RecordingAnalytics&) = delete;

  void logEvent(std::string_view event, std::string_view parameter, std::string_view value) override {
    // The views are copied into strings, since their text may be gone after the call.
    events.push_back({std::string(event), std::string(parameter), std::string(value)});
  }

  std::vector<Event> events;

 private:
  platform::Engine& engine_;
};

}  // namespace testsupport
