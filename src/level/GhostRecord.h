#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

// The poses of a recorded run, one per physics step, and their stored text:
// the vehicle's body in the world and its four wheels on the body, each
// channel quantised (1 mm, 1/8192 of a quaternion component, 1 mrad of
// steer, 5 mrad of roll), predicted from the two steps before, and the
// residuals packed as Exp-Golomb codes with one parameter per block (or a
// mark for a block of zeros); then a version byte, the
// vehicle, the step count, the length and a CRC-32 round them, all in base64.
namespace ghost {

inline constexpr int kWheelCount = 4;
// The record's format; a record of another version is not read.
inline constexpr int kVersion = 1;
// The longest run kept: 10 minutes of 0.02 s steps (the countdown is far shorter).
inline constexpr std::size_t kMaxFrames = 30000;

// A wheel's pose on the body: where its hub sits in the body's frame (m),
// its steer about the body's up (rad) and its roll about its axle (rad,
// counted on past a whole turn).
struct WheelPose {
  platform::Vec3 position{0};
  float steer = 0;
  float spin = 0;
};

struct Frame {
  platform::Vec3 position{0};                   // the body's world position (m)
  platform::Quat rotation{1, 0, 0, 0};          // the body's world rotation
  std::array<WheelPose, kWheelCount> wheels{};  // front left, front right, rear left, rear right
};

struct Record {
  int vehicle = 0;                          // the vehicle's index in the garage's order (0 ... 255)
  std::array<bool, kWheelCount> flipped{};  // the wheel's mesh faces outwards: half a turn about its up
  std::vector<Frame> frames;
};

// The stored text of `record`: base64 with no line breaks.
std::string encode(const Record& record);

// What a read of a stored text found.
struct ReadResult {
  enum class Status { None, Ok, Damaged };
  Status status = Status::None;  // None: the text is empty (no ghost kept)
  Record record;                 // when Ok: at least one frame
  std::string why;               // when Damaged: "truncated", "version 7, not 1", ...
};
ReadResult decode(std::string_view text);

// The wheel's rotation on the body made of its pose (and its mesh's flip).
platform::Quat wheelRotation(const WheelPose& wheel, bool flipped);
// The steer and spin of a wheel whose rotation on the body is `local`
// (about the body's up, then about the axle); `previousSpin` picks the
// turn nearest it. Sets `flipped` when the mesh faces outwards.
void wheelAngles(const platform::Quat& local, float previousSpin, WheelPose& wheel, bool& flipped);

}  // namespace ghost
