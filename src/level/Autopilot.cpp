/*
 * Steers a vehicle along a path by working out a wanted throttle, brake and steer, then setting
 * pressed flags on the input's buttons. onStart picks the tuning and measures the axles before
 * resetProgress builds the speed profile from them. On each running frame onUpdate takes the rear
 * axle's pose, finds its station on the path and updates mode_, and drive or recover returns a
 * Command for press to turn into buttons. Blocks and wrong headings lead through Reverse, and for
 * a wrong heading Turn, back to Drive. Its timers compare against clock_, which advances only
 * while the bot is engaged and ready.
 */
#include "level/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "vehicle/JSCustomButton.h"
#include "vehicle/JSInputController.h"
#include "vehicle/JsVehicleController.h"

OFFROAD_HANDLERS(Autopilot, .add("Engage", &Autopilot::engage).add("Disengage", &Autopilot::disengage))

using platform::Vec3;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegrees = kPi / 180;

// Button slots, in the order the bot keeps them.
enum Slot { kAccelerate, kReverse, kLeft, kRight, kBrake, kSlots };

// Recovery and give-up thresholds.
constexpr float kSlowSpeed = 1;         // m/s: under this with the throttle on counts as held up ...
constexpr float kSlowTime = 2;          // ... for this long
constexpr float kProgressDistance = 2;  // m the station must gain ...
constexpr float kProgressTime = 4;      // ... within this time
// Wider than kFacingAgain, so a recovery that ended by facing the path leaves 15 degrees before
// another can start.
constexpr float kWrongWay = 40 * kDegrees;
constexpr float kFacingAgain = 25 * kDegrees;
constexpr float kBrakeBeforeTurning = 5;  // m/s: faster than this facing the wrong way, brake first
constexpr float kReverseTime = 2;
constexpr float kReverseDistance = 4;
constexpr float kTurnTime = 5;
constexpr float kFailureWindow = 20;
constexpr int kFailuresToGiveUp = 3;
// Compared with the vertical part of the vehicle's up vector: 0.3 is a tilt of about 72.5 degrees.
constexpr float kUprightDot = 0.3f;
constexpr float kFlippedTime = 2;
constexpr float kAvoidOffset = 3;   // m the line moves aside after a block ...
constexpr float kAvoidLength = 15;  // ... for this far along the path
constexpr float kEdgeMargin = 1.5f; // m the line keeps inside the corridor's edge
constexpr float kFinishMargin = 0.5f;

Vec3 flat(const Vec3& v) {
  return {v.x, 0, v.z};
}

// The fallback covers a vector that is vertical or zero, which has no horizontal direction to
// normalise.
Vec3 flatUnit(const Vec3& v, const Vec3& fallback) {
  const Vec3 f = flat(v);
  const float n = glm::length(f);
  return n > 1e-6f ? f / n : fallback;
}

Vec3 rightOf(const Vec3& forward) {
  return {forward.z, 0, -forward.x};
}

// Heading 0 points along +z and grows towards +x, so a growing heading turns right, in agreement
// with rightOf.
Vec3 direction(float heading) {
  return {std::sin(heading), 0, std::cos(heading)};
}

// The garage index in a vehicle root's name "Truck[i]", or -1.
int garageIndex(const std::string& name) {
  int index = -1;
  char close = 0;
  // Both conversions must succeed, so "Truck[3]" gives 3 while "Truck[3" stops after the number
  // and gives -1. Text after the bracket is ignored.
  if (std::sscanf(name.c_str(), "Truck[%d%c", &index, &close) == 2 && close == ']') return index;
  return -1;
}

}  // namespace

