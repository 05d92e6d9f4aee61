#pragma once

// A flat test ground for the driving bot: one garage vehicle from content,
// the driving panel, static boxes (rocks, ramps) and an Autopilot on a given
// path, run in 0.02 s frames of one fixed step each, as headless.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bot/Autopilot.h"
#include "bot/DrivePath.h"
#include "content/DrivingPanel.h"
#include "content/Sounds.h"
#include "content/Vehicles.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "support/EngineFixture.h"
#include "vehicle/JSCustomButton.h"
#include "vehicle/JSInputController.h"

namespace bottest {

using platform::SceneObject;
using platform::Vec3;

constexpr float kStep = 0.02f;

// A static box: a rock, a wall or a ramp (turned by `euler`, degrees).
struct Block {
  Vec3 centre{0};
  Vec3 size{1};
  Vec3 euler{0};
};

struct Course {
  int vehicle = 0;
  DrivePath path;
  Vec3 start{0};      // ground point under the vehicle's origin
  float heading = 0;  // degrees, clockwise from +z
  float roll = 0;     // degrees about the vehicle's length
  std::vector<Block> blocks;
  bool engaged = true;
  // The bot's tuning, instead of the garage vehicle's own.
  std::optional<AutopilotTuning> tuning;
};

// A plank rising along +z at `degrees` from ground point (x, 0, z0), `length`
// along its surface and `width` across, with a plateau of `plateau` metres.
inline std::vector<Block> ramp(float x, float z0, float degrees, float length, float width, float plateau) {
  const float a = degrees * 3.14159265f / 180;
  const Vec3 top{x, 0.5f * length * std::sin(a), z0 + 0.5f * length * std::cos(a)};
  const Vec3 normal{0, std::cos(a), -std::sin(a)};
  const float rise = length * std::sin(a), end = z0 + length * std::cos(a);
  return {{top - normal * 0.5f, {width, 1, length}, {-degrees, 0, 0}},
          {{x, rise * 0.5f - 0.5f, end + plateau * 0.5f}, {width, rise + 1, plateau}, Vec3(0)}};
}

// A route made of straights and arcs from `start`, heading `heading` degrees,
// sampled every metre: a piece is {length, 0} straight or {radius, degrees}
// of arc (positive turns right); `climb` (rise over run) applies to the
// pieces flagged with it.
struct Piece {
  float size = 0;
  float degrees = 0;
  float grade = 0;
};

inline DrivePath routeOf(const std::vector<Piece>& pieces, float width = 12, Vec3 start = Vec3(0), float heading = 0) {
  std::vector<DrivePoint> points{{start, width, 0}};
  Vec3 at = start;
  float h = heading * 3.14159265f / 180;
  for (const Piece& p : pieces) {
    const float length = p.degrees == 0 ? p.size : p.size * std::abs(p.degrees) * 3.14159265f / 180;
    const int n = std::max(1, static_cast<int>(std::lround(length)));
    const float turn = p.degrees == 0 ? 0 : (p.degrees * 3.14159265f / 180) / n;
    for (int i = 0; i < n; ++i) {
      const float step = length / n;
      h += 0.5f * turn;
      at += Vec3(std::sin(h), p.grade, std::cos(h)) * step;
      h += 0.5f * turn;
      points.push_back({at, width, 0});
    }
  }
  return DrivePath(std::move(points));
}

class BotScene {
 public:
  explicit BotScene(Course setup) : setup_(std::move(setup)), sounds_(content::makeSoundBank()) {
    rig_.frameDt = kStep;
    rig_.engine.setFixedDeltaTime(kStep);
    rig_.loadNow("bot", [this](platform::Scene& s) { build(s); });
  }

  void run(double seconds, const std::function<void()>& each = {}) { rig_.simulate(seconds, each); }
  // Runs until `done` holds or `limit` seconds pass; the seconds it took, or -1.
  double runUntil(const std::function<bool()>& done, double limit) {
    const long frames = std::lround(limit / kStep);
    for (long i = 1; i <= frames; ++i) {
      rig_.frame();
      if (done()) return i * kStep;
    }
    return -1;
  }

  platform::Engine& engine() { return rig_.engine; }
  Autopilot& bot() { return *bot_; }
  SceneObject& truck() { return *truck_; }
  platform::RigidBody& body() { return *truck_->get<platform::RigidBody>(); }
  JSInputController& input() { return *input_; }
  std::vector<std::string> logLines() const { return rig_.log.texts(platform::LogLevel::Info); }
  // The five buttons the bot drives, in the panel's order.
  std::vector<JSCustomButton*> drivingButtons() const {
    return {input_->accelerateButton, input_->revButton, input_->leftButton, input_->rightButton, input_->brakeButton};
  }
  // Heading error of the vehicle against the path where it is, degrees.
  float headingError() const {
    const float path = headingOf(setup_.path.tangentAt(bot_->station()));
    return angleDifference(path, headingOf(truck_->forward())) * 180 / 3.14159265f;
  }
  float lateral() const { return setup_.path.nearest(truck_->position(), bot_->station(), 5, 10).lateral; }

 private:
  void build(platform::Scene& s) {
    SceneObject& ground = s.create("Ground");
    ground.setPosition({0, -0.5f, 0});
    ground.add<platform::BoxCollider>(Vec3(2000, 1, 2000));
    for (std::size_t i = 0; i < setup_.blocks.size(); ++i) {
      const Block& b = setup_.blocks[i];
      SceneObject& o = s.create("Block[" + std::to_string(i) + "]");
      o.setPosition(b.centre);
      o.setEulerAngles(b.euler);
      o.add<platform::BoxCollider>(b.size);
    }
    input_ = &content::buildDrivingPanel(s);

    const auto tunings = vehicleTunings();
    const auto& tuning = tunings.at(static_cast<std::size_t>(setup_.vehicle));
    truck_ = &content::buildVehicle(s, setup_.vehicle, tuning, sounds_);
    truck_->setRotation(platform::quatFromEuler({0, setup_.heading, setup_.roll}));
    truck_->setPosition(setup_.start + Vec3(0, restingGroundOffset(tuning) + 0.03f, 0));
    truck_->setActive(true);

    SceneObject& driver = s.create("Autopilot");
    bot_ = &driver.add<Autopilot>();
    bot_->vehicle = truck_;
    bot_->input = input_;
    bot_->path = setup_.path;
    bot_->engagedAtStart = setup_.engaged;
    if (setup_.tuning) {
      bot_->useOwnTuning = true;
      bot_->tuning = *setup_.tuning;
    }
  }

  Course setup_;
  content::SoundBank sounds_;
  testsupport::EngineRig rig_{1};
  JSInputController* input_ = nullptr;
  SceneObject* truck_ = nullptr;
  Autopilot* bot_ = nullptr;
};

}  // namespace bottest
