#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/adsdk/AdSdk.h"

namespace platform::adsdk {

// The simulator's four ad slots; the game's ad unit ids are assigned to them.
enum class AdSlot { InterstitialHigh, InterstitialLow, RewardedHigh, RewardedLow };
inline constexpr std::size_t kSlotCount = 4;

// "interstitial-high", "interstitial-low", "rewarded-high", "rewarded-low".
std::string_view slotName(AdSlot slot);
std::optional<AdSlot> slotNamed(std::string_view name);

// What a load gets: an ad, a load error ("No fill."), or neither.
enum class Fill { Yes, No, Null };

// How the simulated network answers for one slot.
struct SlotSettings {
  Fill fill = Fill::Yes;
  double latency = 1;  // unscaled seconds from a load request to its completion
  bool showOk = true;  // false: a show fails to open
  double close = 3;    // unscaled seconds a self-closing ad stays on screen
  Reward reward{10, "coins"};
};

// Per slot, plus the settings for ad unit ids in no slot (which every item
// without a slot prefix sets too).
struct AdSettings {
  std::array<SlotSettings, kSlotCount> slots;
  SlotSettings unassigned;

  SlotSettings& of(AdSlot slot) { return slots[static_cast<std::size_t>(slot)]; }
  const SlotSettings& of(AdSlot slot) const { return slots[static_cast<std::size_t>(slot)]; }
};

// Applies `items` left to right. An item is KEY=VALUE, optionally prefixed by
// a slot ("rewarded-high:fill=no"); without a prefix it applies to `slot`
// when one is given, else to every slot and to the unassigned settings. Keys:
//   fill=yes|no|null   latency=SECONDS   show=ok|fail   close=SECONDS
//   reward=AMOUNT:TYPE (e.g. reward=25:gems)
// Seconds and amounts are numbers of 0 or more. On a bad item the settings
// are left as they were and the one-line error names the item.
std::optional<std::string> applyAdItems(AdSettings& settings, const std::vector<std::string>& items,
                                        std::optional<AdSlot> slot = std::nullopt);
// The comma-separated form ("fill=yes,latency=0.5,rewarded-high:fill=no").
std::optional<std::string> applyAdList(AdSettings& settings, std::string_view list);

}  // namespace platform::adsdk
