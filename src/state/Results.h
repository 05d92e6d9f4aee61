#pragma once

#include <string>

#include "state/Flow.h"

// The labels and the stored keys of a level run's result: its time, its
// stars, the reason for a loss.
namespace results {

// The stored best time of level n: "BestTime<n>" (hundredths of a second, 0 = none).
std::string bestTimeKey(int level);
// The stored most stars of level n: "Stars<n>" (0 ... 3).
std::string starsKey(int level);
// The stored ghost of level n: "Ghost<n>" (its best run's poses, encoded).
std::string ghostKey(int level);
// Whether level n has keys of its own (1 ... catalogue::kLevelCount).
bool keepsRecords(int level);

// A run's time as "mm:ss.cc" ("00:35.42"; minutes go past 99 as they must).
std::string runTimeText(int hundredths);
// The loss's reason as the result screen shows it: "TIME'S UP",
// "OFF THE COURSE", "TOO MANY HITS"; empty for None.
std::string reasonText(flow::LossReason reason);

}  // namespace results
