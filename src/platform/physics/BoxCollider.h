#pragma once

#include "platform/physics/Collider.h"

namespace platform {

// A box of `size` (full extents, m), centred on center().
class BoxCollider final : public Collider {
  OFFROAD_CLASS(BoxCollider)

 public:
  explicit BoxCollider(const Vec3& size = Vec3(1)) : size_(size) {}
  const Vec3& size() const { return size_; }
  void setSize(const Vec3& size);

 protected:
  std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const override;
  float volume(const Vec3& scale) const override;

 private:
  Vec3 size_;
};

}  // namespace platform
