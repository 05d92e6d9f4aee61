/*
 * Builds the per-level store keys and turns a run's time and loss reason into display text.
 */
#include "state/Results.h"

#include <cstdio>

#include "state/Catalogue.h"
#include "state/Keys.h"

namespace results {

std::string bestTimeKey(int level) {
  return keys::BestTimePrefix + std::to_string(level);
}

std::string starsKey(int level) {
  return keys::StarsPrefix + std::to_string(level);
}

std::string ghostKey(int level) {
  return keys::GhostPrefix + std::to_string(level);
}

bool keepsRecords(int level) {
  return level >= 1 && level <= catalogue::kLevelCount;
}

std::string runTimeText(int hundredths) {
  // A negative value would leave minus signs inside the fields, so it shows as zero.
  if (hundredths < 0) hundredths = 0;
  char text[32];
  // 754321 gives 125 minutes, 7543 % 60 = 43 seconds and 21 hundredths: "125:43.21".
  std::snprintf(text, sizeof text, "%02d:%02d.%02d", hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
  return text;
}

std::string reasonText(flow::LossReason reason) {
  switch (reason) {
    case flow::LossReason::TimeUp:
      return "TIME'S UP";
    case flow::LossReason::OffCourse:
      return "OFF THE COURSE";
    case flow::LossReason::TooManyHits:
      return "TOO MANY HITS";
    case flow::LossReason::None:
      break;
  }
  return "";
}

}  // namespace results