AutopilotTuning autopilotTuning(int index) {
  // topSpeed, lateralAccel, brakeFriction, driveAccel; then the steepest climb.
  struct Row {
    float topSpeed, lateralAccel, brakeFriction, driveAccel, climb;
  };
  // Measured on the proving ground (tests/level/AutopilotCalibration.cpp):
  // a(v) from rest, top speed, braking from speed and circles at rising
  // speed, with margins taken off.
  static constexpr Row kRows[] = {
      {18, 5.0f, 0.6f, 3.0f, 20},  // Scout
      {18, 5.0f, 0.6f, 3.0f, 20},  // Ranger
      {18, 5.0f, 0.6f, 3.0f, 20},  // Patrol
      {14, 4.5f, 0.5f, 2.5f, 20},  // Hauler
      {20, 5.0f, 0.6f, 3.0f, 20},  // Rally
  };
  AutopilotTuning t;
  // Unknown vehicles get lower limits than every row. The lookahead and prediction fields keep the
  // struct's defaults in both cases.
  if (index < 0 || index >= static_cast<int>(std::size(kRows))) {
    t.limits.topSpeed = 10;
    t.limits.lateralAccel = 3.5f;
    t.limits.brakeFriction = 0.4f;
    t.limits.driveAccel = 2;
    t.maxClimbDegrees = 10;
    return t;
  }
  const Row& r = kRows[index];
  t.limits.topSpeed = r.topSpeed;
  t.limits.lateralAccel = r.lateralAccel;
  t.limits.brakeFriction = r.brakeFriction;
  t.limits.driveAccel = r.driveAccel;
  t.maxClimbDegrees = r.climb;
  return t;
}

// Tries one frame of each choice and keeps the smallest error. With current 0.2, wanted 0.5 and a
// step of 0.06, releasing or pressing left gives 0.14 and right gives 0.26, so right wins.
int chooseSteerButton(float current, float wanted, float rate, float dt) {
  int best = 0;
  float bestError = std::abs(platform::moveTowards(current, 0, rate * dt) - wanted);
  for (int side : {-1, 1}) {
    const float error = std::abs(platform::moveTowards(current, static_cast<float>(side), rate * dt) - wanted);
    // The small margin makes a side button beat releasing by more than rounding noise.
    if (error < bestError - 1e-6f) {
      best = side;
      bestError = error;
    }
  }
  return best;
}

// Coasts from 0.5 m/s under the wanted speed to 1 m/s over it, which keeps the pedals from
// flickering around the target.
Pedals choosePedals(float speed, float wanted, unsigned frame) {
  Pedals p;
  const float over = speed - wanted;
  if (speed < wanted - 0.5f) {
    p.accelerate = true;
  } else if (over > 1) {
    // The share of braked frames grows with the excess: 1.5 m/s over gives ceil(1.25) = 2 frames
    // in 5, and anything above 4.8 gives all 5.
    const unsigned k = static_cast<unsigned>(std::min(5.0f, std::ceil(5 * over / 6)));
    p.brake = frame % 5 < k;
  }
  return p;
}

float pursuitSteer(const Vec3& rear, const Vec3& forward, const Vec3& target, float wheelbase) {
  const Vec3 d = flat(target - rear);
  const float x = glm::dot(d, rightOf(forward));
  const float z = glm::dot(d, forward);
  const float distance = std::sqrt(x * x + z * z);
  // A target on the axle itself has no direction, and the division below would fail.
  if (distance < 1e-3f) return 0;
  // A target behind: the tightest turn towards its side.
  if (z <= 0) return x < 0 ? -kPi / 2 : kPi / 2;
  // x / distance is the sine of the angle to the target. For a wheelbase of 2.6 and a target 3 m
  // right and 4 m ahead, this is atan(5.2 * 0.6 / 5), about 0.56 rad.
  return std::atan(2 * wheelbase * (x / distance) / distance);
}

void Autopilot::engage() {
  setEngaged(true);
}

void Autopilot::disengage() {
  setEngaged(false);
}

// Asking for the state it already has does nothing. Stuck and Flipped leave engaged_ set, so
// restarting from them this way takes a disengage first; Finished survives both.
void Autopilot::setEngaged(bool on) {
  if (on == engaged_) return;
  engaged_ = on;
  if (!on) {
    releaseAll();
    return;
  }
  if (mode_ == Mode::Stuck || mode_ == Mode::Flipped) mode_ = Mode::Drive;
  failures_.clear();
  slowFor_ = 0;
  upsideDownFor_ = 0;
  progressMark_ = station_;
  progressSince_ = clock_;
}

// Rebuilds the profile too, since the path or tuning may have changed. The empty test keeps a path
// with no length from counting as finished.
void Autopilot::resetProgress(float s) {
  station_ = std::clamp(s, 0.0f, path.length());
  profile_ = path.speedProfile(tuning.limits);
  mode_ = station_ >= path.length() - kFinishMargin && !path.empty() ? Mode::Finished : Mode::Drive;
  failures_.clear();
  offsetUntil_ = -1;
  slowFor_ = 0;
  progressMark_ = station_;
  progressSince_ = clock_;
}

