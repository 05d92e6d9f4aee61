#pragma once

#include <string_view>

namespace platform {

// The analytics service: fire-and-forget events, each with one named
// parameter whose value is text (a level number in decimal). Logging an event never waits for it to be stored or sent,
// and a failure to store it is an error line, never a stop.
class Analytics {
 public:
  virtual ~Analytics() = default;
  virtual void logEvent(std::string_view event, std::string_view parameter, std::string_view value) = 0;
};

}  // namespace platform
