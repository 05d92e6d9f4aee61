/*
 * Runs a worker thread in lockstep with the main thread. advance() sets the clock and ticking_,
 * then sleeps until run() has drained everything due and cleared the flag. One mutex guards the
 * queues and flags, and it is released while a job runs.
 */
#include "platform/adsdk/AdWorker.h"

#include <iterator>

#include "platform/Time.h"

namespace platform::adsdk {

AdWorker::AdWorker() : thread_([this] { run(); }) {}

AdWorker::~AdWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void AdWorker::submit(Job job) {
  std::lock_guard lock(mutex_);
  handedOver_.push_back(std::move(job));
}

void AdWorker::advance(double now) {
  std::unique_lock lock(mutex_);
  clock_ = now;
  // The clock moves even when nothing is due; the thread switch is saved.
  if (!dueLocked(now)) return;
  ticking_ = true;
  wake_.notify_one();
  done_.wait(lock, [this] { return !ticking_; });
}

void AdWorker::schedule(double due, std::uint64_t tag, Job job) {
  std::lock_guard lock(mutex_);
  // order_ makes each key unique, so emplace cannot drop a job that shares its due time with
  // another.
  timed_.emplace(std::pair{due, order_++}, Timed{tag, std::move(job)});
}

void AdWorker::cancel(std::uint64_t tag) {
  std::lock_guard lock(mutex_);
  for (auto it = timed_.begin(); it != timed_.end();) it = it->second.tag == tag ? timed_.erase(it) : std::next(it);
}

std::size_t AdWorker::waiting() const {
  std::lock_guard lock(mutex_);
  return handedOver_.size() + timed_.size();
}

bool AdWorker::dueLocked(double now) const {
  return !handedOver_.empty() || (!timed_.empty() && timed_.begin()->first.first <= now + kDueTolerance);
}

void AdWorker::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || ticking_; });
    if (stopping_) return;
    const double now = clock_;
    // Handed-over jobs first, in order, then the timed ones that are due;
    // a job may set timed jobs that are due at once: they run in this turn.
    while (dueLocked(now)) {
      Job job;
      if (!handedOver_.empty()) {
        job = std::move(handedOver_.front());
        handedOver_.pop_front();
      } else {
        job = std::move(timed_.begin()->second.job);
        timed_.erase(timed_.begin());
      }
      // schedule() and cancel() take this same mutex, so a job calling them under the lock would
      // deadlock.
      lock.unlock();
      if (job) job(now);
      // Destroys the job's captures before the lock is taken again.
      job = nullptr;
      lock.lock();
    }
    ticking_ = false;
    done_.notify_all();
  }
}

}  // namespace platform::adsdk
