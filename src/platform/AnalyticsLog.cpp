/*
 * Takes events on the main thread and writes them to disk on a worker thread. logEvent counts the
 * event and queues it under mutex_; work takes the whole queue as a batch, and append writes it
 * line by line, calling rotate when the size limit is reached. The queued_ and written_ totals let
 * waitUntilWritten know when its events are done. Log lines from the worker go back through the
 * main thread's queue.
 */
#include "platform/AnalyticsLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/Log.h"
#include "platform/MainThreadQueue.h"

namespace platform {

namespace {

// The worker's error texts (strerror is not safe from two threads).
std::string systemErrorText(int code) {
  return std::system_category().message(code);
}

}  // namespace

AnalyticsLog::AnalyticsLog(const std::filesystem::path& dataDir, Log& log, MainThreadQueue& mainThread,
                           std::function<double()> clock)
    : file_(dataDir / kFileName),
      log_(log),
      mainThread_(mainThread),
      clock_(std::move(clock)),
      fileLimit_(Log::kDefaultFileLimit) {
  // Started last, because the worker uses the queue, the mutex and the other members at once.
  worker_ = std::thread([this] { work(); });
}

AnalyticsLog::~AnalyticsLog() {
  {
    // Setting the flag under the mutex keeps the worker from missing it between testing its
    // condition and going to sleep.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void AnalyticsLog::logEvent(std::string_view event, std::string_view parameter, std::string_view value) {
  Entry e{clock_ ? clock_() : 0.0, std::string(event), std::string(parameter), std::string(value)};
  log_.platform("analytics " + e.event + " " + e.parameter + "=" + e.value);
  auto it = logged_.find(event);
  if (it == logged_.end()) it = logged_.emplace(e.event, std::map<std::string, std::size_t, std::less<>>{}).first;
  // Counts calls, not lines on disk, so an event whose write fails is still counted. It must come
  // before the move below, which empties e.
  ++it->second[e.value];
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(e));
    ++queued_;
  }
  wake_.notify_one();
}

void AnalyticsLog::setFileLimit(std::uintmax_t bytes) {
  std::lock_guard lock(mutex_);
  fileLimit_ = bytes;
}

void AnalyticsLog::waitUntilWritten() {
  std::unique_lock lock(mutex_);
  // Fixed at the call, so events queued during the wait do not prolong it. Failed events count
  // towards written_ too, so a full disk cannot block this forever.
  const std::uint64_t target = queued_;
  idle_.wait(lock, [&] { return written_ >= target; });
}

std::size_t AnalyticsLog::count(std::string_view event, std::string_view value) const {
  auto it = logged_.find(event);
  if (it == logged_.end()) return 0;
  auto v = it->second.find(value);
  return v == it->second.end() ? 0 : v->second;
}

std::vector<std::string> AnalyticsLog::values(std::string_view event) const {
  std::vector<std::string> out;
  if (auto it = logged_.find(event); it != logged_.end())
    for (const auto& [value, times] : it->second) out.push_back(value);
  return out;
}

void AnalyticsLog::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and everything is written
    std::deque<Entry> batch;
    // Taking the whole queue lets the file work run without the lock, so logEvent is never held up
    // by the disk.
    batch.swap(queue_);
    const std::uintmax_t limit = fileLimit_;
    lock.unlock();
    std::string why;
    const bool ok = append(batch, limit, why);
    // Reports only a change of state: a failure while failing_ is false, or a success while it is
    // true. One failed line makes its whole batch a failure.
    if (ok == failing_) report(!ok, why);
    lock.lock();
    written_ += batch.size();
    idle_.notify_all();
  }
}

bool AnalyticsLog::append(const std::deque<Entry>& entries, std::uintmax_t limit, std::string& why) {
  // Opened for each batch, so that a data directory removed or replaced
  // meanwhile is noticed rather than written into an unlinked file.
  int fd = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = systemErrorText(errno);
    return false;
  }
  struct stat st {};
  std::uintmax_t size = ::fstat(fd, &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
  bool ok = true;  // a failed line does not stop the ones after it being tried
  for (const Entry& e : entries) {
    nlohmann::ordered_json j;
    j["time"] = e.time;
    j["event"] = e.event;
    j["parameter"] = e.parameter;
    j["value"] = e.value;
    // Invalid UTF-8 in a name is written as U+FFFD rather than refused.
    const std::string line = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
    // With a limit of 1000 and 950 bytes in the file, an 80-byte line would reach 1030, so the
    // file rotates first. If that fails, the next attempt waits until the size is 1950. An empty
    // file is never rotated, which lets an overlong line in.
    if (size > 0 && size + line.size() > limit && size >= retryRotationAt_) {
      if (rotate(fd))
        size = 0;
      else
        retryRotationAt_ = size + limit;
    }
    ssize_t n;
    // An interrupted call that returns -1 has written nothing, so repeating it cannot duplicate
    // text.
    do {
      n = ::write(fd, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(line.size())) {
      size += line.size();
      continue;
    }
    std::string failure = n < 0 ? systemErrorText(errno) : "short write (the disk may be full)";
    if (n > 0) {
      // Takes the piece back out, so the file holds whole lines only.
      const off_t end = ::lseek(fd, 0, SEEK_CUR);
      // After an appending write the offset stands at the end of the piece: 80 bytes added to 200
      // give 280, cut back to 200. The size count was not raised, so it still matches.
      if (end < n || ::ftruncate(fd, end - n) != 0) failure += "; a partial line is left";
    }
    // Keeps the reason of the batch's first failure.
    if (ok) why = std::move(failure);
    ok = false;
  }
  ::close(fd);
  return ok;
}

bool AnalyticsLog::rotate(int& fd) {
  const std::filesystem::path old = file_.string() + ".1";
  std::error_code ec;
  std::filesystem::rename(file_, old, ec);
  int fresh = -1;
  if (!ec) {
    fresh = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fresh < 0) ec = std::error_code(errno, std::system_category());
  }
  // The old descriptor is closed only once the new one is open, so the caller's fd is valid on
  // either outcome.
  if (fresh >= 0) {
    ::close(fd);
    fd = fresh;
    retryRotationAt_ = 0;
    return true;
  }
  // The file open before (moved or not) takes the lines on.
  std::string text = "analytics: cannot rotate " + file_.string() + " to " + old.string() + ": " + ec.message();
  // The posted task captures the log and not this object, since it may run after this object is
  // destroyed.
  Log& log = log_;
  mainThread_.post([&log, text = std::move(text)] { log.error(text); });
  return false;
}

void AnalyticsLog::report(bool failed, const std::string& why) {
  failing_ = failed;
  std::string text = failed ? "analytics: cannot write " + file_.string() + ": " + why
                            : "analytics: writing " + file_.string() + " again";
  Log& log = log_;
  mainThread_.post([&log, failed, text = std::move(text)] {
    if (failed)
      log.error(text);
    else
      log.info(text);
  });
}

}  // namespace platform
