// The --ads / `ads` settings items: what each good item sets, on which slots,
// and the one-line error a bad item gives.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/adsdk/AdSettings.h"

namespace adstest::adsettingstest {
namespace {

using platform::adsdk::AdSettings;
using platform::adsdk::AdSlot;
using platform::adsdk::Fill;
using platform::adsdk::SlotSettings;

// Each case applies its list to default settings and compares the result with defaults changed by
// hand, so a field or slot that an item should leave alone is checked as well.
TEST(AdSettingsTest, GoodItemsSetTheirSlotsLeftToRight) {
  struct Case {
    const char* items;
    std::function<void(AdSettings&)> expect;  // applied to the defaults gives the wanted settings
  };
  // The returned function holds its own copy of fn, since the lambda passed in is a temporary. It
  // changes the unassigned settings too, because an item without a slot prefix also counts for ad
  // units that have no slot.
  const auto all = [](const std::function<void(SlotSettings&)>& fn) {
    return [fn](AdSettings& s) {
      for (auto& slot : s.slots) fn(slot);
      fn(s.unassigned);
    };
  };
  // A case whose expect does nothing must end up at the defaults: in "fill=no,fill=yes" the second
  // item undoes the first, which works only if items are applied in order.
  const Case cases[] = {
      {"fill=no", all([](SlotSettings& s) { s.fill = Fill::No; })},
      {"fill=null", all([](SlotSettings& s) { s.fill = Fill::Null; })},
      {"fill=no,fill=yes", [](AdSettings&) {}},
      {"latency=0.5", all([](SlotSettings& s) { s.latency = 0.5; })},
      {"latency=0", all([](SlotSettings& s) { s.latency = 0; })},
      {"show=fail", all([](SlotSettings& s) { s.showOk = false; })},
      {"show=fail,show=ok", [](AdSettings&) {}},
      {"close=7.25", all([](SlotSettings& s) { s.close = 7.25; })},
      {"reward=25:gems", all([](SlotSettings& s) {
         // The text before the colon is the amount and the text after it the type: "25:gems" gives
         // 25 and "gems".
         s.reward = {25, "gems"};
       })},
      {"reward=0.5:extra life", all([](SlotSettings& s) {
         // The amount may be a fraction, and the type may contain a space.
         s.reward = {0.5, "extra life"};
       })},
      {"rewarded-high:fill=no", [](AdSettings& s) { s.of(AdSlot::RewardedHigh).fill = Fill::No; }},
      {"interstitial-low:latency=2", [](AdSettings& s) { s.of(AdSlot::InterstitialLow).latency = 2; }},
      {"fill=yes,latency=0.5,rewarded-high:fill=no",
       [&](AdSettings& s) {
         // all(...) only builds a function; the trailing (s) runs it. The slot's own change
         // follows, in the same order as the items in the list.
         all([](SlotSettings& x) { x.latency = 0.5; })(s);
         s.of(AdSlot::RewardedHigh).fill = Fill::No;
       }},
      // Left to right: the later unprefixed item overrides the slot's.
      {"interstitial-high:show=fail,show=ok", [](AdSettings&) {}},
      {"rewarded-low:reward=3:keys,interstitial-high:close=1",
       [](AdSettings& s) {
         s.of(AdSlot::RewardedLow).reward = {3, "keys"};
         s.of(AdSlot::InterstitialHigh).close = 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    AdSettings got;
    EXPECT_EQ(platform::adsdk::applyAdList(got, c.items), std::nullopt);
    AdSettings want;
    c.expect(want);
    // The loop goes one step past the last slot on purpose: at i == kSlotCount both references
    // pick the unassigned settings, so they get the same field checks as the slots.
    for (std::size_t i = 0; i <= platform::adsdk::kSlotCount; ++i) {
      const SlotSettings& g = i < platform::adsdk::kSlotCount ? got.slots[i] : got.unassigned;
      const SlotSettings& w = i < platform::adsdk::kSlotCount ? want.slots[i] : want.unassigned;
      SCOPED_TRACE(i);
      EXPECT_EQ(g.fill, w.fill);
      // Exact comparison works here because the seconds in the table, such as 0.5 and 7.25, have
      // exact binary values.
      EXPECT_EQ(g.latency, w.latency);
      EXPECT_EQ(g.showOk, w.showOk);
      EXPECT_EQ(g.close, w.close);
      EXPECT_EQ(g.reward.amount, w.reward.amount);
      EXPECT_EQ(g.reward.type, w.reward.type);
    }
  }
}

// A list is applied as a whole or not at all. The error quotes just the failing item, with its
// slot prefix if it had one, and not the whole list.
TEST(AdSettingsTest, BadItemsNameTheItemAndChangeNothing) {
  struct Case {
    const char* items;
    const char* error;
  };
  // Empty items count as errors wherever they stand: an empty list is one empty item, and the
  // trailing comma in "fill=no," leaves one after it.
  const Case cases[] = {
      {"", "ads item '': empty"},
      {"fill=no,,latency=1", "ads item '': empty"},
      {"fill=no,", "ads item '': empty"},
      {"fill", "ads item 'fill': expected KEY=VALUE"},
      {"colour=red", "ads item 'colour=red': unknown key 'colour' (fill, latency, show, close, reward)"},
      {"=yes", "ads item '=yes': unknown key '' (fill, latency, show, close, reward)"},
      {"banner:fill=no",
       "ads item 'banner:fill=no': unknown slot 'banner' (interstitial-high, interstitial-low, rewarded-high, "
       "rewarded-low)"},
      {"fill=maybe", "ads item 'fill=maybe': fill is yes, no or null"},
      {"fill=", "ads item 'fill=': fill is yes, no or null"},
      {"show=later", "ads item 'show=later': show is ok or fail"},
      {"latency=-1", "ads item 'latency=-1': latency is a number of seconds, 0 or more"},
      {"latency=soon", "ads item 'latency=soon': latency is a number of seconds, 0 or more"},
      {"latency=1s", "ads item 'latency=1s': latency is a number of seconds, 0 or more"},
      {"latency=nan", "ads item 'latency=nan': latency is a number of seconds, 0 or more"},
      {"close=inf", "ads item 'close=inf': close is a number of seconds, 0 or more"},
      {"rewarded-high:close=-0.5", "ads item 'rewarded-high:close=-0.5': close is a number of seconds, 0 or more"},
      {"reward=10", "ads item 'reward=10': reward is AMOUNT:TYPE, the amount 0 or more (e.g. reward=10:coins)"},
      {"reward=10:", "ads item 'reward=10:': reward is AMOUNT:TYPE, the amount 0 or more (e.g. reward=10:coins)"},
      {"reward=-1:coins",
       "ads item 'reward=-1:coins': reward is AMOUNT:TYPE, the amount 0 or more (e.g. reward=10:coins)"},
      {"reward=many:coins",
       "ads item 'reward=many:coins': reward is AMOUNT:TYPE, the amount 0 or more (e.g. reward=10:coins)"},
      // A good item before a bad one is not kept either.
      {"fill=no,latency=-2", "ads item 'latency=-2': latency is a number of seconds, 0 or more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    AdSettings settings;
    EXPECT_EQ(platform::adsdk::applyAdList(settings, c.items), std::optional<std::string>(c.error));
    // Yes and 1 are the defaults. With "fill=no,latency=-2", fill would read No here if the first
    // item had been stored before the second was found to be bad.
    for (const SlotSettings& s : settings.slots) {
      EXPECT_EQ(s.fill, Fill::Yes);
      EXPECT_EQ(s.latency, 1);
    }
  }
}

// applyAdItems takes items that are already split, plus an optional slot that items without a
// prefix then apply to. The calls share one settings object, so each step builds on the one
// before.
TEST(AdSettingsTest, ScriptItemsForOneSlot) {
  AdSettings settings;
  // `ads rewarded-high fill=no latency=0`
  EXPECT_EQ(platform::adsdk::applyAdItems(settings, {"fill=no", "latency=0"}, AdSlot::RewardedHigh), std::nullopt);
  EXPECT_EQ(settings.of(AdSlot::RewardedHigh).fill, Fill::No);
  EXPECT_EQ(settings.of(AdSlot::RewardedHigh).latency, 0);
  // The other slots and the unassigned settings must keep their default, as the slot was given as
  // an argument.
  EXPECT_EQ(settings.of(AdSlot::RewardedLow).fill, Fill::Yes);
  EXPECT_EQ(settings.unassigned.fill, Fill::Yes);
  // The same slot named again is fine; another one is not.
  EXPECT_EQ(platform::adsdk::applyAdItems(settings, {"rewarded-high:show=fail"}, AdSlot::RewardedHigh), std::nullopt);
  EXPECT_FALSE(settings.of(AdSlot::RewardedHigh).showOk);
  // A prefix that contradicts the slot argument is refused rather than letting one of the two win.
  EXPECT_EQ(platform::adsdk::applyAdItems(settings, {"rewarded-low:fill=no"}, AdSlot::RewardedHigh),
            std::optional<std::string>("ads item 'rewarded-low:fill=no': the slot is rewarded-high already"));
  // `ads fill=null` applies to every slot.
  EXPECT_EQ(platform::adsdk::applyAdItems(settings, {"fill=null"}), std::nullopt);
  // With no slot given the item reaches every slot, and it replaces the No that rewarded-high got
  // from the first call.
  for (const SlotSettings& s : settings.slots) EXPECT_EQ(s.fill, Fill::Null);
  EXPECT_EQ(settings.unassigned.fill, Fill::Null);
}

// The names in settings items and error texts must map back to the same slot. Matching is exact:
// part of a name or different capitals finds no slot.
TEST(AdSettingsTest, SlotNamesGoBothWays) {
  for (AdSlot slot : {AdSlot::InterstitialHigh, AdSlot::InterstitialLow, AdSlot::RewardedHigh, AdSlot::RewardedLow})
    EXPECT_EQ(platform::adsdk::slotNamed(platform::adsdk::slotName(slot)), slot);
  EXPECT_EQ(platform::adsdk::slotNamed("rewarded"), std::nullopt);
  EXPECT_EQ(platform::adsdk::slotNamed("Rewarded-High"), std::nullopt);
}

}  // namespace
}  // namespace adstest::adsettingstest
