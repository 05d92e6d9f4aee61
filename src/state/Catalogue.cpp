/*
 * Formats coin amounts for labels and the log, and adds to a balance without integer overflow.
 */
#include "state/Catalogue.h"

#include <cstddef>
#include <cstdlib>

namespace catalogue {

std::string withThousands(int value) {
  // Widened first, because the absolute value of the smallest int does not fit an int.
  const std::string digits = std::to_string(std::abs(static_cast<long long>(value)));
  std::string out = value < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // For 20000 the comma falls at i = 2, with three digits left; i > 0 prevents a leading one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string buyLabel(int price) {
  return "Buy in " + withThousands(price) + " coins";
}

std::string notEnoughLabel(int price) {
  return "Not Enough Coins! " + buyLabel(price);
}

CoinSum addCoins(int balance, int amount) {
  // Compared by subtraction, since balance + amount could itself overflow.
  if (amount > 0 && balance > kMaxCoins - amount) return {kMaxCoins, true};
  return {balance + amount, false};
}

std::string coinsHeldLine(int balance, int amount) {
  return "coins: adding " + std::to_string(amount) + " to " + std::to_string(balance) + " is held at " +
         std::to_string(kMaxCoins) + ", the largest balance kept";
}

std::string coinsCaption(int coins) {
  return withThousands(coins) + " COINS";
}

}  // namespace catalogue
