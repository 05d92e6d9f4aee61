#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

namespace platform {

// Something a routine can wait for: a download, a scene load, ... The
// producer marks it done on the main thread.
class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  virtual bool isDone() const { return done_; }
  void markDone() { done_ = true; }

 private:
  bool done_ = false;
};

// What a suspended routine waits for.
struct Wait {
  enum class Kind { None, Seconds, NextFrame, EndOfFrame, Async, Routine } kind = Kind::None;
  double seconds = 0;                         // Seconds: the delay, in scaled game time
  double until = 0;                           // Seconds: game time at which it is due (set when yielded)
  std::uint64_t frame = 0;                    // the frame in which the wait was yielded
  std::shared_ptr<AsyncOperation> operation;  // Async
  std::uint64_t routineId = 0;                // Routine: wait until that routine ended
};

class RoutineScheduler;

// The return type of a resumable routine (a C++20 coroutine):
//   Routine Foo::Blink() { for (;;) { ...; co_await waitSeconds(0.5); } }
// Start it with Behaviour::startRoutine(Blink()); the first step runs at once.
class Routine {
 public:
  struct promise_type {
    Wait wait;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    // co_await Wait{...}
    struct WaitAwaiter {
      promise_type& p;
      Wait w;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<>) noexcept { p.wait = std::move(w); }
      void await_resume() const noexcept {}
    };
    WaitAwaiter await_transform(Wait w) { return {*this, std::move(w)}; }
    WaitAwaiter await_transform(std::shared_ptr<AsyncOperation> op) {
      Wait w;
      w.kind = Wait::Kind::Async;
      w.operation = std::move(op);
      return {*this, std::move(w)};
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }

  Handle release() { return std::exchange(h_, {}); }
  bool valid() const { return static_cast<bool>(h_); }

 private:
  Handle h_;
};

// The waits a routine can yield.
inline Wait waitSeconds(double seconds) {
  Wait w;
  w.kind = Wait::Kind::Seconds;
  w.seconds = seconds;
  return w;
}
inline Wait nextFrame() {
  Wait w;
  w.kind = Wait::Kind::NextFrame;
  return w;
}
inline Wait endOfFrame() {
  Wait w;
  w.kind = Wait::Kind::EndOfFrame;
  return w;
}

// Identifies a started routine; a default one (id 0) is no routine.
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

// Waits until another routine has ended.
inline Wait waitFor(RoutineHandle r) {
  Wait w;
  w.kind = Wait::Kind::Routine;
  w.routineId = r.id;
  return w;
}

}  // namespace platform
