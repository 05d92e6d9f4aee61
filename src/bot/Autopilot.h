#pragma once

#include <deque>
#include <string>
#include <vector>

#include "bot/DrivePath.h"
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
  float maxClimbDegrees = 20;   // steepest grade it climbs from rest (a cap for the courses)
  float lookaheadBase = 4;      // m: lookahead = base + time·v, clamped
  float lookaheadTime = 0.8f;   // s
  float lookaheadMin = 5;       // m
  float lookaheadMax = 25;      // m
  float predictTime = 0.25f;    // s the pose is predicted ahead, for the steering ramp
  float understeer = 0.01f;     // rad of extra steer per m/s² of lateral acceleration
  float integralGain = 0.02f;   // rad per metre-second of lateral error
  float integralLimit = 0.05f;  // rad
  // Kick-down: the brake held a moment to bring the gearbox down to the gear
  // it takes from rest at the present speed, when the climb ahead asks more
  // than the gear it is in pulls.
  bool kickDown = true;
  float climbLookTime = 2;  // s of travel ahead (at least 10 m) the climb is read over
  // Off the throttle a frame while the front-left wheel spins well past the
  // ground's speed.
  bool tractionHold = true;
};

// What the bot knows of a vehicle's gearbox and drive, to read which gear
// the gearbox takes at a speed and what a gear pulls up a climb.
struct Drivetrain {
  std::vector<float> gearRatios;  // gear 1 first
  float shiftThreshold = 5000;    // up-shift on front-left rpm × ratio
  float motorForce = 50;          // N·m per driven wheel per unit of ratio at full throttle
  int drivenWheels = 2;
  float wheelRadius = 0.4f;  // m
  float mass = 1200;         // kg

  // The gear (1-based) the gearbox settles in from gear 1 at ground speed
  // `speed` (m/s): the lowest whose ratio keeps the wheel's rpm × ratio at
  // or under the threshold, or the top.
  int gearForSpeed(float speed) const;
  // The force at the tyres at full throttle in `gear` (N).
  float pull(int gear) const;
  // The force a climb of rise `grade` per metre of run asks (N), rolling
  // losses included.
  float needed(float grade) const;
};

// The tuning for garage vehicle `index` (0 ... 4), measured per vehicle; an
// index outside the garage gets cautious defaults.
AutopilotTuning autopilotTuning(int index);

// The steering buttons. The steering input moves at `rate`·dt a frame
// towards -1, 0 or +1 as left, none or right is held, so a frame's choice
// sets the next value; far from the wanted value it takes the one nearest,
// near it the one that keeps the running sum of errors nearest zero, which
// holds the input within one step of the wanted value. The input moves a
// whole step every frame except at -1, 0 and +1, where it can hold, so its
// average comes within half a step of the wanted value, and near zero to
// the wanted value itself, however small.
class SteerChooser {
 public:
  // -1 (left), 0 (none) or +1 (right) for this frame.
  int choose(float current, float wanted, float rate, float dt);
  void reset() { carry_ = 0; }

 private:
  float carry_ = 0;
};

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

// The steering half of the bot, apart from any scene: where a vehicle of
// wheelbase `wheelbase` and full lock `maxSteer` (rad) should steer to follow
// a path, by pure pursuit from the pose predicted `predictTime` ahead on the
// steer it has now (the lookahead shortened until the chord to the target
// keeps the road within reach), plus the understeer feed-forward.
struct PathFollower {
  float wheelbase = 2.6f;
  float maxSteer = 0.5236f;
  AutopilotTuning tuning;

  struct State {
    platform::Vec3 rear{0};           // rear axle centre
    platform::Vec3 forward{0, 0, 1};  // horizontal, unit
    float speed = 0;                  // along forward, m/s
    float steer = 0;                  // steering input applied now, -1 ... +1
  };
  // The pose `seconds` ahead on the kinematic bicycle at the present steer.
  State predict(const State& now, float seconds) const;
  // The steering input (-1 ... +1) wanted, with the progress `station`
  // (updated by the forward-window search) and the line moved `offset`
  // metres right of the path up to station `offsetUntil`.
  float wantedSteer(const DrivePath& path, const State& now, float station, float offset = 0,
                    float offsetUntil = -1) const;
  // The same with a slow integral of the lateral error over `dt`, which
  // takes out what the steering's 1/25 steps and the tyres leave standing.
  float steer(const DrivePath& path, const State& now, float station, float dt, float offset = 0,
              float offsetUntil = -1);
  void resetIntegral() { integral_ = 0; }

 private:
  float integral_ = 0;  // rad of steer added
};

// Drives the vehicle along `path` by pressing the driving panel's buttons,
// as a player's touches would: pure pursuit on the pose predicted ahead,
// steering by the button that best tracks the wanted steer, pedals by the
// speed profile (off the throttle a frame while the wheel the gearbox reads
// spins, and a moment on the brake at the foot of a climb the gear cannot
// take, to bring the gearbox down), and recovery (reverse with the opposite
// lock, then on) when it is held up or faces the wrong way. Three failures
// within 20 s, or a flipped vehicle, end the drive; it reports progress
// along the path.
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
  // Seconds between what it decides and the buttons showing it (a slower
  // driver); whole frames.
  float reactionTime = 0;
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
  using Pose = PathFollower::State;

  bool ready() const;
  Pose currentPose() const;
  Command drive(const Pose& pose, float headingError);
  // Whether to hold the brake this frame to bring the gearbox down.
  bool kickDown(const Pose& pose);
  // Whether the front-left wheel spins well past the ground's speed.
  bool wheelSpinning(const Pose& pose) const;
  // The steepest rise per metre over `distance` m of path ahead of the rear axle.
  float climbAhead(float distance) const;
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
  bool frontLeftBrakes_ = false;  // the brake locks the wheel the gearbox reads
  Drivetrain drivetrain_;
  int kickDownFrames_ = 0;  // in a row, braking for a lower gear
  PathFollower follower_;
  SteerChooser chooser_;
  float rearAxle_ = -1.3f;  // local z of the rear axle
  SpeedProfile profile_;

  float clock_ = 0;
  unsigned frame_ = 0;
  float station_ = 0;
  float wantedSpeed_ = 0;
  float slowFor_ = 0;
  float slowFrom_ = 0;  // station where the vehicle last counted as moving on while slow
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
  std::deque<Command> pending_;  // decided, waiting out the reaction time
  int recoveries_ = 0;
  float offset_ = 0;        // m right of the path the line is moved to after a block
  float offsetUntil_ = -1;  // station up to which it holds
};
