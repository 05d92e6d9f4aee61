#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

class Behaviour;

// A number for each component class that has a list of live components,
// the same in every engine.
std::size_t newLiveListId();
template <class T>
std::size_t liveListId() {
  static const std::size_t id = newLiveListId();
  return id;
}

// The live components of one class (enabled on an active object: between
// their onEnable and their onDisable), so a backend or a finder reaches them
// without walking the scene. Walks go in hierarchy order (the scene, then
// the survivors, depth first; components in the order they were added).
//
// Removal leaves a hole until no walk is under way, so a component that is
// disabled or destroyed while the list is walked is skipped and never
// touched again; one that becomes live during a walk waits for the next walk.
class LiveList {
 public:
  LiveList(std::size_t id, bool (*isMember)(const Behaviour&)) : id_(id), isMember_(isMember) {}
  LiveList(const LiveList&) = delete;
  LiveList& operator=(const LiveList&) = delete;

  bool isMember(const Behaviour& b) const { return isMember_(b); }
  void add(Behaviour& b);
  // Empties b's place (index: where b's own record says it is).
  void removeAt(const Behaviour& b, std::size_t index);
  std::size_t size() const { return items_.size() - holes_; }

  // Calls fn(Behaviour&) for each member. `orderVersion` tells whether the
  // objects' hierarchy order keys changed since the list was last sorted.
  template <class Fn>
  void walk(std::uint64_t orderVersion, Fn&& fn) {
    if (walking_ == 0) order(orderVersion);
    struct Walking {
      LiveList& list;
      explicit Walking(LiveList& l) : list(l) { ++list.walking_; }
      ~Walking() {
        if (--list.walking_ == 0 && list.holes_) list.compact();
      }
    } walking(*this);
    const std::size_t n = items_.size();  // members added meanwhile wait for the next walk
    for (std::size_t i = 0; i < n; ++i)
      if (Behaviour* b = items_[i]) fn(*b);
  }

 private:
  void order(std::uint64_t orderVersion);
  void compact();
  void setSlot(Behaviour& b, std::size_t index) const;

  std::size_t id_;
  bool (*isMember_)(const Behaviour&);
  std::vector<Behaviour*> items_;  // null: removed during a walk
  std::size_t holes_ = 0;
  bool unsorted_ = false;
  std::uint64_t orderedAt_ = 0;
  int walking_ = 0;
};

// Every list of one engine, made on first use.
class LiveComponents {
 public:
  // The list for `id`, or null while nobody asked for it.
  LiveList* find(std::size_t id) const { return id < lists_.size() ? lists_[id].get() : nullptr; }
  LiveList& create(std::size_t id, bool (*isMember)(const Behaviour&));
  // Into (out of) every list whose class it is an instance of.
  void add(Behaviour& b);
  void remove(Behaviour& b);

 private:
  // The lists an instance of b's class belongs to, worked out once per class.
  const std::vector<LiveList*>& listsOf(const Behaviour& b);

  std::vector<std::unique_ptr<LiveList>> lists_;  // by id
  std::vector<LiveList*> made_;                   // the lists made so far
  std::unordered_map<std::type_index, std::vector<LiveList*>> byClass_;
};

}  // namespace platform
