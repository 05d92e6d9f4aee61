#pragma once

#include <memory>

namespace platform {

// Base of everything that a checked handle can point at (scene objects,
// components). When the object dies, every handle to it reads null.
class Trackable {
 public:
  Trackable() : self_(std::make_shared<Trackable*>(this)) {}
  Trackable(const Trackable&) = delete;
  Trackable& operator=(const Trackable&) = delete;
  virtual ~Trackable() { *self_ = nullptr; }

  std::weak_ptr<Trackable*> token() const { return self_; }

 private:
  std::shared_ptr<Trackable*> self_;
};

// A handle that knows when its target is gone: get() is null after the target
// was destroyed. Anything that can outlive a scene holds one of these instead
// of a plain pointer.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(T* target) {  // NOLINT(google-explicit-constructor): a handle stands in for a pointer
    if (target) {
      token_ = static_cast<const Trackable*>(target)->token();
      ptr_ = target;
    }
  }

  T* get() const {
    auto locked = token_.lock();
    return (locked && *locked) ? ptr_ : nullptr;
  }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool alive() const { return get() != nullptr; }
  void reset() {
    token_.reset();
    ptr_ = nullptr;
  }
  // Compares targets (a dead handle equals nothing but another dead one).
  bool operator==(const Handle& other) const { return get() == other.get(); }

 private:
  std::weak_ptr<Trackable*> token_;
  T* ptr_ = nullptr;
};

}  // namespace platform
