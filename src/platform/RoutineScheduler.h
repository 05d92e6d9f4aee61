#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Routine.h"

namespace platform {

class Behaviour;
class Log;
struct Time;

// The resumable routines of every behaviour: starts them, resumes the due
// ones and ends them. The engine owns one; it reads the engine's clock and
// logs what a routine throws.
class RoutineScheduler {
 public:
  RoutineScheduler(Log& log, const Time& time) : log_(log), time_(time) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs the first step at once; the handle is empty once it ended there.
  RoutineHandle start(Behaviour& owner, Routine routine);
  // A routine stopped from inside itself ends at its next wait.
  void stop(const Behaviour& owner, RoutineHandle handle);
  void stopAll(const Behaviour& owner);
  bool running(RoutineHandle handle) const;
  std::size_t count() const;

  // Resumes the routines that are due: with endOfFrame those waiting for the
  // end of the frame, else the others whose wait is over. A routine is never
  // resumed in the frame in which it yielded, and one started during the pass
  // waits for a later one.
  void runDue(bool endOfFrame);
  // Drops the routines that ended.
  void compact();
  // Ends every routine without resuming it.
  void clear();

 private:
  struct Entry {
    std::uint64_t id;
    Behaviour* owner;
    Routine::Handle handle;
    bool running = false;
    bool stopRequested = false;
    bool finished = false;
  };

  // Resumes one routine step; finishes or parks it afterwards.
  void resume(Entry& entry);
  void finish(Entry& entry);
  bool due(const Wait& w, bool endOfFrame) const;

  Log& log_;
  const Time& time_;
  std::vector<std::unique_ptr<Entry>> routines_;
  std::uint64_t seq_ = 0;
  bool holes_ = false;
};

}  // namespace platform
