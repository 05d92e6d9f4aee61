// The catalogue holds each of the game's numbers once; this is the one test
// that pins them to the game's rules. Every other test reads them from the
// catalogue.
#include "state/Catalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace cataloguetest {

namespace {

// Pins the catalogue's figures, vehicle table, label texts and coin addition to literal values, so
// that changing a rule also means changing an expectation here. The expected numbers and texts are
// typed out instead of computed, because a value taken from the catalogue would agree with itself.
// Label tests feed catalogue prices to the formatting functions, so a changed price shows up there
// too.
TEST(CatalogueTest, HoldsTheRulesFigures) {
  EXPECT_EQ(catalogue::kLevelCount, 35);
  EXPECT_EQ(catalogue::kLastAdvancingLevel, 35) << "a win, a skip or an unlock advances while at most 35";
  EXPECT_EQ(catalogue::kProgressCap, 36) << "the progress counters stop at 36";

  EXPECT_EQ(catalogue::kWinCoins, 500);
  EXPECT_EQ(catalogue::kSkipCost, 2500);
  EXPECT_EQ(catalogue::kUnlockCost, 2500);
  EXPECT_EQ(catalogue::kCoinOfferReward, 2500);
  EXPECT_EQ(catalogue::kFiveTimesReward, 2500);
  EXPECT_EQ(catalogue::kRewardedShowCoins, 500);
}

TEST(CatalogueTest, HoldsTheFiveVehiclesWithTheirKeysPricesAndNames) {
  struct Row {
    const char* key;
    int price;
    const char* name;
  };
  const Row rows[] = {{nullptr, 0, "Scout"},
                      {"quad2", 5000, "Ranger"},
                      {"quad3", 10000, "Patrol"},
                      {"quad4", 15000, "Hauler"},
                      {"quad5", 20000, "Rally"}};
  ASSERT_EQ(catalogue::kVehicleCount, 5);
  // Stops the test on a size mismatch, since the loop below indexes kVehicles by the row number.
  ASSERT_EQ(catalogue::kVehicles.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE("vehicle " + std::to_string(i));
    const catalogue::Vehicle& v = catalogue::kVehicles[i];
    // A null key marks the vehicle that needs no purchase, so it has no ownership entry to compare
    // as text.
    if (rows[i].key)
      EXPECT_STREQ(v.ownedKey, rows[i].key);
    else
      EXPECT_EQ(v.ownedKey, nullptr) << "vehicle 1 is always owned";
    EXPECT_EQ(v.price, rows[i].price);
    EXPECT_STREQ(v.name, rows[i].name);
  }
}

// The labels the players read, character for character, made from the figures.
TEST(CatalogueTest, LabelsAreFormattedFromTheFigures) {
  // Starts at index 1, because the first vehicle costs 0 and is never bought.
  const std::pair<int, const char*> buy[] = {{catalogue::kVehicles[1].price, "Buy in 5,000 coins"},
                                             {catalogue::kVehicles[2].price, "Buy in 10,000 coins"},
                                             {catalogue::kVehicles[3].price, "Buy in 15,000 coins"},
                                             {catalogue::kVehicles[4].price, "Buy in 20,000 coins"}};
  for (const auto& [price, label] : buy) {
    EXPECT_EQ(catalogue::buyLabel(price), label);
    EXPECT_EQ(catalogue::notEnoughLabel(price), std::string("Not Enough Coins! ") + label);
  }
  EXPECT_EQ(catalogue::coinsCaption(catalogue::kSkipCost), "2,500 COINS");
  EXPECT_EQ(catalogue::coinsCaption(catalogue::kVehicles[4].price), "20,000 COINS");
}

TEST(CatalogueTest, ThousandsAreSeparatedByCommas) {
  // Covers both sides of the first comma (999 and 1000), a full leading group (100000) and two
  // commas. The minus sign must not count as a digit: -999 stays without a comma.
  const std::pair<int, const char*> cases[] = {{0, "0"},
                                               {7, "7"},
                                               {999, "999"},
                                               {1000, "1,000"},
                                               {2500, "2,500"},
                                               {100000, "100,000"},
                                               {1234567, "1,234,567"},
                                               {-2500, "-2,500"},
                                               {-999, "-999"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(catalogue::withThousands(value), text) << value;
}

// A coin addition stops at the largest balance the store keeps instead of
// overflowing, and says so only when it held something back.
TEST(CatalogueTest, CoinAdditionsAreHeldAtTheLargestBalance) {
  constexpr int kMax = catalogue::kMaxCoins;
  static_assert(kMax == 2147483647, "the store keeps 32-bit integers");
  struct Case {
    int balance, amount, expected;
    bool held;
  };
  // Held means that coins were lost, not that the top was reached. From kMax - 500, adding 500
  // lands exactly on kMax and is not held; from kMax - 499 the sum would be one too large, so it
  // is cut and reported. Adding 0 at the top loses nothing either.
  const Case cases[] = {
      {0, 500, 500, false},          {kMax - 500, 500, kMax, false},  // reaches the top exactly
      {kMax - 499, 500, kMax, true}, {kMax - 1, 2500, kMax, true},   {kMax, 1, kMax, true},
      {kMax, 0, kMax, false},        {-100, 500, 400, false},
  };
  for (const Case& c : cases) {
    const catalogue::CoinSum sum = catalogue::addCoins(c.balance, c.amount);
    EXPECT_EQ(sum.balance, c.expected) << c.balance << " + " << c.amount;
    EXPECT_EQ(sum.held, c.held) << c.balance << " + " << c.amount;
  }
  // The line names the balance before the addition, kMax - 100, and prints its numbers without
  // thousands separators.
  EXPECT_EQ(catalogue::coinsHeldLine(kMax - 100, 500),
            "coins: adding 500 to 2147483547 is held at 2147483647, the largest balance kept");
}

}  // namespace

}  // namespace cataloguetest
