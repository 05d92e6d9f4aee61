#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class Log;
class Trackable;

// Work handed to the main thread from any thread: an SDK's completions and
// events, finished downloads, a failed background write. The engine runs what
// was posted once a frame, in its service phase, in the order it was posted.
// A post may carry a guard: when the guard's owner is gone by the time the
// work would run, the work is dropped without running. Posting is safe from
// any thread; draining belongs to the main thread.
class MainThreadQueue {
 public:
  using Work = std::function<void()>;

  void post(Work work);
  void post(std::weak_ptr<const void> guard, Work work);
  // Runs everything posted before the call (work posted while it runs waits
  // for the next drain); a throw is logged as an error and the rest still
  // runs. Returns how many ran.
  std::size_t drain(Log& log);
  std::size_t pending() const;

 private:
  struct Item {
    bool guarded = false;
    std::weak_ptr<const void> guard;
    Work work;
  };
  mutable std::mutex mutex_;
  std::vector<Item> items_;
};

// The guard of a trackable object (a scene object, a behaviour): expired once
// the object is destroyed.
std::weak_ptr<const void> guardOf(const Trackable& target);

}  // namespace platform
