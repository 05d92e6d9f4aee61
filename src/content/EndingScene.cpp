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

// A pill button bound to `handler` of `target`.
platform::Button& addButton(SceneObject& parent, std::string name, std::string label, Vec2 anchor, Vec2 position,
                            Vec2 size, glm::vec4 color, platform::Behaviour& target, std::string handler,
                            float textSize = 28) {
  return makeButton(parent, std::move(name), std::move(label), anchor, position, size, color, textSize)
      .bind(target, std::move(handler));
}

// A line of the reward table: a name on the left, a value on the right.
platform::Text& addRewardLine(SceneObject& card, std::string name, std::string label, std::string value, float y,
                              glm::vec4 valueColor) {
  SceneObject& row = card.createChild(std::move(name));
  place(row, {0.5f, 0.5f}, {0, y}, {460, 44});
  SceneObject& left = makeText(row, "Name", std::move(label), 26, palette::mist);
  place(left, {0, 0.5f}, {120, 0}, {240, 44});
  SceneObject& right = makeText(row, "Value", std::move(value), 30, valueColor);
  place(right, {1, 0.5f}, {-80, 0}, {160, 44});
  return *right.get<platform::Text>();
}

// Three star slots, dim, each with its earned star on top (Star[k], shown when earned).
void addStars(SceneObject& card, RunResultPanel& panel, float y) {
  for (int k = 0; k < 3; ++k) {
    const bool middle = k == 1;
    const float size = middle ? 104.0f : 84.0f;
    const Vec2 at{static_cast<float>(k - 1) * 104.0f, y + (middle ? 12.0f : 0.0f)};
    SceneObject& slot =
        makeText(card, "StarSlot[" + std::to_string(k) + "]", "\xE2\x98\x85", size, {0.30f, 0.33f, 0.38f, 1});
    place(slot, {0.5f, 1}, at, {size + 16, size + 16});
    SceneObject& star = makeText(card, "Star[" + std::to_string(k) + "]", "\xE2\x98\x85", size, palette::gold);
    place(star, {0.5f, 1}, at, {size + 16, size + 16});
    star.setActive(false);
    panel.Star[static_cast<std::size_t>(k)] = &star;
  }
}

// The win page: the level, its stars and time, the coins the level paid,
// the video offer that makes them five times as many, and the way on.
SceneObject& addWinPage(SceneObject& canvas, endScreen& screen, EndScreenReward& reward, RunResultPanel& panel) {
  SceneObject& win = canvas.createChild("winpanel");
  stretch(win);
  SceneObject& winCard = makeCard(win, {760, 620}, {0, 4});
  SceneObject& level = makeText(winCard, "LevelTitle", "LEVEL", 24, palette::mist);
  place(level, {0.5f, 1}, {0, -40}, {700, 34});
  panel.WinLevelTxt = level.get<platform::Text>();
  SceneObject& winTitle = makeText(winCard, "Title", "LEVEL COMPLETE!", 52, palette::gold);
  place(winTitle, {0.5f, 1}, {0, -86}, {700, 70});
  addStars(winCard, panel, -176);

  SceneObject& time = makeText(winCard, "RunTimeTxt", "00:00.00", 42, palette::sand);
  place(time, {0.5f, 1}, {0, -264}, {260, 56});
  panel.RunTimeTxt = time.get<platform::Text>();
  SceneObject& timeIcon = makeText(winCard, "TimeIcon", "TIME", 20, palette::mist);
  place(timeIcon, {0.5f, 1}, {-160, -266}, {80, 40});
  SceneObject& best = makeImage(winCard, "NewBest", palette::gold);
  best.get<platform::Image>()->sprite = "pill gradient";
  best.get<platform::Image>()->raycastTarget = false;
  place(best, {0.5f, 1}, {200, -264}, {150, 40});
  SceneObject& bestText = makeText(best, "Text", "NEW BEST", 20, palette::night);
  stretch(bestText);
  best.setActive(false);
  panel.NewBest = &best;

  SceneObject& rule = makeImage(winCard, "Rule", palette::slate);
  place(rule, {0.5f, 0.5f}, {0, -66}, {460, 3});
  addRewardLine(winCard, "LevelReward", "Level reward", std::to_string(catalogue::kWinCoins), -10, palette::sand);
  reward.AdsTextColor = &addRewardLine(winCard, "AdReward", "Video bonus", "0", -44, palette::gold);
  reward.AdRewardRow = winCard.find("AdReward");
  reward.AdRewardRow->setActive(false);
  reward.totalReward =
      &addRewardLine(winCard, "TotalReward", "Total", std::to_string(catalogue::kWinCoins), -88, palette::gold);

  SceneObject& fiveTimes = winCard.createChild("RewardAdsPanel");
  place(fiveTimes, {0.5f, 0}, {0, 158}, {520, 64});
  addButton(fiveTimes, "FiveTimesBtn", "\xE2\x96\xB6  WATCH A VIDEO: 5\xC3\x97 COINS", {0.5f, 0.5f}, {0, 0}, {520, 64},
            palette::green, reward, "FiveTimeReward", 26);
  reward.RewardAdsPanel = &fiveTimes;

  addButton(winCard, "NextBtn", "NEXT LEVEL", {0.5f, 0}, {-130, 70}, {240, 68}, palette::orange, screen, "RestartBtn");
  addButton(winCard, "MenuBtn", "MENU", {0.5f, 0}, {130, 70}, {240, 68}, palette::slate, screen, "MenuBtn");
  return win;
}