void Autopilot::onStart() {
  if (vehicle) {
    body_ = vehicle->get<platform::RigidBody>();
    controller_ = vehicle->get<JsVehicleController>();
    if (!useOwnTuning) tuning = autopilotTuning(garageIndex(vehicle->name()));
  }
  if (controller_) {
    maxSteer_ = controller_->maxSteerAngle * kDegrees;
    // Decides whether drive slows with the brake button or with reverse throttle.
    brakesOnWheels_ = !controller_->wheelCollidersBrake.empty() && controller_->brakeForce > 0;
    const platform::WheelCollider* front[] = {controller_->frontLeftWheel, controller_->frontRightWheel};
    const platform::WheelCollider* rear[] = {controller_->rearLeftWheel, controller_->rearRightWheel};
    // Averages the local z of the wheels that exist, so one missing wheel doesn't shift the axle;
    // the fallback serves when both are missing.
    auto axleZ = [this](const platform::WheelCollider* const(&pair)[2], float fallback) {
      float z = 0;
      int n = 0;
      for (const platform::WheelCollider* w : pair)
        if (w) {
          z += vehicle->inverseTransformPoint(w->object().position()).z;
          ++n;
        }
      return n ? z / n : fallback;
    };
    const float frontZ = axleZ(front, 1.3f);
    rearAxle_ = axleZ(rear, -1.3f);
    // The floor keeps wheelbase_ positive, because predicted divides by it.
    wheelbase_ = std::max(0.5f, frontZ - rearAxle_);
  }
  // Where the vehicle stands now, looked for near the start of the path.
  if (ready()) station_ = path.nearest(currentPose().rear, 0, 0, 30).station;
  // Must follow the choice of tuning, whose limits shape the profile.
  resetProgress(station_);
  if (engagedAtStart) setEngaged(true);
}

bool Autopilot::ready() const {
  return vehicle && input && path.size() >= 2;
}

Autopilot::Pose Autopilot::currentPose() const {
  Pose p;
  p.forward = flatUnit(vehicle->forward(), Vec3(0, 0, 1));
  p.rear = vehicle->transformPoint(Vec3(0, 0, rearAxle_));
  // Signed: negative while rolling backwards. Without a rigid body it stays 0.
  if (body_) p.speed = glm::dot(body_->linearVelocity(), p.forward);
  return p;
}

Autopilot::Pose Autopilot::predicted(const Pose& now, float seconds) const {
  // The kinematic bicycle on the steer the wheels have now.
  const float steer = input->GetHorizontalInput() * maxSteer_;
  const float yawRate = now.speed * std::tan(steer) / wheelbase_;
  const float heading = headingOf(now.forward);
  Pose p = now;
  // Moves along the heading halfway through the turn, which is close to the chord of the arc. At
  // 10 m/s and a yaw rate of 0.4 rad/s, 0.25 s moves it 2.5 m at 0.05 rad from the old heading.
  p.rear = now.rear + direction(heading + 0.5f * yawRate * seconds) * (now.speed * seconds);
  p.forward = direction(heading + yawRate * seconds);
  return p;
}

