/*
 * Owns the coroutine frames of started routines and steps them until they end. Starting runs the
 * first step, and each later pass resumes the entries whose wait is over; after a step the entry
 * is either finished or parked with its wait stamped. Finishing destroys the frame but leaves the
 * entry in the list, so indices and references held during a pass stay valid. Compacting erases
 * those entries and so must not run while a pass or a step is under way.
 */
#include "platform/RoutineScheduler.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/Behaviour.h"
#include "platform/Log.h"
#include "platform/Time.h"

namespace platform {

RoutineScheduler::~RoutineScheduler() {
  clear();
}

void RoutineScheduler::clear() {
  for (auto& r : routines_)
    if (r && r->handle) r->handle.destroy();
  routines_.clear();
  holes_ = false;
}

RoutineHandle RoutineScheduler::start(Behaviour& owner, Routine routine) {
  auto entry = std::make_unique<Entry>();
  entry->id = ++seq_;
  entry->owner = &owner;
  entry->handle = routine.release();
  // Refers to the heap entry, not the vector slot, so it survives the list growing when the first
  // step starts another routine.
  Entry& ref = *entry;
  routines_.push_back(std::move(entry));
  const RoutineHandle handle{ref.id};
  resume(ref);  // the first step runs at once
  return handle;
}

void RoutineScheduler::resume(Entry& entry) {
  entry.running = true;
  // Clears the previous wait, so that one left over from the last step is not taken for a new one.
  entry.handle.promise().wait = Wait{};
  entry.handle.resume();
  entry.running = false;
  auto& promise = entry.handle.promise();
  // The error lives in the coroutine frame, so it is logged before finish destroys that frame.
  if (promise.error) {
    try {
      std::rethrow_exception(promise.error);
    } catch (const std::exception& e) {
      log_.error("routine of " + std::string(entry.owner->className()) + " failed: " + e.what());
    } catch (...) {
      log_.error("routine of " + std::string(entry.owner->className()) + " failed");
    }
    finish(entry);
    return;
  }
  // The coroutine is suspended again here, so a stop requested during the step can now be carried
  // out.
  if (entry.handle.done() || entry.stopRequested) {
    finish(entry);
    return;
  }
  Wait& w = promise.wait;
  w.frame = time_.frameCount;
  // A wait of 0.5 s yielded at game time 10 is due at 10.5.
  if (w.kind == Wait::Kind::Seconds) w.until = time_.time + w.seconds;
}

void RoutineScheduler::finish(Entry& entry) {
  if (entry.finished) return;
  // Set before the frame is destroyed, so a destructor in it that calls stop finds the entry
  // finished and does not destroy it twice.
  entry.finished = true;
  if (entry.handle) entry.handle.destroy();
  entry.handle = {};
  holes_ = true;
}

void RoutineScheduler::stop(const Behaviour& owner, RoutineHandle handle) {
  for (auto& r : routines_) {
    if (!r || r->finished || r->id != handle.id || r->owner != &owner) continue;
    // Destroying a coroutine that is not suspended is undefined behaviour, so a running one is
    // only flagged and resume ends it.
    if (r->running)
      r->stopRequested = true;  // stopped from inside itself: ends at its next wait
    else
      finish(*r);
  }
}

void RoutineScheduler::stopAll(const Behaviour& owner) {
  for (auto& r : routines_) {
    if (!r || r->finished || r->owner != &owner) continue;
    if (r->running)
      r->stopRequested = true;
    else
      finish(*r);
  }
}

// Ids start at 1, so an empty handle matches nothing, and waiting for one is over in the next
// frame.
bool RoutineScheduler::running(RoutineHandle handle) const {
  return std::any_of(routines_.begin(), routines_.end(),
                     [&](const auto& r) { return r && !r->finished && r->id == handle.id; });
}

std::size_t RoutineScheduler::count() const {
  return static_cast<std::size_t>(
      std::count_if(routines_.begin(), routines_.end(), [](const auto& r) { return r && !r->finished; }));
}

bool RoutineScheduler::due(const Wait& w, bool endOfFrame) const {
  // Tested before the frame check, so an end-of-frame wait can be over in the frame that yielded
  // it.
  if (endOfFrame) return w.kind == Wait::Kind::EndOfFrame;
  if (w.frame >= time_.frameCount) return false;  // never in the frame that yielded
  switch (w.kind) {
    case Wait::Kind::None:
    case Wait::Kind::NextFrame:
      return true;
    case Wait::Kind::Seconds:
      return time_.time + kDueTolerance >= w.until;
    case Wait::Kind::Async:
      // A null operation counts as done rather than blocking the routine for good.
      return !w.operation || w.operation->isDone();
    case Wait::Kind::Routine:
      return !running(RoutineHandle{w.routineId});
    case Wait::Kind::EndOfFrame:
      break;
  }
  return false;
}

void RoutineScheduler::runDue(bool endOfFrame) {
  const std::size_t n = routines_.size();  // routines started now wait for a later pass
  for (std::size_t i = 0; i < n; ++i) {
    // Fetched by index on each turn, because a resumed routine may start others and make the
    // vector reallocate.
    Entry* r = routines_[i].get();
    if (!r || r->finished || r->running) continue;
    if (due(r->handle.promise().wait, endOfFrame)) resume(*r);
  }
}

void RoutineScheduler::compact() {
  if (!holes_) return;
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const auto& r) { return !r || r->finished; }),
                  routines_.end());
  holes_ = false;
}

}  // namespace platform
