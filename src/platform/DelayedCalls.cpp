#include "platform/DelayedCalls.h"

#include <algorithm>

#include "platform/Behaviour.h"
#include "platform/Time.h"

namespace platform {

void DelayedCalls::schedule(Behaviour& target, std::string_view handler, double due, double interval) {
  calls_.push_back({&target, std::string(handler), due, interval, ++seq_});
}

void DelayedCalls::cancel(const Behaviour& target, std::string_view handler) {
  for (auto& c : calls_)
    if (c.target == &target && (handler.empty() || c.handler == handler)) c.cancelled = true;
}

bool DelayedCalls::isScheduled(const Behaviour& target, std::string_view handler) const {
  return std::any_of(calls_.begin(), calls_.end(), [&](const Call& c) {
    return !c.cancelled && c.target == &target && (handler.empty() || c.handler == handler);
  });
}

std::size_t DelayedCalls::count() const {
  return static_cast<std::size_t>(
      std::count_if(calls_.begin(), calls_.end(), [](const Call& c) { return !c.cancelled; }));
}

void DelayedCalls::runDue(double now) {
  struct Due {
    double due;
    std::uint64_t seq;
  };
  std::vector<Due> due;
  const std::uint64_t lastSeq = seq_;
  for (const auto& c : calls_)
    if (!c.cancelled && c.due <= now + kDueTolerance && c.seq <= lastSeq) due.push_back({c.due, c.seq});
  if (due.empty()) return;
  std::sort(due.begin(), due.end(),
            [](const Due& a, const Due& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
  for (const Due& d : due) {
    // Look the call up again: an earlier handler may have cancelled it (and
    // calls_ may have grown). calls_ stays in the order of seq (appended with
    // a rising seq, erased in place), so a binary search finds it.
    auto it = std::lower_bound(calls_.begin(), calls_.end(), d.seq,
                               [](const Call& c, std::uint64_t seq) { return c.seq < seq; });
    if (it != calls_.end() && it->seq != d.seq) it = calls_.end();
    if (it == calls_.end() || it->cancelled) continue;
    Behaviour* target = it->target;
    const std::string handler = it->handler;
    if (it->interval > 0)
      it->due += it->interval;  // from its schedule, not from this frame
    else
      it->cancelled = true;
    target->callHandler(handler);
  }
  calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const Call& c) { return c.cancelled; }), calls_.end());
}

}  // namespace platform