void Autopilot::onUpdate() {
  if (!engaged_ || !ready()) return;
  const float dt = time().deltaTime;
  // A frame without elapsed time, as when time is paused, must not count towards the braking
  // pattern in frame_.
  if (dt <= 0) return;
  clock_ += dt;
  ++frame_;
  if (mode_ == Mode::Stuck || mode_ == Mode::Flipped) return;

  const Pose pose = currentPose();
  const float speed = std::abs(pose.speed);
  station_ = path.nearest(pose.rear, station_, 5, 10 + speed).station;

  // Tested in every running mode, so reaching the end during a recovery finishes the drive as
  // well.
  if (mode_ != Mode::Finished && station_ >= path.length() - kFinishMargin) {
    mode_ = Mode::Finished;
    log().info("autopilot: finished at " + std::to_string(clock_) + " s");
  }
  // The tilt has to last without a break: one upright frame starts the count again.
  if (glm::dot(vehicle->up(), platform::kUp) < kUprightDot) {
    upsideDownFor_ += dt;
    if (upsideDownFor_ >= kFlippedTime) return stop(Mode::Flipped, "flipped");
  } else {
    upsideDownFor_ = 0;
  }
  // Repeated every frame, so the brake stays held and the steering is brought back to the centre.
  if (mode_ == Mode::Finished) return press({0, true, 0});

  const float headingError = angleDifference(headingOf(path.tangentAt(station_)), headingOf(pose.forward));
  Command c;
  if (mode_ == Mode::Drive) {
    // Held up, or facing the wrong way: back off and try again.
    slowFor_ = accelerating_ && speed < kSlowSpeed ? slowFor_ + dt : 0.0f;
    // Catches a vehicle that moves but gets nowhere, such as one circling, which the slow-speed
    // timer misses.
    if (station_ > progressMark_ + kProgressDistance) {
      progressMark_ = station_;
      progressSince_ = clock_;
    }
    // Above kBrakeBeforeTurning this branch is skipped, and drive brakes in a straight line until
    // the speed allows the manoeuvre.
    if (std::abs(headingError) > kWrongWay && speed <= kBrakeBeforeTurning)
      beginRecovery(Trouble::WrongWay, pose, headingError);
    else if (slowFor_ >= kSlowTime || clock_ - progressSince_ >= kProgressTime)
      beginRecovery(Trouble::Blocked, pose, headingError);
    // beginRecovery may have given up and released the buttons; going on to press would hold them
    // again.
    if (mode_ == Mode::Stuck) return;
  }
  // Tested afresh because beginRecovery may just have switched to Reverse.
  if (mode_ == Mode::Drive) {
    c = drive(pose, headingError);
  } else {
    c = recover(pose, headingError);
  }
  press(c);
}

Autopilot::Command Autopilot::drive(const Pose& pose, float headingError) {
  Command c;
  const float speed = std::abs(pose.speed);
  if (std::abs(headingError) > kWrongWay) {
    // Too fast to turn round: brake straight first.
    c.brake = true;
    return c;
  }
  // Steering is planned from where the vehicle will be, since the smoothed steering input takes
  // time to reach a new value.
  const Pose ahead = predicted(pose, tuning.predictTime);
  const float from = path.nearest(ahead.rear, station_, 5, 10 + speed).station;
  // With the default tuning, 10 m/s gives 4 + 0.8 * 10 = 12 m.
  const float lookahead =
      std::clamp(tuning.lookaheadBase + tuning.lookaheadTime * speed, tuning.lookaheadMin, tuning.lookaheadMax);
  const float s = from + lookahead;
  Vec3 target = path.positionAt(s);
  if (s <= offsetUntil_) {
    // Limits the sidestep to the corridor: a width of 8 m leaves 2.5 m, so an offset of 3 becomes
    // 2.5. The floor at 0 keeps the clamp's bounds in order on narrow stretches.
    const float room = std::max(0.0f, 0.5f * path.widthAt(s) - kEdgeMargin);
    target += rightOf(path.tangentAt(s)) * std::clamp(offset_, -room, room);
  }
  // Dividing by maxSteer_ turns an angle into a share of full steering input.
  c.steer = std::clamp(pursuitSteer(ahead.rear, ahead.forward, target, wheelbase_) / maxSteer_, -1.0f, 1.0f);

  // The speed allowed where the front wheels will be a moment from now.
  const float at = station_ + wheelbase_ + 0.3f * speed;
  const auto& stations = path.stations();
  // Picks the first station at or beyond the point; past the end, the index is held to the last
  // limit below.
  const std::size_t i = static_cast<std::size_t>(std::lower_bound(stations.begin(), stations.end(), at) - stations.begin());
  wantedSpeed_ = profile_.limit.empty() ? 0.0f : profile_.limit[std::min(i, profile_.limit.size() - 1)] * speedScale;
  const Pedals p = choosePedals(pose.speed, wantedSpeed_, frame_);
  c.throttle = p.accelerate ? 1 : 0;
  c.brake = p.brake;
  if (c.brake && !brakesOnWheels_) {
    // No braked wheels: the engine holds it back.
    c.brake = false;
    // Reverse is dropped at 0.5 m/s so that slowing down doesn't become driving backwards.
    c.throttle = pose.speed > 0.5f ? -1 : 0;
  }
  return c;
}

