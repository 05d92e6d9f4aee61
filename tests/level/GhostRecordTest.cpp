// The ghost's stored text: poses round trip within their quantisation, the
// wheels' angles come back out of their rotations, and every kind of damage
// is found and named.

#include "level/GhostRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace ghostrecordtest {

namespace {

using platform::Quat;
using platform::Vec3;

// A run that turns, climbs, rolls and brakes: positions far from the origin,
// rotations all round, wheels steering, spinning many turns and bouncing, and
// one jump cut (a respawn) that the prediction cannot foresee.
ghost::Record sampleRun(std::size_t steps) {
  ghost::Record r;
  r.vehicle = 3;
  r.flipped = {false, true, false, true};
  std::mt19937 random(7);
  std::uniform_real_distribution<float> jitter(-0.004f, 0.004f);
  float spin = 0;
  for (std::size_t t = 0; t < steps; ++t) {
    const float s = static_cast<float>(t) * 0.02f;
    ghost::Frame f;
    f.position = {850 + 60 * std::cos(s * 0.3f), 12 + 4 * std::sin(s) + jitter(random), -640 + 25 * s};
    if (t == steps / 2) f.position += Vec3(0, 3, 40);
    f.rotation =
        glm::normalize(glm::angleAxis(s * 0.9f, Vec3(0, 1, 0)) * glm::angleAxis(0.3f * std::sin(s * 2), Vec3(1, 0, 0)) *
                       glm::angleAxis(2.5f * std::sin(s * 0.4f), Vec3(0, 0, 1)));
    spin += 1.4f * std::sin(s * 0.2f) + 0.3f;
    for (std::size_t w = 0; w < 4; ++w) {
      f.wheels[w].position = {w % 2 ? 0.8f : -0.8f, -0.25f + 0.05f * std::sin(s * 5 + w) + jitter(random),
                              w < 2 ? 1.3f : -1.3f};
      f.wheels[w].steer = w < 2 ? 0.6f * std::sin(s) : 0;
      f.wheels[w].spin = spin;
    }
    r.frames.push_back(f);
  }
  return r;
}

// How far apart two rotations are, in radians.
float angleBetween(const Quat& a, const Quat& b) {
  const glm::dquat d = glm::dquat(glm::inverse(a)) * glm::dquat(b);
  return static_cast<float>(2 * std::atan2(glm::length(glm::dvec3(d.x, d.y, d.z)), std::abs(d.w)));
}

TEST(GhostRecordTest, PosesRoundTripWithinTheirQuantisation) {
  for (const std::size_t steps : {std::size_t{1}, std::size_t{2}, std::size_t{65}, std::size_t{2000}}) {
    SCOPED_TRACE(steps);
    const ghost::Record run = sampleRun(steps);
    const std::string text = ghost::encode(run);
    const ghost::ReadResult read = ghost::decode(text);
    ASSERT_EQ(read.status, ghost::ReadResult::Status::Ok) << read.why;
    EXPECT_EQ(read.record.vehicle, 3);
    EXPECT_EQ(read.record.flipped, run.flipped);
    ASSERT_EQ(read.record.frames.size(), steps);
    float worstPosition = 0, worstRotation = 0, worstWheel = 0, worstSteer = 0, worstSpin = 0;
    for (std::size_t t = 0; t < steps; ++t) {
      const ghost::Frame &a = run.frames[t], &b = read.record.frames[t];
      worstPosition = std::max(worstPosition, glm::length(a.position - b.position));
      worstRotation = std::max(worstRotation, angleBetween(a.rotation, b.rotation));
      for (std::size_t w = 0; w < 4; ++w) {
        worstWheel = std::max(worstWheel, glm::length(a.wheels[w].position - b.wheels[w].position));
        worstSteer = std::max(worstSteer, std::abs(a.wheels[w].steer - b.wheels[w].steer));
        worstSpin = std::max(worstSpin, std::abs(a.wheels[w].spin - b.wheels[w].spin));
      }
    }
    // Half a step of each channel (1 mm, 1/8192, 1 mrad, 5 mrad), and float rounding.
    EXPECT_LT(worstPosition, 0.0009f);
    EXPECT_LT(worstRotation, 0.0003f);
    EXPECT_LT(worstWheel, 0.0009f);
    EXPECT_LT(worstSteer, 0.0006f);
    EXPECT_LT(worstSpin, 0.0026f);
  }
}

// A steady drive costs far less than its raw floats: the prediction leaves
// small residuals and a still wheel none at all.
TEST(GhostRecordTest, ASteadyDriveIsFarSmallerThanItsRawPoses) {
  const std::size_t steps = 3000;
  const std::string text = ghost::encode(sampleRun(steps));
  const std::size_t raw = steps * (7 + 4 * 5) * sizeof(float);
  EXPECT_LT(text.size() * 4, raw) << text.size() << " characters for " << raw << " bytes of floats";
}

TEST(GhostRecordTest, AWheelsAnglesComeBackOutOfItsRotation) {
  struct Case {
    float steer, spin;
    bool flipped;
    float previousSpin;  // the turn the spin is counted on from
  };
  for (const Case c : {Case{0, 0, false, 0}, Case{0.5f, 1.2f, false, 1.0f}, Case{-0.6f, -2.9f, true, -3.0f},
                       Case{0.3f, 40.0f, true, 39.5f}, Case{0, -100.2f, false, -100}, Case{-0.2f, 3.1f, false, 3.3f}}) {
    SCOPED_TRACE(testing::Message() << c.steer << " " << c.spin << " " << c.flipped);
    ghost::WheelPose pose;
    pose.steer = c.steer;
    pose.spin = c.spin;
    const Quat rotation = ghost::wheelRotation(pose, c.flipped);
    ghost::WheelPose back;
    bool flipped = !c.flipped;
    ghost::wheelAngles(rotation, c.previousSpin, back, flipped);
    EXPECT_EQ(flipped, c.flipped);
    EXPECT_NEAR(back.steer, c.steer, 1e-4f);
    EXPECT_NEAR(back.spin, c.spin, 1e-3f);
    EXPECT_LT(angleBetween(ghost::wheelRotation(back, flipped), rotation), 1e-3f);
  }
}

// Changes one byte of the record under its base64 (not one of the last group, which may be padded).
std::string withByte(const std::string& text, std::size_t index, int delta) {
  // Four characters carry three bytes: decode the group, change it, encode it again.
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out = text;
  const std::size_t group = index / 3 * 4;
  std::uint32_t v = 0;
  for (int j = 0; j < 4; ++j) v = v << 6 | static_cast<std::uint32_t>(alphabet.find(text[group + j]));
  const int shift = 8 * (2 - static_cast<int>(index % 3));
  const std::uint32_t byte = ((v >> shift) + static_cast<std::uint32_t>(delta)) & 0xFF;
  v = (v & ~(0xFFu << shift)) | byte << shift;
  for (int j = 3; j >= 0; --j, v >>= 6) out[group + static_cast<std::size_t>(j)] = alphabet[v & 63];
  return out;
}

TEST(GhostRecordTest, ADamagedRecordIsFoundAndNamed) {
  const std::string good = ghost::encode(sampleRun(300));
  ASSERT_EQ(ghost::decode(good).status, ghost::ReadResult::Status::Ok);
  const std::size_t byteCount =
      good.size() / 4 * 3 - static_cast<std::size_t>(std::count(good.end() - 2, good.end(), '='));
  struct Case {
    const char* what;
    std::string text;
    const char* why;
  };
  const Case cases[] = {
      {"cut short", good.substr(0, good.size() - 40), "truncated"},
      {"cut inside a group", good.substr(0, good.size() - 41), "truncated"},
      {"cut to its header", good.substr(0, 8), "truncated"},
      {"another version", withByte(good, 0, 1), "version 2, not 1"},
      {"a changed pose", withByte(good, 40, 1), "bad checksum"},
      {"a changed step count", withByte(good, 3, 1), "bad checksum"},
      {"a changed checksum", withByte(good, byteCount - 4, 1), "bad checksum"},
      {"no poses", ghost::encode(ghost::Record{}), "holds no poses"},
      {"garbage", "this is not a ghost!", "not base64"},
      {"base64 of garbage", "aGVsbG8gd29ybGQ=", "version 104, not 1"},
      {"a stray line break", good.substr(0, 8) + "\n" + good.substr(8), "not base64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ghost::ReadResult read = ghost::decode(c.text);
    EXPECT_EQ(read.status, ghost::ReadResult::Status::Damaged);
    EXPECT_EQ(read.why, c.why);
    EXPECT_TRUE(read.record.frames.empty());
  }
  // An empty text is no ghost at all: nothing kept, nothing damaged.
  const ghost::ReadResult none = ghost::decode("");
  EXPECT_EQ(none.status, ghost::ReadResult::Status::None);
  EXPECT_EQ(none.why, "");
}

// The record's own framing, rebuilt here, so a test can damage the packed
// poses and still give the record a checksum that matches.
std::vector<std::uint8_t> bytesOf(const std::string& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::uint8_t> out;
  std::uint32_t v = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    v = v << 6 | static_cast<std::uint32_t>(alphabet.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(v >> bits));
    }
  }
  return out;
}
std::string textOf(const std::vector<std::uint8_t>& bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t v = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= bytes[i + 2];
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? alphabet[v & 63] : '=';
  }
  return out;
}
void sealWithCrc(std::vector<std::uint8_t>& bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i + 4 < bytes.size(); ++i) {
    c ^= bytes[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  c ^= 0xFFFFFFFFu;
  for (int i = 0; i < 4; ++i)
    bytes[bytes.size() - 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(c >> (8 * i));
}

// Packed poses damaged under a matching checksum (a faulty writer's) are
// found as damage or read as some poses, never read out of bounds.
TEST(GhostRecordTest, DamagedPosesUnderAMatchingChecksumAreReadSafely) {
  const std::string good = ghost::encode(sampleRun(400));
  const std::vector<std::uint8_t> clean = bytesOf(good);
  ASSERT_EQ(textOf(clean), good);
  std::vector<std::uint8_t> resealed = clean;
  sealWithCrc(resealed);
  ASSERT_EQ(resealed, clean) << "the test's checksum is the record's";

  std::mt19937 random(11);
  int damaged = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    std::vector<std::uint8_t> bytes = clean;
    const std::size_t payload = bytes.size() - 11 - 4;
    std::uniform_int_distribution<std::size_t> at(11, 11 + payload - 1);
    const int changes = 1 + trial % 4;
    for (int k = 0; k < changes; ++k) bytes[at(random)] = static_cast<std::uint8_t>(random());
    if (trial % 7 == 0) bytes[3] = static_cast<std::uint8_t>(random());  // the step count too
    sealWithCrc(bytes);
    const ghost::ReadResult read = ghost::decode(textOf(bytes));
    if (read.status == ghost::ReadResult::Status::Damaged) {
      ++damaged;
      EXPECT_FALSE(read.why.empty());
    } else {
      ASSERT_EQ(read.status, ghost::ReadResult::Status::Ok);
      EXPECT_FALSE(read.record.frames.empty());
    }
  }
  EXPECT_GT(damaged, 1000) << "most damage to the packed poses shows";
}

}  // namespace

}  // namespace ghostrecordtest
