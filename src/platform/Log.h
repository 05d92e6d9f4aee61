#pragma once

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { Info, Error, Platform };

// One line of the log as it was written.
struct LogLine {
  double time = 0;  // game time when it was written
  LogLevel level = LogLevel::Info;
  std::string text;
};

// The game's log: information, error and a platform channel (scene loaded,
// URL opened, quit requested, ...). Every line goes to the enabled sinks:
// standard output, a file, and an in-memory capture that tests and the
// scenario runner read back.
class Log {
 public:
  Log();
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void info(std::string_view text);
  void error(std::string_view text);
  void platform(std::string_view text);
  void write(LogLevel level, std::string_view text);

  // The clock that stamps each line with game time.
  void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
  void setStdout(bool on) { toStdout_ = on; }
  // Opens (appends to) a log file; returns false and logs an error when it cannot.
  bool openFile(const std::string& path);
  void setCapture(bool on) { capture_ = on; }

  const std::vector<LogLine>& lines() const { return lines_; }
  void clearCapture() { lines_.clear(); }
  // Number of captured lines whose text contains `needle`.
  std::size_t count(std::string_view needle) const;
  bool contains(std::string_view needle) const { return count(needle) > 0; }
  // The texts of the captured lines of one level, in order.
  std::vector<std::string> texts(LogLevel level) const;

  // "<time, 3 decimals> <I|E|P> <text>"
  static std::string format(const LogLine& line);
  static char levelChar(LogLevel level);

 private:
  std::function<double()> clock_;
  bool toStdout_ = false;
  bool capture_ = true;
  std::ofstream file_;
  std::vector<LogLine> lines_;
};

}  // namespace platform