void Autopilot::beginRecovery(Trouble trouble, const Pose& pose, float headingError) {
  ++recoveries_;
  // Counted before the test, so the third failure in the window ends the drive without reversing.
  // Failures at 100, 108 and 119 s give up; with the last at 121 s, the first has expired.
  failures_.push_back(clock_);
  while (!failures_.empty() && clock_ - failures_.front() > kFailureWindow) failures_.pop_front();
  if (static_cast<int>(failures_.size()) >= kFailuresToGiveUp) return stop(Mode::Stuck, "stuck");

  trouble_ = trouble;
  if (trouble == Trouble::WrongWay) {
    side_ = headingError >= 0 ? 1 : -1;
  } else {
    // Around the obstacle on the side the vehicle already leans to; the
    // next block in a row tries the other side.
    if (nextBlockedSide_ == 0) {
      const float lateral = path.nearest(pose.rear, station_, 5, 10).lateral;
      side_ = lateral >= 0 ? 1 : -1;
    } else {
      side_ = nextBlockedSide_;
    }
    nextBlockedSide_ = -side_;
  }
  mode_ = Mode::Reverse;
  phaseSince_ = clock_;
  phaseFrom_ = pose.rear;
  log().info(std::string("autopilot: ") + (trouble == Trouble::WrongWay ? "wrong way" : "held up") + " at " +
             std::to_string(station_) + " m, backing off");
}

Autopilot::Command Autopilot::recover(const Pose& pose, float headingError) {
  Command c;
  const bool facing = std::abs(headingError) < kFacingAgain;
  // Starts the progress timers afresh; otherwise the seconds spent recovering would count as lack
  // of progress and could set off another recovery at once.
  auto backToDriving = [&] {
    mode_ = Mode::Drive;
    slowFor_ = 0;
    progressMark_ = station_;
    progressSince_ = clock_;
  };
  if (mode_ == Mode::Reverse) {
    // Ends on time even if something behind stops the vehicle. Facing the path ends it early only
    // for a wrong heading, as a blocked vehicle may face the path all along.
    const bool done = clock_ - phaseSince_ >= kReverseTime || glm::length(flat(pose.rear - phaseFrom_)) >= kReverseDistance ||
                      (trouble_ == Trouble::WrongWay && facing);
    if (!done) {
      // Reversing turns the nose the other way from the wheels.
      c.throttle = -1;
      c.steer = static_cast<float>(-side_);
      return c;
    }
    if (trouble_ == Trouble::WrongWay) {
      // Falls through to the facing test below, so a vehicle already turned while reversing drives
      // on in this frame.
      mode_ = Mode::Turn;
      phaseSince_ = clock_;
    } else {
      offset_ = side_ * kAvoidOffset;
      offsetUntil_ = station_ + kAvoidLength;
      backToDriving();
      return drive(pose, headingError);
    }
  }
  // After the time limit it drives on regardless; if it still faces the wrong way, the next frames
  // start another recovery, which counts as a further failure.
  if (facing || clock_ - phaseSince_ >= kTurnTime) {
    backToDriving();
    return drive(pose, headingError);
  }
  c.throttle = 1;
  c.steer = static_cast<float>(side_);
  return c;
}

// The bot stays engaged, but onUpdate returns early in these modes, so the buttons stay released.
void Autopilot::stop(Mode mode, const char* why) {
  mode_ = mode;
  releaseAll();
  log().info(std::string("autopilot: ") + why + " at " + std::to_string(station_) + " m");
}

void Autopilot::press(const Command& c) {
  buttons_[kAccelerate] = input->accelerateButton;
  buttons_[kReverse] = input->revButton;
  buttons_[kLeft] = input->leftButton;
  buttons_[kRight] = input->rightButton;
  buttons_[kBrake] = input->brakeButton;
  // Never the throttle and the brake together.
  setButton(kAccelerate, c.throttle > 0 && !c.brake);
  setButton(kReverse, c.throttle < 0 && !c.brake);
  setButton(kBrake, c.brake);
  // Either direction of throttle counts, and the next frame's held-up timer reads it.
  accelerating_ = c.throttle != 0 && !c.brake;
  // The buttons are on or off, so a partial steer is held by choosing again each frame.
  const int side = chooseSteerButton(input->GetHorizontalInput(), c.steer, input->steerSpeed, time().deltaTime);
  setButton(kLeft, side < 0);
  setButton(kRight, side > 0);
}

void Autopilot::setButton(int which, bool down) {
  if (JSCustomButton* b = buttons_[which]) b->isButtonPressed = down;
  held_[which] = down;
}

// Touches only the slots it holds, so a button someone else is pressing stays pressed.
void Autopilot::releaseAll() {
  for (int i = 0; i < kSlots; ++i)
    if (held_[i]) setButton(i, false);
}
