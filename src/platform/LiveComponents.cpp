/*
 * Keeps the lists of live components by class and their order. Each behaviour records its index in
 * every list it is in, so removal goes straight to its place without a search. Whatever moves an
 * item must therefore update that record through setSlot().
 */
#include "platform/LiveComponents.h"

#include <algorithm>
#include <typeinfo>

#include "platform/Behaviour.h"
#include "platform/SceneObject.h"

namespace platform {

std::size_t newLiveListId() {
  static std::size_t next = 0;
  return next++;
}

void LiveList::setSlot(Behaviour& b, std::size_t index) const {
  for (auto& [list, slot] : b.liveListSlots_)
    if (list == id_) {
      slot = index;
      return;
    }
  b.liveListSlots_.emplace_back(id_, index);
}

void LiveList::add(Behaviour& b) {
  setSlot(b, items_.size());
  items_.push_back(&b);
  unsorted_ = true;
}

void LiveList::removeAt(const Behaviour& b, std::size_t index) {
  // An index that no longer matches this behaviour is ignored, so another member's place is not
  // emptied.
  if (index >= items_.size() || items_[index] != &b) return;
  items_[index] = nullptr;
  ++holes_;
}

// Moves items, so it runs only while no walk is under way.
void LiveList::compact() {
  std::size_t out = 0;
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (Behaviour* b = items_[i]) {
      if (i != out) setSlot(*b, out);
      items_[out++] = b;
    }
  items_.resize(out);
  holes_ = 0;
}

void LiveList::order(std::uint64_t orderVersion) {
  // Holes go first because the comparison below dereferences every item.
  if (holes_) compact();
  if (!unsorted_ && orderedAt_ == orderVersion) return;
  // Hierarchy order: the object's place, then the component's on the object.
  auto before = [](const Behaviour* a, const Behaviour* b) {
    const std::uint64_t oa = a->object().hierarchyOrder_, ob = b->object().hierarchyOrder_;
    return oa != ob ? oa < ob : a->componentIndex() < b->componentIndex();
  };
  if (!std::is_sorted(items_.begin(), items_.end(), before)) {
    std::sort(items_.begin(), items_.end(), before);
    for (std::size_t i = 0; i < items_.size(); ++i) setSlot(*items_[i], i);
  }
  unsorted_ = false;
  orderedAt_ = orderVersion;
}

LiveList& LiveComponents::create(std::size_t id, bool (*isMember)(const Behaviour&)) {
  if (id >= lists_.size()) lists_.resize(id + 1);
  if (!lists_[id]) {
    lists_[id] = std::make_unique<LiveList>(id, isMember);
    made_.push_back(lists_[id].get());
    // The cached answers were worked out without the new list, so they are dropped and rebuilt on
    // demand.
    byClass_.clear();
  }
  return *lists_[id];
}

const std::vector<LiveList*>& LiveComponents::listsOf(const Behaviour& b) {
  // Keyed by the dynamic type, so membership is tested once per concrete class.
  auto [it, fresh] = byClass_.try_emplace(std::type_index(typeid(b)));
  if (fresh)
    for (LiveList* list : made_)
      if (list->isMember(b)) it->second.push_back(list);
  return it->second;
}

void LiveComponents::add(Behaviour& b) {
  if (made_.empty()) return;
  for (LiveList* list : listsOf(b)) list->add(b);
}

void LiveComponents::remove(Behaviour& b) {
  for (const auto& [id, index] : b.liveListSlots_)
    if (LiveList* list = find(id)) list->removeAt(b, index);
  b.liveListSlots_.clear();
}

}  // namespace platform
