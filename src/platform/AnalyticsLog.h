#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Analytics.h"

namespace platform {

class Log;
class MainThreadQueue;

// The analytics sink that keeps events in a file: one JSON line per event,
// {"time", "event", "parameter", "value"}, appended to analytics.jsonl in the
// data directory, and a platform log line "analytics <event> <parameter>=<value>"
// at the call. The caller only enqueues; a worker thread of its own writes
// each line with a single write(2) on a file opened for appending, so a line
// is in the file whole or not at all, and nothing waits in user space for a
// kill to lose. A write failure becomes one error line on the log, handed to
// the main thread (the log is not thread-safe), once per streak of failures;
// later events are still tried. The file is rotated as the log's file is:
// when a line would take it past its size limit (the log's, 1 MiB) it
// becomes "analytics.jsonl.1" (replacing an older one) and a fresh file
// starts; a rotation that fails is one error line, and writing goes on in
// the same file, tried again after another limit's worth. Destruction writes what is queued and joins
// the worker. The work posted to the main thread uses the log, which must
// outlive the queue's draining.
class AnalyticsLog : public Analytics {
 public:
  static constexpr const char* kFileName = "analytics.jsonl";

  AnalyticsLog(const std::filesystem::path& dataDir, Log& log, MainThreadQueue& mainThread,
               std::function<double()> clock);
  ~AnalyticsLog() override;
  AnalyticsLog(const AnalyticsLog&) = delete;
  AnalyticsLog& operator=(const AnalyticsLog&) = delete;

  void logEvent(std::string_view event, std::string_view parameter, std::string_view value) override;

  // The size in bytes the file is kept within (a single longer line still
  // goes in whole, into a file of its own). For events logged after the call.
  void setFileLimit(std::uintmax_t bytes);

  // Blocks until every event logged before the call has been written or has
  // failed to be: for tests, tools and the app going to the background,
  // never for the game's frames.
  void waitUntilWritten();

  const std::filesystem::path& file() const { return file_; }
  // How many times an event with this name and value was logged in this run
  // (main thread).
  std::size_t count(std::string_view event, std::string_view value) const;
  // The distinct values logged with this event, in text order.
  std::vector<std::string> values(std::string_view event) const;

 private:
  struct Entry {
    double time = 0;
    std::string event;
    std::string parameter;
    std::string value;
  };

  void work();
  // Appends the lines to the file, rotating it at the limit; false with `why`
  // at the first one that cannot be written whole.
  bool append(const std::deque<Entry>& entries, std::uintmax_t limit, std::string& why);
  // Moves the file to "<file>.1" and opens a fresh one in place of `fd`
  // (worker side); on failure keeps `fd`, posts one error line and returns false.
  bool rotate(int& fd);
  // Tells the main thread that writing failed or works again (worker side).
  void report(bool failed, const std::string& why);

  std::filesystem::path file_;
  Log& log_;
  MainThreadQueue& mainThread_;
  std::function<double()> clock_;
  // event -> value -> how many times (main thread)
  std::map<std::string, std::map<std::string, std::size_t, std::less<>>, std::less<>> logged_;

  std::mutex mutex_;
  std::condition_variable wake_;  // the worker: events queued, or stopping
  std::condition_variable idle_;  // waitUntilWritten: a batch is done
  std::deque<Entry> queue_;
  std::uint64_t queued_ = 0;   // events ever queued
  std::uint64_t written_ = 0;  // of them, written or failed
  bool stopping_ = false;
  bool failing_ = false;      // worker only: the last write failed
  std::uintmax_t fileLimit_;  // guarded by mutex_
  // Worker only: after a failed rotation, the size at which the next is
  // tried (another limit's worth of lines on); 0 when none failed.
  std::uintmax_t retryRotationAt_ = 0;
  std::thread worker_;
};

}  // namespace platform
