#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// The analytics service: fire-and-forget events, each with one named
// parameter. Logging an event never waits for it to be stored or sent, and a
// failure to store it is an error line, never a stop.
class Analytics {
 public:
  virtual ~Analytics() = default;
  virtual void logEvent(std::string_view event, std::string_view parameter, std::int64_t value) = 0;
};

}  // namespace platform
