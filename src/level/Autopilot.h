#pragma once

#include <deque>
#include <string>

#include "level/DrivePath.h"
#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace platform {
class RigidBody;
class SceneObject;
}  // namespace platform

class JSCustomButton;
class JSInputController;
class JsVehicleController;

// How the bot drives one vehicle: its limits (measured on the proving ground)
// and how far it looks ahead.
struct AutopilotTuning {
  SpeedLimits limits;
  float maxClimbDegrees = 20;  // steepest grade it climbs from rest
  float lookaheadBase = 4;     // m: lookahead = base + time·v, clamped
  float lookaheadTime = 0.8f;  // s
  float lookaheadMin = 5;      // m
  float lookaheadMax = 25;     // m
  float predictTime = 0.25f;   // s the pose is predicted ahead, for the steering ramp
};

// The tuning for garage vehicle `index` (0 ... 4), measured per vehicle; an
// index outside the garage gets cautious defaults.
AutopilotTuning autopilotTuning(int index);

// The steering buttons: which of left (-1), none (0) and right (+1) brings
// the smoothed steering `current`, moving at `rate`·dt towards the pressed
// side, nearest to `wanted`. Ties keep the value nearest zero.
int chooseSteerButton(float current, float wanted, float rate, float dt);

// The pedals for a wanted speed: accelerate below it, coast in the band, and
// brake on k of every 5 frames when more than 1 m/s over it.
struct Pedals {
  bool accelerate = false;
  bool brake = false;
};
Pedals choosePedals(float speed, float wanted, unsigned frame);

// Pure pursuit: the steer angle (radians, positive right) that takes a rear
// axle at `rear`, heading `forward` (horizontal, unit), onto an arc through
// `target`, for a wheelbase `wheelbase`.
float pursuitSteer(const platform::Vec3& rear, const platform::Vec3& forward, const platform::Vec3& target,
                   float wheelbase);

// Drives the vehicle along `path` by pressing the driving panel's buttons,
// as a player's touches would: pure pursuit on the pose predicted ahead,
// steering by the button that best tracks the wanted steer, pedals by the
// speed profile, and recovery (reverse with the opposite lock, then on) when
// it is held up or faces the wrong way. Three failures within 20 s, or a
// flipped vehicle, end the drive; it reports progress along the path.
class Autopilot : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(Autopilot)

 public:
  // The vehicle's root: its JsVehicleController and rigid body.
  platform::SceneObject* vehicle = nullptr;
  // The scene's driving input, whose buttons it presses.
  JSInputController* input = nullptr;
  DrivePath path;
  // Read from autopilotTuning by the vehicle's garage index ("Truck[i]")
  // when it starts, unless `useOwnTuning` is set.
  AutopilotTuning tuning;
  bool useOwnTuning = false;
  // Scales every speed of the profile (below 1: a careful driver).
  float speedScale = 1;
  bool engagedAtStart = true;

  enum class Mode { Drive, Reverse, Turn, Finished, Stuck, Flipped };

  // Engaged, it drives; disengaged, it lets go of every button it holds and
  // leaves them alone.
  void setEngaged(bool on);
  bool engaged() const { return engaged_; }
  // Handlers for buttons and scripts.
  void engage();
  void disengage();

  // Progress: the station of the rear axle along the path.
  float station() const { return station_; }
  bool finished() const { return mode_ == Mode::Finished; }
  bool stuck() const { return mode_ == Mode::Stuck; }
  bool flipped() const { return mode_ == Mode::Flipped; }
  Mode mode() const { return mode_; }
  // Recoveries begun so far.
  int recoveries() const { return recoveries_; }
  // The speed it aims for now, m/s.
  float wantedSpeed() const { return wantedSpeed_; }
  const SpeedProfile& profile() const { return profile_; }

  // Takes up the path again from station `s` (after the path changed or the
  // vehicle was moved).
  void resetProgress(float s);

  void onStart() override;
  void onUpdate() override;

 private:
  enum class Trouble { Blocked, WrongWay };
  struct Command {
    int throttle = 0;  // -1, 0, +1
    bool brake = false;
    float steer = 0;  // wanted steering input, -1 ... +1
  };
  struct Pose {
    platform::Vec3 rear{0};
    platform::Vec3 forward{0, 0, 1};  // horizontal, unit
    float speed = 0;                  // along forward, m/s
  };

  bool ready() const;
  Pose currentPose() const;
  Pose predicted(const Pose& now, float seconds) const;
  Command drive(const Pose& pose, float headingError);
  Command recover(const Pose& pose, float headingError);
  void beginRecovery(Trouble trouble, const Pose& pose, float headingError);
  void stop(Mode mode, const char* why);
  void press(const Command& c);
  void setButton(int which, bool down);
  void releaseAll();

  bool engaged_ = false;
  Mode mode_ = Mode::Drive;
  platform::RigidBody* body_ = nullptr;
  JsVehicleController* controller_ = nullptr;
  JSCustomButton* buttons_[5] = {};  // accelerate, reverse, left, right, brake
  bool held_[5] = {};
  bool brakesOnWheels_ = true;
  float wheelbase_ = 2.6f;
  float rearAxle_ = -1.3f;  // local z of the rear axle
  float maxSteer_ = 0.5f;   // rad at full steering input
  SpeedProfile profile_;

  float clock_ = 0;
  unsigned frame_ = 0;
  float station_ = 0;
  float wantedSpeed_ = 0;
  float slowFor_ = 0;
  float progressMark_ = 0;
  float progressSince_ = 0;
  float upsideDownFor_ = 0;
  bool accelerating_ = false;

  Trouble trouble_ = Trouble::Blocked;
  int side_ = 1;             // which way the current recovery turns the nose
  int nextBlockedSide_ = 0;  // 0: from the path; else alternates
  float phaseSince_ = 0;
  platform::Vec3 phaseFrom_{0};
  std::deque<float> failures_;
  int recoveries_ = 0;
  float offset_ = 0;          // m right of the path the line is moved to after a block
  float offsetUntil_ = -1;    // station up to which it holds
};
