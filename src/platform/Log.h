#pragma once

#include <cstdint>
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
// scenario runner read back. Capture is on from the start; play without a
// script turns it off so a long session keeps no lines in memory. The file is
// rotated when a line would take it past its size limit: it becomes
// "<path>.1" (replacing an older one) and a fresh file starts.
class Log {
 public:
  static constexpr std::uintmax_t kDefaultFileLimit = 1024 * 1024;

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
  // The size in bytes the file is kept within (a single longer line still
  // goes in whole, into a file of its own).
  void setFileLimit(std::uintmax_t bytes) { fileLimit_ = bytes; }
  // Turning capture off also lets go of the lines captured so far.
  void setCapture(bool on);
  bool capturing() const { return capture_; }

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
  // Moves the full file to "<path>.1" and starts an empty one. On failure it
  // says so on standard output and goes on appending to the same file.
  void rotateFile();

  std::function<double()> clock_;
  bool toStdout_ = false;
  bool capture_ = true;
  std::ofstream file_;
  std::string filePath_;
  std::uintmax_t fileBytes_ = 0;  // written to the file since it was started or rotation was last tried
  std::uintmax_t fileLimit_ = kDefaultFileLimit;
  std::vector<LogLine> lines_;
};

}  // namespace platform
