#pragma once

#include <string>
#include <utility>

#include "platform/UrlOpener.h"

namespace platform {

class Engine;
class Log;

// The log's platform line for an opened address: "url <address>".
void logUrlLine(Log& log, const std::string& address);

// Opens `address` through the engine's URL opener, or, when none is
// provided, only writes the platform line.
void openUrl(Engine& engine, const std::string& address);

// Headless: writes the platform line and opens nothing.
class LoggingUrlOpener : public UrlOpener {
 public:
  explicit LoggingUrlOpener(Log& log) : log_(log) {}
  void open(const std::string& address) override;

 private:
  Log& log_;
};

// A desktop: writes the platform line and starts the desktop's opener
// program with the address as its one argument, straight from the program's
// path (no shell sees the address). It does not wait for the program; a
// helper thread reaps it when it ends. A program that cannot be started is
// one error line.
class DesktopUrlOpener : public UrlOpener {
 public:
  static constexpr const char* kDefaultProgram = "xdg-open";

  explicit DesktopUrlOpener(Log& log, std::string program = kDefaultProgram)
      : log_(log), program_(std::move(program)) {}
  void open(const std::string& address) override;

  // A name looked up on PATH, or a path.
  void setProgram(std::string program) { program_ = std::move(program); }
  const std::string& program() const { return program_; }

 private:
  Log& log_;
  std::string program_;
};

}  // namespace platform
