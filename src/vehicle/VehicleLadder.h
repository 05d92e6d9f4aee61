#pragma once

#include <algorithm>
#include <string>
#include <vector>

// The garage's vehicles form a ladder: each one in the garage's order is at
// least as good as the one before it on every measure the courses ask for.
// The measures of one vehicle, and the rule that compares two of them; the
// ladder's test and benchmark fill them in.
namespace ladder {

// A vehicle's figures. A negative time or distance is a run that did not get
// there (never reached 60 km/h, never stopped, a level not won).
struct Measures {
  float zeroToSixty = -1;       // s from rest to 60 km/h on the flat
  float topSpeedKmh = 0;        // the highest speed of 40 s full throttle on the flat
  float climbDegrees = 0;       // the steepest ramp climbed from rest
  float brakingFromSixty = -1;  // m to a standstill from 60 km/h
  float botMean = -1;           // s: the bot's mean winning time over the levels driven
  float botWorst = -1;          // s: its slowest
};

// The name of the first measure on which `next` is worse than `before`
// (ties pass), or "" when it is at least as good on all of them.
inline std::string firstWorse(const Measures& before, const Measures& next) {
  // A time or a distance: less is better, and a missing one is worse than any.
  auto shorter = [](float b, float n) { return n >= 0 && (b < 0 || n <= b); };
  if (!shorter(before.zeroToSixty, next.zeroToSixty)) return "0-60 km/h";
  if (next.topSpeedKmh < before.topSpeedKmh) return "top speed";
  if (next.climbDegrees < before.climbDegrees) return "climb";
  if (!shorter(before.brakingFromSixty, next.brakingFromSixty)) return "braking";
  if (!shorter(before.botMean, next.botMean)) return "bot mean";
  if (!shorter(before.botWorst, next.botWorst)) return "bot worst";
  return "";
}

// The mean of level times, or -1 when any of them is (a level not won).
inline float meanTime(const std::vector<float>& times) {
  if (times.empty() || std::any_of(times.begin(), times.end(), [](float t) { return t < 0; })) return -1;
  float sum = 0;
  for (float t : times) sum += t;
  return sum / static_cast<float>(times.size());
}

// The slowest of level times, or -1 when any of them is.
inline float worstTime(const std::vector<float>& times) {
  if (times.empty() || std::any_of(times.begin(), times.end(), [](float t) { return t < 0; })) return -1;
  return *std::max_element(times.begin(), times.end());
}

}  // namespace ladder
