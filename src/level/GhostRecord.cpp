/*
 * Converts a run between poses and text, and wheel rotations between quaternions and steer and
 * spin angles. encode() rounds each channel to whole steps, codes what the predictor leaves over,
 * and wraps the bits in a header, a checksum and base64. decode() peels the same layers off in
 * reverse and checks each before relying on it. The two directions share the channel order, step
 * sizes, block size and predictor, so changing one of these alters what stored texts mean and
 * calls for a new kVersion.
 */
#include "level/GhostRecord.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ghost {

namespace {

using platform::Quat;
using platform::Vec3;

constexpr float kPi = 3.14159265358979f;

// The steps of the quantised channels.
constexpr double kMetreSteps = 1000;            // 1 mm
constexpr double kQuatSteps = 8192;             // of a unit quaternion's component
constexpr double kRadianSteps = 1000;           // 1 mrad: a wheel's steer
constexpr double kSpinSteps = 200;              // 5 mrad: a wheel's roll, seen only as its tread turning
constexpr int kChannels = 7 + kWheelCount * 5;  // body: position, rotation; per wheel: position, steer, spin

// Residuals share one Exp-Golomb parameter per block of this many.
constexpr std::size_t kBlock = 64;
constexpr int kParameterBits = 5;  // the parameter: 0 ... 30
// Five bits reach 31, one above the largest parameter, so the mark needs no extra bit.
constexpr int kAllZero = 31;       // in place of a parameter: every residual of the block is 0 (a still channel)
constexpr int kMaxCodeBits = 64;   // longer is not a residual we wrote

// The byte layout around the packed residuals.
constexpr std::size_t kHeaderBytes = 11;  // version, vehicle, flips, step count (4), length (4)
constexpr std::size_t kChecksumBytes = 4;

// The channels of one frame in their stored order, in their steps.
std::array<double, kChannels> channelsOf(const Frame& f) {
  // The values stay unrounded here; encode() rounds them. A position of 1.25 m becomes 1250.
  // frameOf() must read the channels in exactly this order.
  std::array<double, kChannels> c{};
  std::size_t n = 0;
  for (int i = 0; i < 3; ++i) c[n++] = f.position[i] * kMetreSteps;
  for (float q : {f.rotation.w, f.rotation.x, f.rotation.y, f.rotation.z}) c[n++] = q * kQuatSteps;
  for (const WheelPose& w : f.wheels) {
    for (int i = 0; i < 3; ++i) c[n++] = w.position[i] * kMetreSteps;
    c[n++] = w.steer * kRadianSteps;
    c[n++] = w.spin * kSpinSteps;
  }
  return c;
}

// The inverse of channelsOf(): the shared index n walks the channels in the same order, and
// metres() advances it too.
Frame frameOf(const std::array<std::int64_t, kChannels>& c) {
  Frame f;
  std::size_t n = 0;
  auto metres = [&] { return static_cast<float>(static_cast<double>(c[n++]) / kMetreSteps); };
  for (int i = 0; i < 3; ++i) f.position[i] = metres();
  Quat q;
  q.w = static_cast<float>(static_cast<double>(c[n++]) / kQuatSteps);
  q.x = static_cast<float>(static_cast<double>(c[n++]) / kQuatSteps);
  q.y = static_cast<float>(static_cast<double>(c[n++]) / kQuatSteps);
  q.z = static_cast<float>(static_cast<double>(c[n++]) / kQuatSteps);
  const float length = glm::length(q);
  // Rounding each component on its own changes the quaternion's length slightly, so it is
  // normalised again. One of almost no length becomes the identity instead of being divided by
  // nearly zero.
  f.rotation = length > 1e-6f ? q / length : Quat(1, 0, 0, 0);
  for (WheelPose& w : f.wheels) {
    for (int i = 0; i < 3; ++i) w.position[i] = metres();
    w.steer = static_cast<float>(static_cast<double>(c[n++]) / kRadianSteps);
    w.spin = static_cast<float>(static_cast<double>(c[n++]) / kSpinSteps);
  }
  return f;
}

// Folds the sign into the lowest bit so that small values of either sign get short codes: 0, -1,
// 1, -2 become 0, 1, 2, 3. For a negative v, v >> 63 is all ones and inverts the shifted bits.
std::uint64_t zigzag(std::int64_t v) {
  return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
// The low bit, negated, is a mask of zeros or ones: 3 gives 1 ^ -1 = -2.
std::int64_t unzigzag(std::uint64_t u) {
  return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
}

// The length of the Exp-Golomb code of `u` with parameter k.
int codeBits(std::uint64_t u, int k) {
  // Must agree with BitWriter::code(), since encode() picks the parameter by this length. For u =
  // 9 and k = 2, x is 3 and n is 2, so the code takes 2 * 2 - 1 + 2 = 5 bits.
  const std::uint64_t x = (u >> k) + 1;
  const int n = std::bit_width(x);
  return 2 * n - 1 + k;
}

// Packs bits into bytes from the highest bit down. used_ counts the bits taken in the last byte;
// at 0 the next bit opens a new byte, and the unused tail of the last byte stays zero.
class BitWriter {
 public:
  void bits(std::uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bit((value >> i) & 1);
  }
  void bit(bool b) {
    if (used_ == 0) bytes_.push_back(0);
    if (b) bytes_.back() |= static_cast<std::uint8_t>(0x80u >> used_);
    used_ = (used_ + 1) % 8;
  }
  // Exp-Golomb with parameter k: the high part as zeros then its bits, then k low bits.
  void code(std::uint64_t u, int k) {
    // Adding 1 makes x at least 1, so its top bit is set and ends the run of zeros. For u = 9 and
    // k = 2 this writes 0, then 11, then 01.
    const std::uint64_t x = (u >> k) + 1;
    const int n = std::bit_width(x);
    bits(0, n - 1);
    bits(x, n);
    bits(u, k);
  }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  int used_ = 0;
};

// Reads bits in the order BitWriter packs them. It only points at the data, which must outlive it,
// and a read past the end returns false.
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool bit(bool& b) {
    if (at_ >= size_ * 8) return false;
    b = (data_[at_ / 8] >> (7 - at_ % 8)) & 1;
    ++at_;
    return true;
  }
  bool bits(int count, std::uint64_t& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
      bool b;
      if (!bit(b)) return false;
      value = (value << 1) | (b ? 1 : 0);
    }
    return true;
  }
  bool code(int k, std::uint64_t& u) {
    int zeros = 0;
    for (bool b = false; !b; ++zeros) {
      if (!bit(b)) return false;
      // At most 32 zeros pass, so x stays below 2^33 and shifting it by a parameter of up to 30
      // still fits in 64 bits.
      if (zeros > kMaxCodeBits / 2) return false;
    }
    // The loop counted the leading one too.
    std::uint64_t rest, low;
    if (!bits(zeros - 1, rest) || !bits(k, low)) return false;
    // The one that ended the zeros is the top bit of x, so only zeros - 1 bits follow it. For
    // 01101 with k = 2, zeros is 2, x is 3 and u is (2 << 2) | 1 = 9.
    const std::uint64_t x = (std::uint64_t{1} << (zeros - 1)) | rest;
    u = ((x - 1) << k) | low;
    return true;
  }
  // Every bit left is padding (zero) within the last byte.
  bool atEnd() const {
    // The position must lie in the last byte or at its end. At bit 13 of 2 bytes, the mask 0xFF >>
    // 5 covers the 3 unread bits; on a byte boundary the shift by 8 leaves nothing to test.
    return (at_ + 7) / 8 == size_ && (size_ == 0 || (data_[size_ - 1] & (0xFFu >> (at_ % 8 ? at_ % 8 : 8))) == 0);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
  // Built once, on the first call: each entry is the effect of eight single-bit steps on one byte
  // value, so the loop below needs one lookup per byte.
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
// getU32() reads it back and needs four readable bytes.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint32_t getU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string toBase64(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // A final group of one or two bytes is filled with zero bits and marked with '=': the single
    // byte 0x4D becomes "TQ==".
    const std::size_t left = bytes.size() - i;
    const std::uint32_t v = static_cast<std::uint32_t>(bytes[i]) << 16 |
                            (left > 1 ? static_cast<std::uint32_t>(bytes[i + 1]) << 8 : 0) |
                            (left > 2 ? static_cast<std::uint32_t>(bytes[i + 2]) : 0);
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += left > 1 ? kBase64[(v >> 6) & 63] : '=';
    out += left > 2 ? kBase64[v & 63] : '=';
  }
  return out;
}

