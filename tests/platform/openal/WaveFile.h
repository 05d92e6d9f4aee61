#pragma once

// Reads what OpenAL Soft's wave writer produces (float32, usually as
// WAVE_FORMAT_EXTENSIBLE; 16-bit PCM too) and measures it: loudness and the
// strongest frequency of a stretch.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace openaltest {

struct Wave {
  int rate = 0;
  int channels = 0;
  std::vector<float> mono;  // the channels averaged

  double seconds() const { return rate > 0 ? static_cast<double>(mono.size()) / rate : 0.0; }
  // Samples from `from` to `to` seconds, clipped to the file.
  std::vector<float> slice(double from, double to) const {
    const auto clip = [&](double t) {
      const double i = std::floor(t * rate);
      return static_cast<std::size_t>(std::clamp(i, 0.0, static_cast<double>(mono.size())));
    };
    return std::vector<float>(mono.begin() + static_cast<std::ptrdiff_t>(clip(from)),
                              mono.begin() + static_cast<std::ptrdiff_t>(std::max(clip(from), clip(to))));
  }
};

namespace detail {
inline std::uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint16_t le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
}  // namespace detail

// False with `why` for anything that is not a RIFF WAVE of float32 or
// 16-bit samples. A data chunk whose size was never filled in (the writer
// did not close) counts up to the end of the file.
inline bool readWave(const std::filesystem::path& file, Wave& out, std::string& why) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    why = "cannot open " + file.string();
    return false;
  }
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    why = "not a RIFF WAVE file";
    return false;
  }
  int format = 0, bits = 0;
  std::size_t pos = 12;
  while (pos + 8 <= b.size()) {
    const std::string id(reinterpret_cast<const char*>(b.data() + pos), 4);
    std::size_t size = detail::le32(b.data() + pos + 4);
    const std::size_t body = pos + 8;
    if (id == "fmt " && body + 16 <= b.size()) {
      format = detail::le16(b.data() + body);
      out.channels = detail::le16(b.data() + body + 2);
      out.rate = static_cast<int>(detail::le32(b.data() + body + 4));
      bits = detail::le16(b.data() + body + 14);
      // WAVE_FORMAT_EXTENSIBLE: the real format is the first two bytes of the sub-format GUID.
      if (format == 0xFFFE && size >= 40 && body + 26 <= b.size()) format = detail::le16(b.data() + body + 24);
    } else if (id == "data") {
      if (format == 0 || out.channels <= 0 || out.rate <= 0) {
        why = "data before a usable fmt chunk";
        return false;
      }
      if (size == 0 || body + size > b.size()) size = b.size() - body;
      const bool isFloat = format == 3 && bits == 32;
      const bool isPcm16 = format == 1 && bits == 16;
      if (!isFloat && !isPcm16) {
        why = "format " + std::to_string(format) + " with " + std::to_string(bits) + " bits";
        return false;
      }
      const std::size_t frameBytes = static_cast<std::size_t>(out.channels) * (bits / 8);
      const std::size_t frames = size / frameBytes;
      out.mono.assign(frames, 0.0f);
      for (std::size_t f = 0; f < frames; ++f) {
        float sum = 0;
        for (int c = 0; c < out.channels; ++c) {
          const unsigned char* p = b.data() + body + f * frameBytes + static_cast<std::size_t>(c) * (bits / 8);
          if (isFloat) {
            float v;
            std::memcpy(&v, p, 4);
            sum += v;
          } else {
            sum += static_cast<std::int16_t>(detail::le16(p)) / 32768.0f;
          }
        }
        out.mono[f] = sum / static_cast<float>(out.channels);
      }
      return true;
    }
    pos = body + size + (size & 1);
  }
  why = "no data chunk";
  return false;
}

inline double rms(const std::vector<float>& s) {
  if (s.empty()) return 0;
  double sum = 0;
  for (float v : s) sum += static_cast<double>(v) * v;
  return std::sqrt(sum / static_cast<double>(s.size()));
}

// Averages of `factor` samples each: a rough low-pass, plenty for notes far
// below the new Nyquist frequency, and `factor` times less to analyse.
inline std::vector<float> downsample(const std::vector<float>& s, int factor) {
  std::vector<float> out;
  if (factor < 1) return out;
  for (std::size_t i = 0; i + static_cast<std::size_t>(factor) <= s.size(); i += static_cast<std::size_t>(factor)) {
    float sum = 0;
    for (int k = 0; k < factor; ++k) sum += s[i + static_cast<std::size_t>(k)];
    out.push_back(sum / static_cast<float>(factor));
  }
  return out;
}

// The frequency between `lowHz` and `highHz` (in `stepHz` steps) at which the
// Hann-windowed stretch is strongest.
inline double dominantHz(const std::vector<float>& s, int rate, double lowHz, double highHz, double stepHz = 0.25) {
  constexpr double kTwoPi = 6.283185307179586;
  const std::size_t n = s.size();
  if (n < 2 || rate <= 0) return 0;
  std::vector<double> w(n);
  for (std::size_t i = 0; i < n; ++i)
    w[i] = s[i] * (0.5 - 0.5 * std::cos(kTwoPi * static_cast<double>(i) / static_cast<double>(n - 1)));
  double best = 0, bestPower = -1;
  for (double hz = lowHz; hz <= highHz; hz += stepHz) {
    // Goertzel: the power of one frequency.
    const double k = 2 * std::cos(kTwoPi * hz / rate);
    double s1 = 0, s2 = 0;
    for (double v : w) {
      const double s0 = v + k * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    if (power > bestPower) {
      bestPower = power;
      best = hz;
    }
  }
  return best;
}

}  // namespace openaltest
