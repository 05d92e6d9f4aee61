#pragma once

#include <array>
#include <limits>
#include <string>

#include "state/Keys.h"

// The game's numbers: how many levels, the vehicles for sale, what each coin
// action pays or costs, and the rules' thresholds that follow from them. Each
// is written here once; every reader (the rules, the screens, the scene
// builders, the command line) and every label that shows one reads it here.
namespace catalogue {

// ---------------------------------------------------------------- levels

// The levels 1 ... kLevelCount: one course, one level button each.
inline constexpr int kLevelCount = 35;
// The last level number that a win, a result-screen skip or a coin unlock
// advances from ("LevelNumber" or "LockNumber" at most this).
inline constexpr int kLastAdvancingLevel = kLevelCount;
// The cap of the progress counters "LevelNumber" and "LockNumber": one past
// the last level, reached only by advancing from it.
inline constexpr int kProgressCap = kLastAdvancingLevel + 1;

// ---------------------------------------------------------------- vehicles

// A garage vehicle: the stored key that marks it owned (none for vehicle 1,
// always owned), its price in coins and the name the garage shows.
struct Vehicle {
  const char* ownedKey;  // null: always owned
  int price;             // coins; 0: free
  const char* name;
};

inline constexpr int kVehicleCount = 5;

// In the order of the garage's list and the stored choice "player".
inline constexpr std::array<Vehicle, kVehicleCount> kVehicles{{
    {nullptr, 0, "Scout"},
    {keys::quad2, 5000, "Ranger"},
    {keys::quad3, 10000, "Patrol"},
    {keys::quad4, 15000, "Hauler"},
    {keys::quad5, 20000, "Rally"},
}};

// ---------------------------------------------------------------- coins

// Paid by a win that advances the level.
inline constexpr int kWinCoins = 500;
// The result screen's skip to the next level.
inline constexpr int kSkipCost = 2500;
// The level screen's coin unlock of one more level.
inline constexpr int kUnlockCost = 2500;
// Paid by the menu's coin offer for each ad it shows.
inline constexpr int kCoinOfferReward = 2500;
// The result screen's five-times reward: five times a win's coins, on top of them.
inline constexpr int kFiveTimesReward = 5 * kWinCoins;
// Paid by the rewarded ad controller's own show operation.
inline constexpr int kRewardedShowCoins = 500;
// The largest balance the store keeps (its integers are `int`): every coin
// addition stops here rather than overflowing.
inline constexpr int kMaxCoins = std::numeric_limits<int>::max();

// A coin addition: the new balance and whether it was held at kMaxCoins.
struct CoinSum {
  int balance;
  bool held;  // the full amount would have passed kMaxCoins
};
// `balance` plus `amount` (0 or more), held at kMaxCoins.
CoinSum addCoins(int balance, int amount);
// The line logged when an addition is held: "coins: adding 500 to
// 2147483400 is held at 2147483647, the largest balance kept".
std::string coinsHeldLine(int balance, int amount);

// ---------------------------------------------------------------- labels

// `value` in decimal digits with a comma between thousands: "20,000".
std::string withThousands(int value);
// The garage's buy label: "Buy in 5,000 coins".
std::string buyLabel(int price);
// The garage's label for a purchase the balance does not cover:
// "Not Enough Coins! Buy in 5,000 coins".
std::string notEnoughLabel(int price);
// A coin amount on a button: "2,500 COINS".
std::string coinsCaption(int coins);

}  // namespace catalogue