bool fromBase64(std::string_view text, std::vector<std::uint8_t>& bytes) {
  if (text.size() % 4 != 0) return false;
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Padding counts only in the last group; anywhere else '=' has no value and fails the read.
    const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    // A lone '=' must be the fourth character: "TWE=" is accepted, "TW=E" is not.
    if (pad == 1 && text[i + 2] == '=') return false;
    std::uint32_t v = 0;
    for (int j = 0; j < 4; ++j) {
      const int d = j >= 4 - pad ? 0 : value(text[i + j]);
      if (d < 0) return false;
      v = v << 6 | static_cast<std::uint32_t>(d);
    }
    bytes.push_back(static_cast<std::uint8_t>(v >> 16));
    if (pad < 2) bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    if (pad < 1) bytes.push_back(static_cast<std::uint8_t>(v));
  }
  return true;
}

// The residual of step t of a channel: what is left after predicting it
// from the two steps before (a steady motion predicts itself).
std::int64_t predicted(const std::vector<std::int64_t>& q, std::size_t t) {
  // Uses only earlier steps, so decode() can rebuild a channel from front to back. The values 100,
  // 110, 120 leave residuals 100, 10 and 0.
  if (t == 0) return 0;
  if (t == 1) return q[0];
  return 2 * q[t - 1] - q[t - 2];
}

}  // namespace

