#include "platform/physics/WheelSolver.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <new>
#include <type_traits>
#include <vector>

#include "platform/physics/BulletSupport.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"

namespace platform {

using namespace physics_detail;

namespace wheel_solver {
namespace {

// Below this speed (m/s) slip readings and the curve lookup divide by it.
constexpr float kSlipSpeedFloor = 0.1f;
// The tyre's softness never uses a speed below this (m/s): near rest the tyre
// holds like a stiff constraint and a parked vehicle does not creep.
constexpr float kSoftSpeedFloor = 0.002f;
// Share of a bump-stop penetration removed per step.
constexpr float kBumpRecovery = 0.3f;

float signOf(float v) {
  return v < 0 ? -1.0f : 1.0f;
}

}  // namespace

// One constraint direction at a point of the body: the velocity along `dir`
// there is dir·v + angular·w; an impulse λ changes v by λ·dir/m and w by
// λ·invIAngular. Left unset until makeRow: only a grounded wheel has rows.
struct Row {
  btVector3 dir;
  btVector3 angular;
  btVector3 invIAngular;
  btScalar invMass;  // the body's inverse effective mass along the row
  btScalar ground;   // the ground's velocity along dir at the contact
};

Row makeRow(const btVector3& dir, const btVector3& rel, btScalar invM, const btMatrix3x3& invI) {
  Row r;
  r.dir = dir;
  r.angular = rel.cross(dir);
  r.invIAngular = invI * r.angular;
  r.invMass = invM + r.angular.dot(r.invIAngular);
  r.ground = 0;
  return r;
}

struct BodyState {
  btVector3 v, w;
  btScalar invM;

  btScalar velocity(const Row& r) const { return r.dir.dot(v) + r.angular.dot(w) - r.ground; }
  void apply(const Row& r, btScalar impulse) {
    v += r.dir * (impulse * invM);
    w += r.invIAngular * impulse;
  }
};

// The body as the step starts: where it is, how it moves now, and the
// velocity it would end the step with under its forces alone (gravity), which
// the rows act on so that a vehicle at rest stays at rest.
struct BodyFrame {
  btScalar invM;
  btMatrix3x3 invI;
  btTransform pose;
  btVector3 com;
  btVector3 vNow, wNow;
  btVector3 vPredicted, wPredicted;
};

BodyFrame frameOf(const btRigidBody& rb, float dt) {
  BodyFrame f;
  f.invM = rb.getInvMass();
  f.invI = rb.getInvInertiaTensorWorld();
  f.pose = rb.getWorldTransform();
  f.com = f.pose.getOrigin();
  f.vNow = rb.getLinearVelocity();
  f.wNow = rb.getAngularVelocity();
  f.vPredicted = f.vNow + rb.getTotalForce() * (f.invM * dt);
  f.wPredicted = f.wNow + f.invI * (rb.getTotalTorque() * dt);
  return f;
}

struct Contact {
  WheelCollider* wheel = nullptr;
  bool seen = false;      // the cast found ground (maybe beyond reach)
  bool grounded = false;  // within reach of the tyre
  float distance = 0;     // from the mount to the ground along the suspension (m)
  btVector3 point{0, 0, 0}, normal{0, 1, 0}, forward{0, 0, 1}, side{1, 0, 0};
  btVector3 up{0, 1, 0};                      // the suspension's axis
  btVector3 mount{0, 0, 0};                   // the mount's centre, world
  btVector3 rolling{0, 0, 1}, axle{1, 0, 0};  // the steered wheel's axes, world
  const btCollisionObject* ground = nullptr;
  int groundChild = -1;
  btRigidBody* groundBody = nullptr;  // dynamic ground, pushed back
  btVector3 groundVelocity{0, 0, 0};
  Row n, f, s;
  // Suspension: soft row along the normal.
  float springMass = 0, springGamma = 0, springBias = 0;
  float bumpTarget = 0, bumpMass = 0;
  // Tyre.
  float muF = 0, muS = 0;
  // The tyre rows' softness times the load, V / C, lengthwise and sideways.
  float softF = 0, softS = 0;
  // Wheel spin.
  float radius = 0, inertia = 0, omega0 = 0, omega = 0;
  // Fixed for the step: r²/I_w (a free wheel's share of the tyre row), the
  // brake's angular impulse and the rolling resistance per unit of load.
  float spinShare = 0, brakeImpulse = 0, rollingPerLoad = 0;
  float invInertia = 0, freeShare = 0;  // 1 / I_w; r²/I_w plus the tyre row's own k
  // Accumulated impulses this step (N·s).
  float lamN = 0, lamB = 0, lamF = 0, lamS = 0;
};
static_assert(std::is_trivially_destructible_v<Contact>);

// Scratch for one body's contacts: on the stack for any ordinary vehicle,
// and only as many as there are wheels are built.
class Contacts {
 public:
  explicit Contacts(std::size_t count) : count_(count) {
    if (count > kOnStack) {
      many_.resize(count);
      data_ = many_.data();
    } else {
      data_ = reinterpret_cast<Contact*>(storage_);
      for (std::size_t i = 0; i < count; ++i) new (&data_[i]) Contact;
    }
  }
  Contacts(const Contacts&) = delete;
  Contacts& operator=(const Contacts&) = delete;

