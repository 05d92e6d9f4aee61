#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Behaviour;

// Delayed and repeating calls of behaviours' named handlers, due at a game
// time. The engine owns one and runs the due calls once a frame.
class DelayedCalls {
 public:
  // A call of `handler` on `target` at game time `due`, then every `interval`
  // seconds after its schedule (0: once).
  void schedule(Behaviour& target, std::string_view handler, double due, double interval);
  // Every pending call of `target` to `handler`; empty: every call of `target`.
  void cancel(const Behaviour& target, std::string_view handler);
  bool isScheduled(const Behaviour& target, std::string_view handler) const;
  std::size_t count() const;

  // Runs the calls due at game time `now`, earliest first (ties in the order
  // they were asked for). A repeating call runs at most once and moves on by
  // its interval; calls asked for while these run wait for the next pass.
  void runDue(double now);

 private:
  struct Call {
    Behaviour* target;
    std::string handler;
    double due;
    double interval;  // 0: once
    std::uint64_t seq;
    bool cancelled = false;
  };

  std::vector<Call> calls_;  // in the order of seq
  std::uint64_t seq_ = 0;
};

}  // namespace platform
