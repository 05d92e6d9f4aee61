#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace platform {

class Behaviour;

// A behaviour class's named public handlers, registered once per class. The
// same table serves delayed and repeating calls, UI button bindings and the
// scenario runner's `call`.
class HandlerTable {
 public:
  struct Entry {
    std::function<void(Behaviour&, int)> fn;
    bool takesArgument = false;
  };

  template <class T>
  HandlerTable& add(std::string name, void (T::*method)()) {
    entries_[std::move(name)] = {[method](Behaviour& b, int) { (static_cast<T&>(b).*method)(); }, false};
    return *this;
  }
  template <class T>
  HandlerTable& add(std::string name, void (T::*method)(int)) {
    entries_[std::move(name)] = {[method](Behaviour& b, int arg) { (static_cast<T&>(b).*method)(arg); }, true};
    return *this;
  }
  // Adds every handler of a base class's table (a derived class keeps them).
  HandlerTable& inherit(const HandlerTable* base) {
    if (base)
      for (const auto& [name, entry] : base->entries_) entries_.emplace(name, entry);
    return *this;
  }

  const Entry* find(std::string_view name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
  }
  const std::map<std::string, Entry, std::less<>>& entries() const { return entries_; }

 private:
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace platform