  Contact* begin() { return data_; }
  Contact* end() { return data_ + count_; }
  const Contact* begin() const { return data_; }
  const Contact* end() const { return data_ + count_; }
  Contact& operator[](std::size_t i) { return data_[i]; }

 private:
  static constexpr std::size_t kOnStack = 8;
  alignas(Contact) unsigned char storage_[sizeof(Contact) * kOnStack];
  std::vector<Contact> many_;
  Contact* data_ = nullptr;
  std::size_t count_;
};

namespace {

// The spin a wheel ends with when only the brake impulse B acts on it.
float brakedSpin(float omega0, float brakeImpulse, float inertia) {
  if (std::abs(inertia * omega0) <= brakeImpulse) return 0;
  return omega0 - signOf(omega0) * brakeImpulse / inertia;
}

// ---------------------------------------------------------------- contact preparation

// The mount in the world and the steered wheel's axes: positive steer turns
// the rolling direction z towards the axle x about the up axis y.
void mountFrame(Contact& c, const btTransform& body, const Vec3& mountPos, const float (&mountBasis)[9], float cs,
                float sn) {
  const float* m = mountBasis;
  const btMatrix3x3 rotation(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
  const btTransform mount = body * btTransform(rotation, toBt(mountPos));
  const btMatrix3x3& basis = mount.getBasis();
  const btVector3 x = basis.getColumn(0), z = basis.getColumn(2);
  c.up = basis.getColumn(1);
  c.mount = mount.getOrigin();
  c.rolling = z * cs + x * sn;
  c.axle = x * cs - z * sn;
}

// How far the mount drops this step at the velocity `state` has now.
float lookaheadOf(const Contact& c, const btVector3& com, const BodyState& state, float dt) {
  const btVector3 mountVelocity = state.v + state.w.cross(c.mount - com);
  return std::max(0.0f, -c.up.dot(mountVelocity) * dt);
}

// The ray of a ray-cast wheel: from one radius above the mount down the
// travel, the tyre and the lookahead.
float rayLength(const WheelSettings& ws, float lookahead) {
  return ws.suspensionDistance + 2 * ws.radius + lookahead;
}

}  // namespace

// What the rays of one body's wheels may hit: the objects whose bounds meet
// the box round all of them, found with one broadphase query instead of one
// per ray. A ray that leaves the box (its mount dropping faster than
// expected) or a crowded box goes through the world's own ray test.
class Ground {
 public:
  Ground(btCollisionWorld& world, const btCollisionObject* self) : world_(world), self_(self) {}

  btCollisionWorld& world() { return world_; }

