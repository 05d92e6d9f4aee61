/*
 * Stamps each line with the clock's time and passes it to whichever of standard output, file and
 * memory is enabled. The level methods all funnel into write(), which also decides when the file
 * must be rotated. count() and texts() see only captured lines.
 */
#include "platform/Log.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace platform {

Log::Log() = default;
Log::~Log() = default;

void Log::info(std::string_view text) {
  write(LogLevel::Info, text);
}
void Log::error(std::string_view text) {
  write(LogLevel::Error, text);
}
void Log::platform(std::string_view text) {
  write(LogLevel::Platform, text);
}

char Log::levelChar(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return 'I';
    case LogLevel::Error:
      return 'E';
    case LogLevel::Platform:
      return 'P';
  }
  return '?';
}

std::string Log::format(const LogLine& line) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%.3f", line.time);
  std::string out = stamp;
  out += ' ';
  out += levelChar(line.level);
  out += ' ';
  out += line.text;
  return out;
}

void Log::write(LogLevel level, std::string_view text) {
  LogLine line{clock_ ? clock_() : 0.0, level, std::string(text)};
  if (toStdout_ || file_.is_open()) {
    const std::string formatted = format(line);
    if (toStdout_) {
      std::cout << formatted << '\n';
      std::cout.flush();
    }
    if (file_.is_open()) {
      // The extra byte is the newline. With a limit of 100 and 90 bytes written, a 10-character
      // line needs 11 and triggers rotation. An empty file is never rotated, so an overlong line
      // still gets written.
      const std::uintmax_t bytes = formatted.size() + 1;
      if (fileBytes_ > 0 && fileBytes_ + bytes > fileLimit_) rotateFile();
      // Checked again because rotation can leave the file closed.
      if (file_.is_open()) {
        file_ << formatted << '\n';
        file_.flush();
        fileBytes_ += bytes;
      }
    }
  }
  if (capture_) lines_.push_back(std::move(line));
}

void Log::setCapture(bool on) {
  capture_ = on;
  // Swapping with an empty vector releases the storage, which clear() would keep.
  if (!on) std::vector<LogLine>().swap(lines_);
}

bool Log::openFile(const std::string& path) {
  file_.close();
  file_.open(path, std::ios::app);
  if (!file_.is_open()) {
    // The previous file is already closed here, so this message can reach only standard output and
    // the capture.
    error("cannot open the log file " + path);
    return false;
  }
  filePath_ = path;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  // Appending to an existing file counts its present size towards the limit.
  fileBytes_ = ec ? 0 : size;
  return true;
}

void Log::rotateFile() {
  file_.close();
  const std::string old = filePath_ + ".1";
  std::error_code ec;
  std::filesystem::rename(filePath_, old, ec);
  // Whatever happened, the bytes count from here: a failed rotation is tried
  // again only after another file's worth of lines.
  fileBytes_ = 0;
  if (ec) {
    const std::string why = "cannot rotate the log file " + filePath_ + " to " + old + ": " + ec.message();
    // Printed directly, even when standard output is switched off, because error() would re-enter
    // write() in the middle of a rotation.
    std::cout << format({clock_ ? clock_() : 0.0, LogLevel::Error, why}) << std::endl;
    file_.open(filePath_, std::ios::app);
  } else {
    file_.open(filePath_, std::ios::trunc);
  }
  if (!file_.is_open())
    std::cout << format({clock_ ? clock_() : 0.0, LogLevel::Error, "cannot open the log file " + filePath_})
              << std::endl;
}

std::size_t Log::count(std::string_view needle) const {
  std::size_t n = 0;
  for (const auto& line : lines_)
    if (line.text.find(needle) != std::string::npos) ++n;
  return n;
}

std::vector<std::string> Log::texts(LogLevel level) const {
  std::vector<std::string> out;
  for (const auto& line : lines_)
    if (line.level == level) out.push_back(line.text);
  return out;
}

}  // namespace platform
