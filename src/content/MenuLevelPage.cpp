#include "content/MenuLevelPage.h"

#include <algorithm>
#include <string>

#include "content/MenuParts.h"
#include "content/UiKit.h"
#include "platform/SceneObject.h"
#include "platform/ui/ActiveSwitch.h"
#include "platform/ui/ScrollView.h"
#include "screens/LevelScreen.h"
#include "state/Catalogue.h"

namespace content::menuscene {

using platform::SceneObject;
using platform::Vec2;

namespace {

constexpr int kLevels = catalogue::kLevelCount;
constexpr int kGroupSize = 4;  // the level list's groups
constexpr int kGroups = (kLevels + kGroupSize - 1) / kGroupSize;
constexpr float kGroupWidth = 260;
constexpr int kGroupsInView = 4;
constexpr int kCompactGroupsInView = 2;  // on a compact layout
constexpr float kCompactTile = 84;       // a tile's side on a compact layout, reference units

// A lock over a level's tile: beside the tile rather than on it, so that it
// does not fade with the closed button, and it lets taps through.
SceneObject& addLock(SceneObject& group, int index, Vec2 position, Vec2 size) {
  SceneObject& lock = makeImage(group, indexed("LevelLocks", index), {0.10f, 0.11f, 0.14f, 0.96f});
  lock.get<platform::Image>()->sprite = "rounded";
  lock.get<platform::Image>()->raycastTarget = false;
  place(lock, {0.5f, 0.5f}, position, size);
  // A padlock: the shackle's ring over the body.
  SceneObject& shackle = makeImage(lock, "Shackle", palette::mist);
  shackle.get<platform::Image>()->sprite = "circle";
  shackle.get<platform::Image>()->raycastTarget = false;
  place(shackle, {0.5f, 0.5f}, {0, 10}, {34, 38});
  SceneObject& hole = makeImage(shackle, "Hole", {0.12f, 0.13f, 0.16f, 1});
  hole.get<platform::Image>()->sprite = "circle";
  hole.get<platform::Image>()->raycastTarget = false;
  place(hole, {0.5f, 0.5f}, {0, 0}, {20, 24});
  SceneObject& body = makeImage(lock, "Body", palette::mist);
  body.get<platform::Image>()->sprite = "rounded gradient";
  body.get<platform::Image>()->raycastTarget = false;
  place(body, {0.5f, 0.5f}, {0, -10}, {46, 34});
  return lock;
}

// The gold ring round the tile of the level the player is on, behind the tile.
SceneObject& addCurrentMark(SceneObject& group, int index, Vec2 position) {
  SceneObject& mark = makeImage(group, indexed("LevelCurrent", index), palette::gold);
  mark.get<platform::Image>()->sprite = "rounded";
  mark.get<platform::Image>()->raycastTarget = false;
  place(mark, {0.5f, 0.5f}, position, {124, 124});
  mark.setActive(false);
  return mark;
}

// A tile's record: three star slots with the earned stars over them
// ("Star[k]", hidden until earned) and the best time under them.
void addRecord(SceneObject& tile, LevelScreen& screen, int index) {
  SceneObject& row = tile.createChild(indexed("LevelStars", index));
  place(row, {0.5f, 0.5f}, {0, -18}, {96, 26});
  // Compact: the number, the stars and the best time share the smaller tile.
  placeCompact(row, {0.5f, 0.5f}, {0, -9}, {84, 22});
  for (int k = 0; k < 3; ++k) {
    const Vec2 at{static_cast<float>(k - 1) * 26.0f, 0};
    const Vec2 compactAt{static_cast<float>(k - 1) * 22.0f, 0};
    SceneObject& slot = makeLabel(row, "Slot[" + std::to_string(k) + "]", "\xE2\x98\x85", 24,
                                  {0.45f, 0.22f, 0.04f, 0.85f}, {0.5f, 0.5f}, at, {28, 28})
                            .object();
    SceneObject& star = makeLabel(row, "Star[" + std::to_string(k) + "]", "\xE2\x98\x85", 24, {1.0f, 0.95f, 0.55f, 1},
                                  {0.5f, 0.5f}, at, {28, 28})
                            .object();
    for (SceneObject* o : {&slot, &star}) {
      placeCompact(*o, {0.5f, 0.5f}, compactAt, {22, 22});
      compactFontSize(*o, 19);
    }
    star.setActive(false);
  }
  row.setActive(false);
  screen.LevelStars.push_back(&row);
  platform::Text& best = makeLabel(tile, "Best", "", 15, palette::sand, {0.5f, 0.5f}, {0, -41}, {100, 18});
  best.fit = platform::Text::Fit::Shrink;
  best.minFontSize = 10;
  placeCompact(best.object(), {0.5f, 0.5f}, {0, -30}, {78, 16});
  compactFontSize(best.object(), 14);
  screen.LevelBest.push_back(&best);
}

}  // namespace

void buildLevelPage(SceneObject& page, LevelScreen& screen, const Pages& pages) {
  // Compact: the back button and the balance over a list that shows two
  // groups of smaller tiles, the unlock under it; the list swipes, its bar
  // and the title are left out.
  leaveOutWhenCompact(addTitle(page, "SELECT LEVEL", {0.5f, 1}, {0, -56}, 46));
  placeCompact(makeButton(page, "CloseLevels", "\xE2\x80\xB9  BACK", {0, 1}, {110, -52}, {180, 62}, palette::slate, 26)
                   .bind(*pages.levels, "Hide")
                   .bind(*pages.menu, "Show")
                   .object(),
               {0, 1}, {90, -32}, {180, 64});
  screen.CoinsTxt = &addCoinChip(page, {1, 1}, {-150, -52});

  // The list: groups of four in a framed viewport that shows four groups.
  SceneObject& frame = makeImage(page, "LevelFrame", palette::card);
  frame.get<platform::Image>()->sprite = "rounded shadow";
  place(frame, {0.5f, 0.5f}, {0, 24}, {kGroupWidth * kGroupsInView + 50, 340});
  placeCompact(frame, {0.5f, 0.5f}, {0, 0}, {kGroupWidth * kCompactGroupsInView + 30, kCompactTile * 2 + 16});
  SceneObject& view = frame.createChild("LevelView");
  place(view, {0.5f, 0.5f}, {0, 0}, {kGroupWidth * kGroupsInView, 320});
  placeCompact(view, {0.5f, 0.5f}, {0, 0}, {kGroupWidth * kCompactGroupsInView, kCompactTile * 2 + 8});
  SceneObject& list = view.createChild("LevelList");
  rectOf(list).place({0, 0.5f}, {0, 0}, {kGroupWidth * kGroups, 320}, {0, 0.5f});
  for (int g = 0; g < kGroups; ++g) {
    SceneObject& group = list.createChild(indexed("Group", g));
    place(group, {0, 0.5f}, {kGroupWidth * (static_cast<float>(g) + 0.5f), 0}, {kGroupWidth, 320});
    placeCompact(group, {0, 0.5f}, {kGroupWidth * (static_cast<float>(g) + 0.5f), 0}, {kGroupWidth, kCompactTile * 2});
    const int first = g * kGroupSize + 1;
    const int last = std::min(first + kGroupSize - 1, kLevels);
    SceneObject& caption = makeText(
        group, "Caption", "LEVELS " + std::to_string(first) + "\xE2\x80\x93" + std::to_string(last), 20, palette::mist);
    place(caption, {0.5f, 1}, {0, -26}, {240, 30});
    leaveOutWhenCompact(caption);
    for (int level = first; level <= last; ++level) {
      const int slot = level - first;
      const int i = level - 1;
      const Vec2 at{slot % 2 == 0 ? -58.0f : 58.0f, slot < 2 ? 36.0f : -80.0f};
      const float compactHalf = kCompactTile * 0.5f + 2;
      const Vec2 compactAt{slot % 2 == 0 ? -compactHalf : compactHalf, slot < 2 ? compactHalf : -compactHalf};
      screen.LevelCurrent.push_back(&addCurrentMark(group, i, at));
      placeCompact(*screen.LevelCurrent.back(), {0.5f, 0.5f}, compactAt, Vec2(kCompactTile + 12));
      platform::Button& button = makeButton(group, indexed("levels", i), std::to_string(level), {0.5f, 0.5f}, at,
                                            {104, 104}, palette::orange, 38);
      button.object().get<platform::Image>()->sprite = "rounded gradient shadow";
      button.bind(screen, "levelNumber", level);
      // The number above the record.
      place(*button.object().find("Label"), {0.5f, 0.5f}, {0, 16}, {104, 56});
      placeCompact(button.object(), {0.5f, 0.5f}, compactAt, Vec2(kCompactTile));
      placeCompact(*button.object().find("Label"), {0.5f, 0.5f}, {0, 19}, {kCompactTile, 36});
      compactFontSize(button.object(), 32);
      button.object().find("Label")->get<platform::Text>()->fontSize = 38;
      addRecord(button.object(), screen, i);
      // Level 1 is always open; the counter opens the others.
      button.interactable = i == 0;
      SceneObject& lock = addLock(group, i, at, {104, 104});
      placeCompact(lock, {0.5f, 0.5f}, compactAt, Vec2(kCompactTile));
      lock.setActive(i != 0);
      screen.levels.push_back(&button.object());
      screen.LevelLocks.push_back(&lock);
    }
  }

  SceneObject& barObject = makeImage(page, "LevelBar", palette::slate);
  barObject.get<platform::Image>()->sprite = "pill";
  place(barObject, {0.5f, 0.5f}, {0, -176}, {900, 24});
  leaveOutWhenCompact(barObject);
  SceneObject& handle = makeImage(barObject, "Handle", palette::orange);
  handle.get<platform::Image>()->sprite = "pill gradient";
  handle.get<platform::Image>()->raycastTarget = false;
  auto& bar = barObject.add<platform::Scrollbar>();
  bar.setSize(static_cast<float>(kGroupsInView) / static_cast<float>(kGroups));
  bar.handleRect = platform::Handle<platform::UiRect>(&rectOf(handle));
  screen.LevelBar = &bar;
  auto& scroll = view.add<platform::ScrollView>();
  scroll.content = platform::Handle<platform::UiRect>(&rectOf(list));
  scroll.bar = platform::Handle<platform::Scrollbar>(&bar);
  scroll.step = kGroupWidth;

  platform::Button& skip = makeButton(page, "SkipLevelBtn",
                                      "UNLOCK NEXT LEVEL  \xC2\xB7  " + catalogue::coinsCaption(catalogue::kUnlockCost),
                                      {0.5f, 0}, {0, 78}, {560, 76}, palette::green, 26)
                               .bind(screen, "SkipLevel");
  placeCompact(skip.object(), {0.5f, 0}, {0, 32}, {560, 64});
  screen.SkipLevelBtn = &skip.object();
  skip.object().setActive(false);
}

}  // namespace content::menuscene
