/*
 * Parses the text form of the simulator's settings. A list is cut at its commas, each item is
 * split into an optional slot, a key and a value, and the value lands in one slot's settings or in
 * all of them. The items are applied to a copy that replaces the caller's settings once every item
 * has passed.
 */
#include "platform/adsdk/AdSettings.h"

#include <charconv>
#include <cmath>

namespace platform::adsdk {

namespace {

// In the order of the AdSlot enumerators: slotName() and slotNamed() convert between index and
// enumerator with a plain cast.
constexpr std::array<std::string_view, kSlotCount> kSlotNames = {"interstitial-high", "interstitial-low",
                                                                 "rewarded-high", "rewarded-low"};

// A finite number of 0 or more, the whole text.
std::optional<double> readAmount(std::string_view text) {
  double v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  // The end check turns down trailing text such as "1.5s", and from_chars itself fails on empty
  // text. It does accept "inf" and "nan", hence the isfinite test.
  if (ec != std::errc() || p != end || !std::isfinite(v) || v < 0) return std::nullopt;
  return v;
}

// One item applied to `target`; the reason when it is bad.
std::optional<std::string> applyValue(SlotSettings& target, std::string_view key, std::string_view value) {
  if (key == "fill") {
    if (value == "yes")
      target.fill = Fill::Yes;
    else if (value == "no")
      target.fill = Fill::No;
    else if (value == "null")
      target.fill = Fill::Null;
    else
      return "fill is yes, no or null";
  } else if (key == "show") {
    if (value == "ok")
      target.showOk = true;
    else if (value == "fail")
      target.showOk = false;
    else
      return "show is ok or fail";
  } else if (key == "latency" || key == "close") {
    const auto seconds = readAmount(value);
    if (!seconds) return std::string(key) + " is a number of seconds, 0 or more";
    (key == "latency" ? target.latency : target.close) = *seconds;
  } else if (key == "reward") {
    // For "10:coins" the colon is at 2, giving the amount "10" and the type "coins". Without a
    // colon substr takes the whole text, so "10" would pass as an amount; the npos test catches
    // that.
    const auto colon = value.find(':');
    const auto amount = readAmount(value.substr(0, colon));
    if (colon == std::string_view::npos || !amount || colon + 1 == value.size())
      return "reward is AMOUNT:TYPE, the amount 0 or more (e.g. reward=10:coins)";
    target.reward = {*amount, std::string(value.substr(colon + 1))};
  } else {
    return "unknown key '" + std::string(key) + "' (fill, latency, show, close, reward)";
  }
  return std::nullopt;
}

std::optional<std::string> applyItem(AdSettings& settings, std::string_view item, std::optional<AdSlot> slot) {
  const auto fail = [&](const std::string& why) { return "ads item '" + std::string(item) + "': " + why; };
  if (item.empty()) return fail("empty");
  const auto eq = item.find('=');
  if (eq == std::string_view::npos) return fail("expected KEY=VALUE");
  std::string_view key = item.substr(0, eq);
  const std::string_view value = item.substr(eq + 1);
  // Looked for in the key alone, so the colon in "reward=25:gems" is not taken for a slot prefix.
  if (const auto colon = key.find(':'); colon != std::string_view::npos) {
    const std::string_view name = key.substr(0, colon);
    const auto named = slotNamed(name);
    if (!named)
      return fail("unknown slot '" + std::string(name) +
                  "' (interstitial-high, interstitial-low, rewarded-high, rewarded-low)");
    // A prefix may repeat the slot the caller gave but not name another one.
    if (slot && *slot != *named) return fail("the slot is " + std::string(slotName(*slot)) + " already");
    slot = named;
    key = key.substr(colon + 1);
  }
  if (slot) {
    if (auto why = applyValue(settings.of(*slot), key, value)) return fail(*why);
    return std::nullopt;
  }
  if (auto why = applyValue(settings.unassigned, key, value)) return fail(*why);
  // The results can be ignored: the same key and value have just passed on the unassigned
  // settings, and validity does not depend on the target.
  for (SlotSettings& s : settings.slots) applyValue(s, key, value);
  return std::nullopt;
}

}  // namespace

std::string_view slotName(AdSlot slot) {
  return kSlotNames[static_cast<std::size_t>(slot)];
}

std::optional<AdSlot> slotNamed(std::string_view name) {
  for (std::size_t i = 0; i < kSlotCount; ++i)
    if (kSlotNames[i] == name) return static_cast<AdSlot>(i);
  return std::nullopt;
}

std::optional<std::string> applyAdItems(AdSettings& settings, const std::vector<std::string>& items,
                                        std::optional<AdSlot> slot) {
  AdSettings changed = settings;
  for (const std::string& item : items)
    if (auto error = applyItem(changed, item, slot)) return error;
  settings = changed;
  return std::nullopt;
}

std::optional<std::string> applyAdList(AdSettings& settings, std::string_view list) {
  std::vector<std::string> items;
  // An empty list, or two commas in a row, yields an empty item, which applyItem() reports as an
  // error.
  for (std::size_t start = 0;;) {
    const auto comma = list.find(',', start);
    items.emplace_back(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return applyAdItems(settings, items);
}

}  // namespace platform::adsdk
