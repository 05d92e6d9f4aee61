/*
 * Builds the result screen in code and wires it to the components that run it. One logic object
 * holds the components; the page builders hang the widgets under a single canvas and write
 * pointers to the parts that change at run time into the fields of those components. Buttons go
 * the other way, each bound to a component by the name of a handler. Widgets that carry a second,
 * compact placement take it beside the normal one, so both layouts must be kept in step when
 * something moves. Both result pages are left inactive at the end.
 */
#include "content/EndingScene.h"

#include <string>

#include "content/Sounds.h"
#include "content/UiKit.h"
#include "level/EndScreenReward.h"
#include "level/RunResultPanel.h"
#include "level/endScreen.h"
#include "platform/AudioSource.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/ui/ActiveSwitch.h"
#include "promo/RateUs.h"
#include "promo/ShareImage.h"
#include "state/Catalogue.h"

namespace content {

using platform::SceneObject;
using platform::Vec2;

namespace {

// The middle of a compact layout's left column from the left edge, and of its
// right column from the right edge (reference units).
constexpr float kCompactColumn = 170;

// A pill button bound to `handler` of `target`.
platform::Button& addButton(SceneObject& parent, std::string name, std::string label, Vec2 anchor, Vec2 position,
                            Vec2 size, glm::vec4 color, platform::Behaviour& target, std::string handler,
                            float textSize = 28) {
  // The handler is passed as a string, so the compiler does not check it: renaming a handler in
  // the target means changing it here as well. The button comes back so that callers can go on to
  // place its object.
  return makeButton(parent, std::move(name), std::move(label), anchor, position, size, color, textSize)
      .bind(target, std::move(handler));
}

// A line of the reward table: a name on the left, a value on the right.
platform::Text& addRewardLine(SceneObject& card, std::string name, std::string label, std::string value, float y,
                              glm::vec4 valueColor) {
  // The compact formula maps the y values in use, -10, -44 and -88, to 0, about -26 and -60 from
  // an anchor at 0.7 of the card's height. A new line needs a y that fits both layouts.
  SceneObject& row = card.createChild(std::move(name));
  place(row, {0.5f, 0.5f}, {0, y}, {460, 44});
  // Compact: in the right column under the title, 30 apart.
  placeCompact(row, {1, 0.7f}, {-kCompactColumn, (y + 10) / 39 * 30}, {330, 30});
  // In the 460 wide row the label's box covers 0 to 240 from the left edge and the value's box 300
  // to 460, so they stay apart. The boxes keep their sizes when the compact row narrows to 330;
  // just the fonts shrink.
  SceneObject& left = makeText(row, "Name", std::move(label), 26, palette::mist);
  place(left, {0, 0.5f}, {120, 0}, {240, 44});
  SceneObject& right = makeText(row, "Value", std::move(value), 30, valueColor);
  place(right, {1, 0.5f}, {-80, 0}, {160, 44});
  compactFontSize(left, 22);
  compactFontSize(right, 26);
  // Returns the value's text alone, so a caller can keep it to rewrite the number; one that needs
  // the whole row has to find it by name.
  return *right.get<platform::Text>();
}

// Three star slots, dim, each with its earned star on top (Star[k], shown when earned).
void addStars(SceneObject& card, RunResultPanel& panel, float y) {
  // The middle star is bigger and 12 higher: x runs -104, 0, 104 with sizes 84, 104, 84. Compact,
  // the centres are 100, 170 and 240 from the card's left edge, which keeps the group centred on
  // the left column.
  for (int k = 0; k < 3; ++k) {
    const bool middle = k == 1;
    const float size = middle ? 104.0f : 84.0f;
    const Vec2 at{static_cast<float>(k - 1) * 104.0f, y + (middle ? 12.0f : 0.0f)};
    SceneObject& slot =
        makeText(card, "StarSlot[" + std::to_string(k) + "]", "\xE2\x98\x85", size, {0.30f, 0.33f, 0.38f, 1});
    place(slot, {0.5f, 1}, at, {size + 16, size + 16});
    const float compactSize = middle ? 68.0f : 56.0f;
    const Vec2 compactAt{kCompactColumn + static_cast<float>(k - 1) * 70.0f, middle ? 6.0f : 0.0f};
    placeCompact(slot, {0, 0.6f}, compactAt, Vec2(compactSize + 12));
    compactFontSize(slot, compactSize);
    // Made after its slot and with the same placements and sizes, so it covers the slot exactly;
    // change one and the other must follow.
    SceneObject& star = makeText(card, "Star[" + std::to_string(k) + "]", "\xE2\x98\x85", size, palette::gold);
    place(star, {0.5f, 1}, at, {size + 16, size + 16});
    placeCompact(star, {0, 0.6f}, compactAt, Vec2(compactSize + 12));
    compactFontSize(star, compactSize);
    star.setActive(false);
    panel.Star[static_cast<std::size_t>(k)] = &star;
  }
}

// The win page: the level, its stars and time, the coins the level paid,
// the video offer that makes them five times as many, and the way on.
SceneObject& addWinPage(SceneObject& canvas, endScreen& screen, EndScreenReward& reward, RunResultPanel& panel) {
  SceneObject& win = canvas.createChild("winpanel");
  stretch(win);
  // Compact: the card fills the safe area; the level and the title across
  // its top, the stars and the time on the left, the coins, the offer and
  // the way on on the right.
  SceneObject& winCard = makeCard(win, {760, 620}, {0, 4});
  rectOf(winCard).stretchCompact(Vec2(0), Vec2(1));
  // Each page has a level line of its own, kept in a separate field of the panel, because the two
  // pages are separate trees.
  SceneObject& level = makeText(winCard, "LevelTitle", "LEVEL", 24, palette::mist);
  place(level, {0.5f, 1}, {0, -40}, {700, 34});
  placeCompact(level, {0.5f, 1}, {0, -22}, {400, 26});
  compactFontSize(level, 20);
  panel.WinLevelTxt = level.get<platform::Text>();
  SceneObject& winTitle = makeText(winCard, "Title", "LEVEL COMPLETE!", 52, palette::gold);
  place(winTitle, {0.5f, 1}, {0, -86}, {700, 70});
  placeCompact(winTitle, {0.5f, 1}, {0, -56}, {600, 44});
  compactFontSize(winTitle, 40);
  addStars(winCard, panel, -176);

  SceneObject& time = makeText(winCard, "RunTimeTxt", "00:00.00", 42, palette::sand);
  place(time, {0.5f, 1}, {0, -264}, {260, 56});
  // The shift of 16 makes room for the TIME label: compact, the time covers 86 to 286 from the
  // left edge and the label 9 to 79.
  placeCompact(time, {0, 0.33f}, {kCompactColumn + 16, 0}, {200, 40});
  compactFontSize(time, 36);
  panel.RunTimeTxt = time.get<platform::Text>();
  SceneObject& timeIcon = makeText(winCard, "TimeIcon", "TIME", 20, palette::mist);
  place(timeIcon, {0.5f, 1}, {-160, -266}, {80, 40});
  placeCompact(timeIcon, {0, 0.33f}, {44, 0}, {70, 36});
  SceneObject& best = makeImage(winCard, "NewBest", palette::gold);
  best.get<platform::Image>()->sprite = "pill gradient";
  best.get<platform::Image>()->raycastTarget = false;
  place(best, {0.5f, 1}, {200, -264}, {150, 40});
  // Compact, the badge leaves the time's line and stands to the right of the third star, whose box
  // ends at 274; the badge starts at 280.
  placeCompact(best, {0, 0.6f}, {330, 0}, {100, 28});
  SceneObject& bestText = makeText(best, "Text", "NEW BEST", 20, palette::night);
  stretch(bestText);
  compactFontSize(bestText, 16);
  best.setActive(false);
  panel.NewBest = &best;

  // At -66 the line lies halfway between the bonus at -44 and the total at -88, so it reads as the
  // stroke above a sum.
  SceneObject& rule = makeImage(winCard, "Rule", palette::slate);
  place(rule, {0.5f, 0.5f}, {0, -66}, {460, 3});
  leaveOutWhenCompact(rule);
  // This value stays as written here, so its text is not kept. The bonus and the total below are
  // handed to the reward component.
  addRewardLine(winCard, "LevelReward", "Level reward", std::to_string(catalogue::kWinCoins), -10, palette::sand);
  reward.AdsTextColor = &addRewardLine(winCard, "AdReward", "Video bonus", "0", -44, palette::gold);
  // The row is looked up by the name given one statement earlier, and the result is used
  // unchecked, so both names must change together.
  reward.AdRewardRow = winCard.find("AdReward");
  reward.AdRewardRow->setActive(false);
  // Starts at the level's own coins, which agrees with the lines on show while the bonus row is
  // hidden.
  reward.totalReward =
      &addRewardLine(winCard, "TotalReward", "Total", std::to_string(catalogue::kWinCoins), -88, palette::gold);

  // The offer sits in a holder of its own, and the reward component gets the holder rather than
  // the button. Compact, the button stretches to fill it, so the holder's 330 by 64 decides the
  // button's size.
  SceneObject& fiveTimes = winCard.createChild("RewardAdsPanel");
  place(fiveTimes, {0.5f, 0}, {0, 158}, {520, 64});
  placeCompact(fiveTimes, {1, 0.34f}, {-kCompactColumn, 0}, {330, 64});
  rectOf(addButton(fiveTimes, "FiveTimesBtn", "\xE2\x96\xB6  WATCH A VIDEO: 5\xC3\x97 COINS", {0.5f, 0.5f}, {0, 0},
                   {520, 64}, palette::green, reward, "FiveTimeReward", 26)
             .object())
      .stretchCompact(Vec2(0), Vec2(1));
  reward.RewardAdsPanel = &fiveTimes;
  compactFontSize(*fiveTimes.find("FiveTimesBtn"), 22);

  // Bound to the same handler as TRY AGAIN on the loss page, with nothing passed to tell the two
  // apart, so a change to that handler reaches both pages.
  placeCompact(addButton(winCard, "NextBtn", "NEXT LEVEL", {0.5f, 0}, {-130, 70}, {240, 68}, palette::orange, screen,
                         "RestartBtn")
                   .object(),
               {1, 0}, {-kCompactColumn - 80, 34}, {166, 64});
  compactFontSize(*winCard.find("NextBtn"), 24);
  placeCompact(addButton(winCard, "MenuBtn", "MENU", {0.5f, 0}, {130, 70}, {240, 68}, palette::slate, screen, "MenuBtn")
                   .object(),
               {1, 0}, {-kCompactColumn + 88, 34}, {150, 64});
  return win;
}

// The loss page: why, then try again, skip it for coins, or skip it with a video.
SceneObject& addLossPage(SceneObject& canvas, endScreen& screen, EndScreenReward& reward, RunResultPanel& panel) {
  SceneObject& lose = canvas.createChild("losepanel");
  stretch(lose);
  SceneObject& loseCard = makeCard(lose, {760, 620}, {0, 4});
  rectOf(loseCard).stretchCompact(Vec2(0), Vec2(1));
  SceneObject& level = makeText(loseCard, "LevelTitle", "LEVEL", 24, palette::mist);
  place(level, {0.5f, 1}, {0, -40}, {700, 34});
  placeCompact(level, {0.5f, 1}, {0, -22}, {400, 26});
  compactFontSize(level, 20);
  panel.LossLevelTxt = level.get<platform::Text>();
  SceneObject& loseTitle = makeText(loseCard, "Title", "LEVEL FAILED", 52, palette::red);
  place(loseTitle, {0.5f, 1}, {0, -86}, {700, 70});
  placeCompact(loseTitle, {0.5f, 1}, {0, -56}, {600, 44});
  compactFontSize(loseTitle, 40);
  // The tinted badge is made before the reason text and shares its place in both layouts, so the
  // text lies over it.
  SceneObject& reasonBack = makeImage(loseCard, "ReasonBadge", {palette::red.r, palette::red.g, palette::red.b, 0.16f});
  reasonBack.get<platform::Image>()->sprite = "pill";
  reasonBack.get<platform::Image>()->raycastTarget = false;
  place(reasonBack, {0.5f, 1}, {0, -170}, {460, 70});
  placeCompact(reasonBack, {0, 0.6f}, {kCompactColumn, 0}, {320, 56});
  // Reason and hint start empty; the panel component holds their texts, so the wording is not
  // decided here.
  SceneObject& reason = makeText(loseCard, "ReasonTxt", "", 40, palette::sand);
  place(reason, {0.5f, 1}, {0, -170}, {460, 70});
  placeCompact(reason, {0, 0.6f}, {kCompactColumn, 0}, {320, 56});
  compactFontSize(reason, 32);
  panel.ReasonTxt = reason.get<platform::Text>();
  SceneObject& hint = makeText(loseCard, "ReasonHint", "", 24, palette::mist);
  place(hint, {0.5f, 1}, {0, -232}, {700, 40});
  placeCompact(hint, {0, 0.6f}, {kCompactColumn, -50}, {330, 30});
  compactFontSize(hint, 18);
  panel.ReasonHint = hint.get<platform::Text>();
  // The caption takes its price from the catalogue's constant, so a new skip cost shows here
  // without an edit. Paying with coins goes to the screen component, while the video below goes to
  // the reward component.
  placeCompact(addButton(loseCard, "SkipBtn", "SKIP LEVEL  \xC2\xB7  " + catalogue::coinsCaption(catalogue::kSkipCost),
                         {0.5f, 0.5f}, {0, -60}, {520, 64}, palette::slate, screen, "SkipBtn", 26)
                   .object(),
               {1, 0.6f}, {-kCompactColumn, 0}, {330, 64});
  compactFontSize(*loseCard.find("SkipBtn"), 20);
  SceneObject& skipOffer = loseCard.createChild("SkipLevelPanel");
  place(skipOffer, {0.5f, 0}, {0, 158}, {520, 64});
  placeCompact(skipOffer, {1, 0.34f}, {-kCompactColumn, 0}, {330, 64});
  rectOf(addButton(skipOffer, "SkipAdBtn", "\xE2\x96\xB6  SKIP WITH A VIDEO", {0.5f, 0.5f}, {0, 0}, {520, 64},
                   palette::green, reward, "SkipLevelAds", 26)
             .object())
      .stretchCompact(Vec2(0), Vec2(1));
  reward.SkipLevelPanel = &skipOffer;
  compactFontSize(*skipOffer.find("SkipAdBtn"), 22);
  placeCompact(addButton(loseCard, "RestartBtn", "TRY AGAIN", {0.5f, 0}, {-130, 70}, {240, 68}, palette::orange, screen,
                         "RestartBtn")
                   .object(),
               {1, 0}, {-kCompactColumn - 80, 34}, {166, 64});
  compactFontSize(*loseCard.find("RestartBtn"), 24);
  placeCompact(
      addButton(loseCard, "MenuBtn", "MENU", {0.5f, 0}, {130, 70}, {240, 68}, palette::slate, screen, "MenuBtn")
          .object(),
      {1, 0}, {-kCompactColumn + 88, 34}, {150, 64});
  return lose;
}

// Rating and sharing, on either page. The shared picture goes out with the
// game's banner across its top, shown for the one captured frame.
void addRatingAndSharing(SceneObject& canvas, SceneObject& logic, endScreen& screen) {
  // Compact: under the time, in the left column.
  placeCompact(addButton(canvas, "RateBtn", "\xE2\x98\x85 RATE US", {1, 0}, {-130, 60}, {200, 60}, palette::slate,
                         screen, "rateus", 24)
                   .object(),
               {0, 0}, {kCompactColumn + 80, 34}, {156, 64});
  // Sharing lives on the logic object, not on a page, and both buttons are children of the canvas,
  // so hiding either page leaves them in place.
  auto& share = logic.add<ShareImage>();
  placeCompact(addButton(canvas, "ShareBtn", "SHARE", {0, 0}, {130, 60}, {200, 60}, palette::slate, share,
                         "takeScreenShotAndShare", 24)
                   .object(),
               {0, 0}, {kCompactColumn - 84, 34}, {156, 64});
  share.promos = &addPromoBanner(canvas);
}

// The loading panel that covers everything for the first 5 s.
SceneObject& addLoadingPanel(SceneObject& canvas) {
  // A direct child of the canvas, made after the pages and the rating and sharing buttons, so it
  // lies over them.
  SceneObject& loading = canvas.createChild("Loading");
  stretch(loading);
  makePanel(loading, "Shade", palette::night);
  SceneObject& loadingText = makeText(loading, "Text", "Loading...", 40, palette::sand);
  place(loadingText, {0.5f, 0.5f}, {0, 0}, {600, 60});
  return loading;
}

// The back key's quit panel, hidden.
SceneObject& addQuitPanel(SceneObject& canvas, RateUs& links) {
  SceneObject& quit = canvas.createChild("QuitSetting");
  stretch(quit);
  makePanel(quit, "Shade", palette::shade);
  SceneObject& quitCard = makeCard(quit, {560, 300}, {0, 10});
  SceneObject& quitText = makeText(quitCard, "Title", "Quit the game?", 44, palette::sand);
  place(quitText, {0.5f, 1}, {0, -80}, {500, 60});
  // The switch sits on the quit panel itself, so STAY closes the panel without going through the
  // screen component; QUIT goes to the links component.
  auto& quitSwitch = quit.add<platform::ActiveSwitch>();
  addButton(quitCard, "QuitYes", "QUIT", {0.5f, 0}, {-115, 70}, {200, 68}, palette::red, links, "QuitBtn");
  addButton(quitCard, "QuitNo", "STAY", {0.5f, 0}, {115, 70}, {200, 68}, palette::orange, quitSwitch, "Hide");
  quit.setActive(false);
  return quit;
}

}  // namespace

// The components are added first because the page builders need references to them; their fields
// are filled only afterwards, so nothing that runs inside an add call may rely on them. The order
// of the canvas's children matters too: background, pages, rating and sharing, loading, then quit
// on top.
void buildEndingScene(platform::Scene& scene, const SoundBank& sounds) {
  SceneObject& logic = scene.create("EndScreen");
  auto& screen = logic.add<endScreen>();
  auto& reward = logic.add<EndScreenReward>();
  auto& links = logic.add<RateUs>();
  auto& panel = logic.add<RunResultPanel>();

  SceneObject& canvas = makeCanvas(scene, "EndingCanvas");
  makePanel(canvas, "Background", palette::night);
  SceneObject& glow = makeImage(canvas, "Glow", {palette::orange.r, palette::orange.g, palette::orange.b, 0.16f});
  glow.get<platform::Image>()->sprite = "glow";
  glow.get<platform::Image>()->raycastTarget = false;
  place(glow, {0.5f, 0.6f}, {0, 0}, {1200, 520});

  SceneObject& win = addWinPage(canvas, screen, reward, panel);
  SceneObject& lose = addLossPage(canvas, screen, reward, panel);
  addRatingAndSharing(canvas, logic, screen);
  screen.Loading = &addLoadingPanel(canvas);
  screen.QuitSetting = &addQuitPanel(canvas, links);
  screen.winpanel = &win;
  screen.losepanel = &lose;
  screen.backgrndMusic = &addBackgroundMusic(scene, sounds, 0.5f);
  // Hidden last, once the pages are complete and the screen component has pointers to both,
  // through which one can be shown.
  win.setActive(false);
  lose.setActive(false);
}

}  // namespace content
