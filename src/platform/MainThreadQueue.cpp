/*
 * Keeps posted callables under a mutex until a drain swaps the whole list into a local batch and
 * runs it with the lock released. Work may therefore post again without deadlocking, and such
 * posts land in the emptied list.
 */
#include "platform/MainThreadQueue.h"

#include <exception>
#include <string>

#include "platform/Handle.h"
#include "platform/Log.h"

namespace platform {

void MainThreadQueue::post(Work work) {
  std::lock_guard lock(mutex_);
  items_.push_back({false, {}, std::move(work)});
}

void MainThreadQueue::post(std::weak_ptr<const void> guard, Work work) {
  std::lock_guard lock(mutex_);
  items_.push_back({true, std::move(guard), std::move(work)});
}

std::size_t MainThreadQueue::drain(Log& log) {
  std::vector<Item> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(items_);
  }
  std::size_t ran = 0;
  for (Item& item : batch) {
    // The flag is needed because an empty weak_ptr also fails to lock, so unguarded work could not
    // be told from expired work.
    if (item.guarded) {
      // A Trackable's token holds a pointer that is nulled as it dies.
      auto locked = item.guard.lock();
      if (!locked) continue;
    }
    if (!item.work) continue;
    try {
      item.work();
    } catch (const std::exception& e) {
      log.error(std::string("posted work failed: ") + e.what());
    } catch (...) {
      log.error("posted work failed");
    }
    // Work that threw still counts as run; dropped or empty work does not.
    ++ran;
  }
  return ran;
}

std::size_t MainThreadQueue::pending() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

std::weak_ptr<const void> guardOf(const Trackable& target) {
  return target.token();
}

}  // namespace platform