std::string encode(const Record& record) {
  // Later frames are dropped, because decode() refuses a larger count.
  const std::size_t count = std::min(record.frames.size(), kMaxFrames);
  // Channel-major, so a block holds one channel's residuals.
  std::vector<std::vector<std::int64_t>> channels(kChannels, std::vector<std::int64_t>(count));
  for (std::size_t t = 0; t < count; ++t) {
    const auto c = channelsOf(record.frames[t]);
    // Rounding comes before prediction, so both sides predict from the same integers and the
    // rounding error does not build up over the run.
    for (std::size_t n = 0; n < kChannels; ++n) channels[n][t] = std::llround(c[n]);
  }
  BitWriter bits;
  std::vector<std::uint64_t> block;
  for (const auto& q : channels) {
    for (std::size_t start = 0; start < count; start += kBlock) {
      block.clear();
      for (std::size_t t = start; t < std::min(count, start + kBlock); ++t)
        block.push_back(zigzag(q[t] - predicted(q, t)));
      if (std::all_of(block.begin(), block.end(), [](std::uint64_t u) { return u == 0; })) {
        bits.bits(kAllZero, kParameterBits);
        continue;
      }
      // The best parameter lies near the bit length of the block's mean:
      // only the few around it are tried.
      std::uint64_t sum = 0;
      // Each term is capped at 2^40, so 64 of them cannot overflow the sum.
      for (std::uint64_t u : block) sum += std::min<std::uint64_t>(u, std::uint64_t{1} << 40);
      // A mean of 10 has bit width 4, so parameters 1 to 5 are tried; on a tie the smallest wins.
      const int guess = std::bit_width(sum / block.size());
      int bestK = 0;
      long bestBits = std::numeric_limits<long>::max();
      for (int k = std::max(0, guess - 3); k <= std::min(kAllZero - 1, guess + 1); ++k) {
        long total = 0;
        for (std::uint64_t u : block) total += codeBits(u, k);
        if (total < bestBits) {
          bestBits = total;
          bestK = k;
        }
      }
      bits.bits(static_cast<std::uint64_t>(bestK), kParameterBits);
      for (std::uint64_t u : block) bits.code(u, bestK);
    }
  }
  const std::vector<std::uint8_t>& payload = bits.bytes();

  std::vector<std::uint8_t> bytes;
  bytes.push_back(static_cast<std::uint8_t>(kVersion));
  // The vehicle gets one byte, so an index outside 0 ... 255 is stored as the nearer end.
  bytes.push_back(static_cast<std::uint8_t>(std::clamp(record.vehicle, 0, 255)));
  std::uint8_t flips = 0;
  for (int i = 0; i < kWheelCount; ++i)
    if (record.flipped[static_cast<std::size_t>(i)]) flips |= static_cast<std::uint8_t>(1u << i);
  bytes.push_back(flips);
  putU32(bytes, static_cast<std::uint32_t>(count));
  putU32(bytes, static_cast<std::uint32_t>(payload.size()));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  // The checksum covers the header and the packed bits, and is computed before its own four bytes
  // are appended.
  putU32(bytes, crc32(bytes.data(), bytes.size()));
  return toBase64(bytes);
}