  void gather(const btVector3& lo, const btVector3& hi) {
    lo_ = lo;
    hi_ = hi;
    Gather g(*this);
    world_.getBroadphase()->aabbTest(lo, hi, g);
    gathered_ = count_ <= kMax;
  }

  void rayTest(const btVector3& from, const btVector3& to, FirstRayHit& cb) {
    if (!gathered_ || !inside(from) || !inside(to)) {
      world_.rayTest(from, to, cb);
      return;
    }
    btTransform fromT, toT;
    fromT.setIdentity();
    fromT.setOrigin(from);
    toT.setIdentity();
    toT.setOrigin(to);
    for (int i = 0; i < count_; ++i) {
      if (cb.m_closestHitFraction == btScalar(0)) return;
      btCollisionObject* co = found_[i];
      if (cb.needsCollision(co->getBroadphaseHandle()))
        btCollisionWorld::rayTestSingle(fromT, toT, co, co->getCollisionShape(), co->getWorldTransform(), cb);
    }
  }

 private:
  static constexpr int kMax = 16;

  struct Gather : btBroadphaseAabbCallback {
    explicit Gather(Ground& g) : g_(g) {}
    bool process(const btBroadphaseProxy* proxy) override {
      auto* co = static_cast<btCollisionObject*>(proxy->m_clientObject);
      if (co == g_.self_) return true;
      if (g_.count_ < kMax) g_.found_[g_.count_] = co;
      ++g_.count_;
      return true;
    }
    Ground& g_;
  };

  bool inside(const btVector3& p) const {
    return p.x() >= lo_.x() && p.y() >= lo_.y() && p.z() >= lo_.z() && p.x() <= hi_.x() && p.y() <= hi_.y() &&
           p.z() <= hi_.z();
  }

