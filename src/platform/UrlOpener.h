#pragma once

#include <string>

namespace platform {

// Opens an address outside the game (a store page, a web page). The app
// provides one as a service; game code finds it with
// engine().service<platform::UrlOpener>().
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual void open(const std::string& address) = 0;
};

}  // namespace platform
