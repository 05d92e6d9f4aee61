#pragma once

// An analytics service that keeps every event it is given, for tests to read
// back. Provided to the engine while it lives.

#include <cstdint>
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
    std::int64_t value = 0;
    bool operator==(const Event&) const = default;
  };

  explicit RecordingAnalytics(platform::Engine& engine) : engine_(engine) { engine.provide<platform::Analytics>(this); }
  ~RecordingAnalytics() override {
    if (engine_.service<platform::Analytics>() == this) engine_.provide<platform::Analytics>(nullptr);
  }
  RecordingAnalytics(const RecordingAnalytics&) = delete;
  RecordingAnalytics& operator=(const RecordingAnalytics&) = delete;

  void logEvent(std::string_view event, std::string_view parameter, std::int64_t value) override {
    events.push_back({std::string(event), std::string(parameter), value});
  }

  std::vector<Event> events;

 private:
  platform::Engine& engine_;
};

}  // namespace testsupport