ReadResult decode(std::string_view text) {
  ReadResult r;
  if (text.empty()) return r;
  // Set in advance so that each early return below reports damage; only the end of the function
  // changes it to Ok.
  r.status = ReadResult::Status::Damaged;
  std::vector<std::uint8_t> bytes;
  if (!fromBase64(text, bytes)) {
    // Base64 cut anywhere but at a group's end is a record cut short.
    const bool cut = text.size() % 4 != 0 && text.find_first_not_of(kBase64) == std::string_view::npos;
    r.why = cut ? "truncated" : "not base64";
    return r;
  }
  // Tested before the lengths and the checksum, whose places are known only for this version.
  if (bytes.empty() || bytes[0] != kVersion) {
    r.why = bytes.empty() ? "truncated" : "version " + std::to_string(bytes[0]) + ", not " + std::to_string(kVersion);
    return r;
  }
  if (bytes.size() < kHeaderBytes + kChecksumBytes) {
    r.why = "truncated";
    return r;
  }
  const std::uint32_t count = getU32(&bytes[3]);
  const std::uint32_t length = getU32(&bytes[7]);
  const std::size_t expected = kHeaderBytes + static_cast<std::size_t>(length) + kChecksumBytes;
  // The stored length must match the bytes present before the checksum's place and the reader's
  // range are taken from it.
  if (bytes.size() != expected) {
    r.why = bytes.size() < expected ? "truncated" : "longer than its length";
    return r;
  }
  if (crc32(bytes.data(), bytes.size() - kChecksumBytes) != getU32(&bytes[bytes.size() - kChecksumBytes])) {
    r.why = "bad checksum";
    return r;
  }
  // Bounds the allocation below: 27 channels of 30000 eight-byte values are about 6.5 MB.
  if (count == 0 || count > kMaxFrames) {
    r.why = count == 0 ? "holds no poses" : std::to_string(count) + " steps, more than " + std::to_string(kMaxFrames);
    return r;
  }
  BitReader bits(&bytes[kHeaderBytes], length);
  std::vector<std::vector<std::int64_t>> channels(kChannels, std::vector<std::int64_t>(count));
  for (auto& q : channels) {
    for (std::size_t start = 0; start < count; start += kBlock) {
      std::uint64_t k;
      if (!bits.bits(kParameterBits, k)) {
        r.why = "its poses end early";
        return r;
      }
      for (std::size_t t = start; t < std::min<std::size_t>(count, start + kBlock); ++t) {
        std::uint64_t u = 0;
        // A block marked kAllZero has no codes, so u stays 0 and each value is exactly its
        // prediction.
        if (k != kAllZero && !bits.code(static_cast<int>(k), u)) {
          r.why = "its poses end early";
          return r;
        }
        q[t] = predicted(q, t) + unzigzag(u);
      }
    }
  }
  if (!bits.atEnd()) {
    r.why = "bytes after its poses";
    return r;
  }
  r.record.vehicle = bytes[1];
  for (int i = 0; i < kWheelCount; ++i) r.record.flipped[static_cast<std::size_t>(i)] = (bytes[2] >> i) & 1;
  r.record.frames.reserve(count);
  std::array<std::int64_t, kChannels> c{};
  for (std::size_t t = 0; t < count; ++t) {
    for (std::size_t n = 0; n < kChannels; ++n) c[n] = channels[n][t];
    r.record.frames.push_back(frameOf(c));
  }
  r.status = ReadResult::Status::Ok;
  return r;
}

Quat wheelRotation(const WheelPose& wheel, bool flipped) {
  // The rightmost rotation acts first: the flip turns the mesh about its own up, then it rolls
  // about the axle, then the rolled wheel is steered. wheelAngles() relies on this order.
  Quat q = glm::angleAxis(wheel.steer, Vec3(0, 1, 0)) * glm::angleAxis(wheel.spin, Vec3(1, 0, 0));
  if (flipped) q = q * glm::angleAxis(kPi, Vec3(0, 1, 0));
  return q;
}

void wheelAngles(const Quat& local, float previousSpin, WheelPose& wheel, bool& flipped) {
  Quat q = local;
  // Read from which side the mesh's x axis points to, which holds while the steer is less than a
  // quarter turn. The flip is then taken off, so that both kinds of mesh give the same angles.
  flipped = (q * Vec3(1, 0, 0)).x < 0;
  if (flipped) q = q * glm::angleAxis(-kPi, Vec3(0, 1, 0));
  const Vec3 axle = q * Vec3(1, 0, 0), up = q * Vec3(0, 1, 0), forward = q * Vec3(0, 0, 1);
  // Steering by s turns the axle to (cos s, 0, -sin s), and rolling does not move it.
  wheel.steer = std::atan2(-axle.z, axle.x);
  // Steering leaves heights unchanged, so a roll of p gives up.y = cos p and forward.y = -sin p at
  // whatever steer.
  float spin = std::atan2(-forward.y, up.y);
  // The turn nearest the last one, so the roll counts on smoothly.
  spin += 2 * kPi * std::round((previousSpin - spin) / (2 * kPi));
  wheel.spin = spin;
}

}  // namespace ghost