  btCollisionWorld& world_;
  const btCollisionObject* self_;
  btCollisionObject* found_[kMax] = {};
  int count_ = 0;
  bool gathered_ = false;
  btVector3 lo_{0, 0, 0}, hi_{0, 0, 0};
};

namespace {

// The box round the rays of all ray-cast wheels of a body, each with room
// for its mount to drop twice as fast as it does now, and 5 cm more.
void gatherGround(Ground& ground, const Contacts& contacts, const btVector3& com, const BodyState& state, float dt) {
  btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
  bool any = false;
  for (const Contact& c : contacts) {
    const WheelSettings& ws = c.wheel->settings();
    if (ws.cast != WheelCast::Ray) continue;
    const btVector3 from = c.mount + c.up * ws.radius;
    const btVector3 to = from - c.up * rayLength(ws, 2 * lookaheadOf(c, com, state, dt) + 0.05f);
    lo.setMin(from);
    lo.setMin(to);
    hi.setMax(from);
    hi.setMax(to);
    any = true;
  }
  if (any) ground.gather(lo, hi);
}

// Casts the wheel down its travel from one radius above the mount (so a mount
// pressed into the ground still finds it; the bump stop then pushes it out),
// looking further by how far the mount will drop this step so the pose after
// the step never hangs below the ground.
void castWheel(Contact& c, const WheelSettings& ws, const btVector3& com, const btCollisionObject* self, Ground& ground,
               const BodyState& state, float dt) {
  const btVector3& up = c.up;
  const btVector3& m = c.mount;
  const float r = ws.radius, travel = ws.suspensionDistance;
  const float lookahead = lookaheadOf(c, com, state, dt);

  if (ws.cast == WheelCast::Sphere) {
    btSphereShape sphere(r);
    const float length = travel + r + lookahead;
    const btVector3 from = m + up * r, to = from - up * length;
    FirstSweepHit cb(kSolidGroups, self);
    ground.world().convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                   btTransform(btQuaternion::getIdentity(), to), cb, 0);
    if (!cb.object) return;
    c.distance = cb.m_closestHitFraction * length;  // the centre's drop below the mount, plus the radius
    c.point = cb.point;
    c.normal = cb.normal;
    c.ground = cb.object;
    c.groundChild = cb.child;
  } else {
    const float length = rayLength(ws, lookahead);
    const btVector3 from = m + up * r, to = from - up * length;
    FirstRayHit cb(from, to, kSolidGroups, self);
    ground.rayTest(from, to, cb);
    if (!cb.hasHit()) return;
    c.distance = cb.m_closestHitFraction * length - r;
    c.point = cb.point();
    c.normal = cb.normal;
    c.ground = cb.m_collisionObject;
    c.groundChild = cb.child;
  }
  c.seen = true;
  c.grounded = c.distance <= travel + r;
  if (c.normal.length2() < 1e-12f) c.normal = up;
  c.normal.normalize();
  if (c.normal.dot(up) < 0) c.normal = -c.normal;
}

// The contact frame at a grounded wheel (normal, rolling and axle directions
// in the ground plane, their rows) and the ground's velocity there.
void frameContact(Contact& c, const BodyFrame& body) {
  const btVector3 &forward = c.rolling, &right = c.axle;
  if (const btRigidBody* g = btRigidBody::upcast(c.ground)) {
    c.groundVelocity = g->getVelocityInLocalPoint(c.point - g->getCenterOfMassPosition());
    if (!g->isStaticOrKinematicObject()) c.groundBody = const_cast<btRigidBody*>(g);
  }
  btVector3 side = right - c.normal * c.normal.dot(right);
  if (side.length2() < 1e-8f) side = c.normal.cross(forward);
  c.side = side.normalized();
  c.forward = c.side.cross(c.normal).normalized();
  const btVector3 rel = c.point - body.com;
  c.n = makeRow(c.normal, rel, body.invM, body.invI);
  c.f = makeRow(c.forward, rel, body.invM, body.invI);
  c.s = makeRow(c.side, rel, body.invM, body.invI);
  c.n.ground = c.normal.dot(c.groundVelocity);
  c.f.ground = c.forward.dot(c.groundVelocity);
  c.s.ground = c.side.dot(c.groundVelocity);
}

// Spring and damper as a soft constraint (implicit in the step): with the
// row's effective mass m, stiffness m·ω² and damping 2·ζ·m·ω. Bump stop: the
// mount may close the gap to the ground (less one radius) this step but no
// more; a negative gap is pushed out.
void prepareSuspension(Contact& c, const WheelSettings& ws, float dt) {
  const float travel = ws.suspensionDistance;
  const float compression = travel + c.radius - c.distance;
  // With c + h·k_s = m·ω·(2ζ + h·ω): γ = (1/m)·G with G = 1 / (h·ω·(2ζ + h·ω)),
  // the row's mass 1 / (1/m + γ) = m / (1 + G), and β = h·ω / (2ζ + h·ω);
  // only m depends on the contact.
  const float m = 1.0f / c.n.invMass;
  const float omegaN = kTwoPi * std::max(ws.springFrequency, 0.01f);
  const float share = 2.0f * std::max(ws.dampingRatio, 0.0f) + dt * omegaN;
  const float g = 1.0f / (dt * omegaN * share);
  c.springGamma = c.n.invMass * g;
  c.springMass = m / (1.0f + g);
  c.springBias = -(dt * omegaN / share) * compression / dt;
  const float cosine = std::max(c.normal.dot(c.up), 0.2f);
  const float gap = (c.distance - c.radius) * cosine;
  c.bumpTarget = gap >= 0 ? -gap / dt : -kBumpRecovery * gap / dt;
  c.bumpMass = m;
}

// Grip limits and softness from the slip the step starts with.
void prepareTyre(Contact& c, float wheelOmega, const WheelSettings& ws, const WheelConstants& d,
                 const BodyFrame& body) {
  const btVector3 rel = c.point - body.com;
  const btVector3 vc = body.vNow + body.wNow.cross(rel) - c.groundVelocity;
  const float vf = c.forward.dot(vc), vs = c.side.dot(vc);
  const float floor = std::max(std::abs(vf), kSlipSpeedFloor);
  const float kappa = (wheelOmega * c.radius - vf) / floor;
  c.muF = std::max(ws.forwardFriction.limit(kappa), 0.0f);
  // Up to the extremum the limit is flat: the slip angle is only needed
  // beyond it (|α| ≤ x_e exactly when |v_s| ≤ tan(x_e)·floor).
  const float muS = std::abs(vs) <= d.sideGripRatio * floor ? ws.sidewaysFriction.extremumValue
                                                            : ws.sidewaysFriction.limit(std::atan2(vs, floor));
  c.muS = std::max(muS, 0.0f);
  const float softSpeed = std::max(std::abs(vf), kSoftSpeedFloor);
  c.softF = softSpeed * d.invStiffnessF;
  c.softS = softSpeed * d.invStiffnessS;
}

// Last step's impulses as the first guess, clamped to this step's limits.
void warmStart(Contact& c, float normal, float forward, float sideways, BodyState& state) {
  c.lamN = std::max(normal, 0.0f);
  const float limitF = c.muF * c.lamN, limitS = c.muS * c.lamN;
  c.lamF = std::clamp(forward, -limitF, limitF);
  c.lamS = std::clamp(sideways, -limitS, limitS);
  state.apply(c.n, c.lamN);
  state.apply(c.f, c.lamF);
  state.apply(c.s, c.lamS);
}

// ---------------------------------------------------------------- suspension rows

// The soft spring row, then the bump stop's speculative row, along the normal.
void solveSuspension(Contact& c, BodyState& state) {
  const float jv = state.velocity(c.n);
  const float spring = std::max(0.0f, c.lamN - c.springMass * (jv + c.springBias + c.springGamma * c.lamN));
  state.apply(c.n, spring - c.lamN);
  // The spring's impulse changed the velocity along the row by Δλ·k.
  const float jv2 = jv + (spring - c.lamN) * c.n.invMass;
  c.lamN = spring;
  const float bump = std::max(0.0f, c.lamB + (c.bumpTarget - jv2) * c.bumpMass);
  if (bump == c.lamB) return;  // the stop is idle (nearly always)
  state.apply(c.n, bump - c.lamB);
  c.lamB = bump;
}

// ---------------------------------------------------------------- friction rows

// The tyre and the wheel spin at one contact, given the current load.
void solveTyre(Contact& c, BodyState& body) {
  const float load = c.lamN + c.lamB;
  const float r = c.radius, inertia = c.inertia;
  const float brake = c.brakeImpulse + c.rollingPerLoad * std::max(load, 0.0f);
  float lf = 0, ls = 0;
  if (load > 1e-7f) {
    const float limitF = c.muF * load, limitS = c.muS * load;
    // Soft rows: the impulse follows the slip the step ends with, with the
    // curve's slope (coefficient per slip) times the load; near rest that is
    // stiff, so the tyre holds. With softness γ = soft / load, the row's
    // λ = −v / (k + γ) is taken as −v·load / (k·load + soft).
    const float vf0 = body.velocity(c.f) - c.lamF * c.f.invMass;
    const float vs0 = body.velocity(c.s) - c.lamS * c.s.invMass;
    ls = std::clamp(-vs0 * load / (c.s.invMass * load + c.softS), -limitS, limitS);
    // First as if the wheel were held by its brake.
    lf = std::clamp(-vf0 * load / (c.f.invMass * load + c.softF), -limitF, limitF);
    const float need = lf * r - inertia * c.omega0;
    if (std::abs(need) > brake) {
      // The brake slips: it gives its full torque against the spin and the
      // wheel turns with the tyre.
      const float b = need > 0 ? brake : -brake;
      lf = ((c.omega0 + b * c.invInertia) * r - vf0) * load / (c.freeShare * load + c.softF);
      lf = std::clamp(lf, -limitF, limitF);
    }
    // Both directions share one friction ellipse:
    // (λ_f / L_f)² + (λ_s / L_s)² ≤ 1, scaled by L_f·L_s.
    if (limitF > 0 && limitS > 0) {
      const float a = lf * limitS, b = ls * limitF, both = limitF * limitS;
      const float e = a * a + b * b;
      if (e > both * both) {
        const float k = both / std::sqrt(e);
        lf *= k;
        ls *= k;
      }
    }
  }
  // The spin that goes with the final tyre impulse; a brake never reverses it.
  const float need = lf * r - inertia * c.omega0;
  if (std::abs(need) <= brake) {
    c.omega = 0;
  } else {
    const float b = need > 0 ? brake : -brake;
    c.omega = c.omega0 + (b - lf * r) * c.invInertia;
    if (c.omega * b > 0) c.omega = 0;
  }
  body.apply(c.f, lf - c.lamF);
  body.apply(c.s, ls - c.lamS);
  c.lamF = lf;
  c.lamS = ls;
}

}  // namespace
}  // namespace wheel_solver

using namespace wheel_solver;

// Everything a wheel's rows need this step. The cast looks ahead with the
// state the wheels before it left (their warm start included).
void WheelSolver::prepareContact(Contact& c, WheelCollider& w, const RigidBody& owner, const BodyFrame& body,
                                 BodyState& state, Ground& ground, float dt) {
  const WheelSettings& ws = w.settings_;
  const WheelConstants& d = w.derived_;
  c.radius = d.radius;
  c.inertia = d.inertia;
  c.omega0 = w.omega_ + w.motorTorque_ * dt * d.invInertia;
  c.omega = c.omega0;
  c.spinShare = d.spinShare;
  c.invInertia = d.invInertia;
  c.brakeImpulse = w.brakeTorque_ * dt;
  c.rollingPerLoad = d.rollingPerLoad;
  castWheel(c, ws, body.com, owner.bullet(), ground, state, dt);
  if (!c.grounded) return;
  frameContact(c, body);
  c.freeShare = c.spinShare + c.f.invMass;
  prepareSuspension(c, ws, dt);
  prepareTyre(c, w.omega_, ws, d, body);
  if (w.grounded_) warmStart(c, w.normalImpulse_, w.forwardImpulse_, w.sidewaysImpulse_, state);
}

// ---------------------------------------------------------------- write-back

// A wheel with no ground in reach: it hangs, and only its brake acts on its spin.
void WheelSolver::writeHanging(const Contact& c, WheelCollider& w, const BodyState& state, const BodyFrame& body,
                               float dt) {
  const WheelSettings& ws = w.settings_;
  w.grounded_ = false;
  w.ground_.reset();
  w.groundSerial_ = 0;
  w.extension_ = ws.suspensionDistance;
  if (c.seen) {
    // Ground just out of reach: the wheel hangs no lower than it after the step.
    const float cosine = std::max(c.normal.dot(c.up), 0.2f);
    const btVector3 at = state.v + state.w.cross(c.point - body.com);
    const float distanceAfter = c.distance + dt * c.normal.dot(at) / cosine;
    w.extension_ = std::clamp(distanceAfter - c.radius, 0.0f, ws.suspensionDistance);
  }
  w.omega_ = brakedSpin(c.omega0, w.brakeTorque_ * dt, c.inertia);
  w.normalImpulse_ = w.forwardImpulse_ = w.sidewaysImpulse_ = 0;
}

// A grounded wheel: the reaction on dynamic ground, the wheel's state and its
// readings from the solved velocity.
void WheelSolver::writeGrounded(const Contact& c, WheelCollider& w, const BodyState& state, float dt) {
  const WheelSettings& ws = w.settings_;
  if (c.groundBody) {
    const btVector3 p = c.normal * (c.lamN + c.lamB) + c.forward * c.lamF + c.side * c.lamS;
    c.groundBody->applyImpulse(-p, c.point - c.groundBody->getCenterOfMassPosition());
    c.groundBody->activate();
  }
  const float vf = state.velocity(c.f);
  const float vs = state.velocity(c.s);
  const float floor = std::max(std::abs(vf), kSlipSpeedFloor);
  w.grounded_ = true;
  // Where the wheel stands once the body has moved this step: the distance
  // to the ground changes with the separation speed at the tyre.
  const float cosine = std::max(c.normal.dot(c.up), 0.2f);
  const float distanceAfter = c.distance + dt * state.velocity(c.n) / cosine;
  w.extension_ = std::clamp(distanceAfter - c.radius, 0.0f, ws.suspensionDistance);
  w.omega_ = c.omega;
  w.normalImpulse_ = c.lamN;
  w.forwardImpulse_ = c.lamF;
  w.sidewaysImpulse_ = c.lamS;
  w.hit_.point = toGlm(c.point);
  w.hit_.normal = toGlm(c.normal);
  w.hit_.forwardDir = toGlm(c.forward);
  w.hit_.sidewaysDir = toGlm(c.side);
  w.hit_.force = (c.lamN + c.lamB) / dt;
  w.hit_.forwardSlip = (c.omega * c.radius - vf) / floor;
  w.sideSpeed_ = vs;
  w.slipFloor_ = floor;
  Collider* ground = colliderOf(c.ground, c.groundChild);
  // Serials are never reused: the same serial is the same, living collider,
  // and its handle is kept.
  const std::uint64_t serial = ground ? ground->serial() : 0;
  if (serial != w.groundSerial_ || serial == 0) {
    w.ground_ = Handle<Collider>(ground);
    w.groundSerial_ = serial;
  }
}

void WheelSolver::writeBack(const Contact& c, const BodyState& state, const BodyFrame& body, float dt) {
  WheelCollider& w = *c.wheel;
  w.appliedBrake_ = w.brakeTorque_;
  w.appliedSteer_ = w.steerAngle_;
  if (c.grounded)
    writeGrounded(c, w, state, dt);
  else
    writeHanging(c, w, state, body, dt);
  // fmod leaves an angle under 2π in size as it is.
  w.spin_ += w.omega_ * dt;
  if (!(w.spin_ < kTwoPi && w.spin_ > -kTwoPi)) w.spin_ = std::fmod(w.spin_, kTwoPi);
  if (w.spin_ < 0) w.spin_ += kTwoPi;
}

void WheelSolver::solve(RigidBody& owner, btCollisionWorld& world, float dt, int passes) {
  btRigidBody& rb = *owner.rb_;
  const auto& wheels = owner.wheels_;
  if (wheels.empty() || !rb.isActive() || rb.getInvMass() <= 0) return;

  const BodyFrame body = frameOf(rb, dt);
  BodyState state{body.vPredicted, body.wPredicted, body.invM};
  Contacts contacts(wheels.size());
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    WheelCollider& w = *wheels[i];
    contacts[i].wheel = wheels[i];
    if (w.steerAngle_ != w.steerOf_) {
      const float angle = btRadians(w.steerAngle_);
      w.steerOf_ = w.steerAngle_;
      w.steerCos_ = std::cos(angle);
      w.steerSin_ = std::sin(angle);
    }
    mountFrame(contacts[i], body.pose, w.mountPosition_, w.mountBasis_, w.steerCos_, w.steerSin_);
  }
  Ground ground(world, owner.bullet());
  gatherGround(ground, contacts, body.com, state, dt);
  for (std::size_t i = 0; i < wheels.size(); ++i)
    prepareContact(contacts[i], *wheels[i], owner, body, state, ground, dt);

  // Gauss-Seidel: the suspension rows of every wheel, then the tyre rows of
  // every wheel, each row seeing the velocity the rows before it left.
  for (int pass = 0; pass < passes; ++pass) {
    for (Contact& c : contacts)
      if (c.grounded) solveSuspension(c, state);
    for (Contact& c : contacts)
      if (c.grounded) solveTyre(c, state);
  }

  // Hand the change to Bullet: its solver adds gravity again on top.
  rb.setLinearVelocity(body.vNow + (state.v - body.vPredicted));
  rb.setAngularVelocity(body.wNow + (state.w - body.wPredicted));
  for (const Contact& c : contacts) writeBack(c, state, body, dt);
}

}  // namespace platform
