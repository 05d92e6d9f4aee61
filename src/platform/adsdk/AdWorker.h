#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace platform::adsdk {

// The simulated SDK's own thread and clock. The main thread hands it jobs and
// moves its clock on once a frame; the worker runs the jobs handed over, then
// every timed job whose time has come, earliest first (ties in the order they
// were set), and the main thread waits for that, so what the jobs post to the
// main thread is the same from run to run. Jobs run only while the clock is
// being moved on; between frames the worker sleeps.
class AdWorker {
 public:
  // `now` is the clock of the frame the job runs in.
  using Job = std::function<void(double now)>;

  AdWorker();
  // Stops the thread; jobs that have not run are dropped without running.
  ~AdWorker();
  AdWorker(const AdWorker&) = delete;
  AdWorker& operator=(const AdWorker&) = delete;

  // Main thread: a job for the next time the clock moves on.
  void submit(Job job);
  // Main thread: moves the clock to `now` and returns once every job handed
  // over and every timed job due by then has run; at once when none is due.
  void advance(double now);

  // Worker (inside a job): a job to run once the clock reaches `due`, with a
  // tag that cancel() finds it by.
  void schedule(double due, std::uint64_t tag, Job job);
  void cancel(std::uint64_t tag);

  // Jobs waiting: handed over or timed.
  std::size_t waiting() const;

 private:
  struct Timed {
    std::uint64_t tag = 0;
    Job job;
  };
  bool dueLocked(double now) const;
  void run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<Job> handedOver_;
  std::map<std::pair<double, std::uint64_t>, Timed> timed_;  // (due, order set)
  std::uint64_t order_ = 0;
  double clock_ = 0;
  bool ticking_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once the rest is ready
};

}  // namespace platform::adsdk