// The loss page: why, then try again, skip it for coins, or skip it with a video.
SceneObject& addLossPage(SceneObject& canvas, endScreen& screen, EndScreenReward& reward, RunResultPanel& panel) {
  SceneObject& lose = canvas.createChild("losepanel");
  stretch(lose);
  SceneObject& loseCard = makeCard(lose, {760, 620}, {0, 4});
  SceneObject& level = makeText(loseCard, "LevelTitle", "LEVEL", 24, palette::mist);
  place(level, {0.5f, 1}, {0, -40}, {700, 34});
  panel.LossLevelTxt = level.get<platform::Text>();
  SceneObject& loseTitle = makeText(loseCard, "Title", "LEVEL FAILED", 52, palette::red);
  place(loseTitle, {0.5f, 1}, {0, -86}, {700, 70});
  SceneObject& reasonBack = makeImage(loseCard, "ReasonBadge", {palette::red.r, palette::red.g, palette::red.b, 0.16f});
  reasonBack.get<platform::Image>()->sprite = "pill";
  reasonBack.get<platform::Image>()->raycastTarget = false;
  place(reasonBack, {0.5f, 1}, {0, -170}, {460, 70});
  SceneObject& reason = makeText(loseCard, "ReasonTxt", "", 40, palette::sand);
  place(reason, {0.5f, 1}, {0, -170}, {460, 70});
  panel.ReasonTxt = reason.get<platform::Text>();
  SceneObject& hint = makeText(loseCard, "ReasonHint", "", 24, palette::mist);
  place(hint, {0.5f, 1}, {0, -232}, {700, 40});
  panel.ReasonHint = hint.get<platform::Text>();
  addButton(loseCard, "SkipBtn", "SKIP LEVEL  \xC2\xB7  " + catalogue::coinsCaption(catalogue::kSkipCost), {0.5f, 0.5f},
            {0, -60}, {520, 64}, palette::slate, screen, "SkipBtn", 26);
  SceneObject& skipOffer = loseCard.createChild("SkipLevelPanel");
  place(skipOffer, {0.5f, 0}, {0, 158}, {520, 64});
  addButton(skipOffer, "SkipAdBtn", "\xE2\x96\xB6  SKIP WITH A VIDEO", {0.5f, 0.5f}, {0, 0}, {520, 64}, palette::green,
            reward, "SkipLevelAds", 26);
  reward.SkipLevelPanel = &skipOffer;
  addButton(loseCard, "RestartBtn", "TRY AGAIN", {0.5f, 0}, {-130, 70}, {240, 68}, palette::orange, screen,
            "RestartBtn");
  addButton(loseCard, "MenuBtn", "MENU", {0.5f, 0}, {130, 70}, {240, 68}, palette::slate, screen, "MenuBtn");
  return lose;
}

// Rating and sharing, on either page. The shared picture goes out with the
// game's banner across its top, shown for the one captured frame.
void addRatingAndSharing(SceneObject& canvas, SceneObject& logic, endScreen& screen) {
  addButton(canvas, "RateBtn", "\xE2\x98\x85 RATE US", {1, 0}, {-130, 60}, {200, 60}, palette::slate, screen, "rateus",
            24);
  auto& share = logic.add<ShareImage>();
  addButton(canvas, "ShareBtn", "SHARE", {0, 0}, {130, 60}, {200, 60}, palette::slate, share, "takeScreenShotAndShare",
            24);
  share.promos = &addPromoBanner(canvas);
}

// The loading panel that covers everything for the first 5 s.
SceneObject& addLoadingPanel(SceneObject& canvas) {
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
  auto& quitSwitch = quit.add<platform::ActiveSwitch>();
  addButton(quitCard, "QuitYes", "QUIT", {0.5f, 0}, {-115, 70}, {200, 68}, palette::red, links, "QuitBtn");
  addButton(quitCard, "QuitNo", "STAY", {0.5f, 0}, {115, 70}, {200, 68}, palette::orange, quitSwitch, "Hide");
  quit.setActive(false);
  return quit;
}

}  // namespace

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
  win.setActive(false);
  lose.setActive(false);
}

}  // namespace content
