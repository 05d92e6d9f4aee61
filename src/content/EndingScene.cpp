#include "content/EndingScene.h"

#include <string>

#include "content/Sounds.h"
#include "content/UiKit.h"
#include "level/EndScreenReward.h"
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

// The win page: the coins the level paid, the video offer that makes them
// five times as many, and the way on.
SceneObject& addWinPage(SceneObject& canvas, endScreen& screen, EndScreenReward& reward) {
  SceneObject& win = canvas.createChild("winpanel");
  stretch(win);
  SceneObject& winCard = makeCard(win, {760, 560}, {0, 10});
  SceneObject& winTitle = makeText(winCard, "Title", "LEVEL COMPLETE!", 58, palette::gold);
  place(winTitle, {0.5f, 1}, {0, -70}, {700, 80});
  SceneObject& winSub = makeText(winCard, "Subtitle", "You made it to the finish in time.", 26, palette::mist);
  place(winSub, {0.5f, 1}, {0, -122}, {700, 40});
  addRewardLine(winCard, "LevelReward", "Level reward", std::to_string(catalogue::kWinCoins), 90, palette::sand);
  reward.AdsTextColor = &addRewardLine(winCard, "AdReward", "Video bonus", "0", 46, palette::gold);
  SceneObject& rule = makeImage(winCard, "Rule", palette::slate);
  place(rule, {0.5f, 0.5f}, {0, 20}, {460, 3});
  reward.totalReward =
      &addRewardLine(winCard, "TotalReward", "Total", std::to_string(catalogue::kWinCoins), -6, palette::sand);

  SceneObject& fiveTimes = winCard.createChild("RewardAdsPanel");
  place(fiveTimes, {0.5f, 0.5f}, {0, -82}, {520, 76});
  addButton(fiveTimes, "FiveTimesBtn", "\xE2\x96\xB6  WATCH A VIDEO: 5\xC3\x97 COINS", {0.5f, 0.5f}, {0, 0}, {520, 76},
            palette::green, reward, "FiveTimeReward", 28);
  reward.RewardAdsPanel = &fiveTimes;

  addButton(winCard, "NextBtn", "NEXT LEVEL", {0.5f, 0}, {-130, 70}, {240, 72}, palette::orange, screen, "RestartBtn");
  addButton(winCard, "MenuBtn", "MENU", {0.5f, 0}, {130, 70}, {240, 72}, palette::slate, screen, "MenuBtn");
  return win;
}

// The loss page: try again, skip it for coins, or skip it with a video.
SceneObject& addLossPage(SceneObject& canvas, endScreen& screen, EndScreenReward& reward) {
  SceneObject& lose = canvas.createChild("losepanel");
  stretch(lose);
  SceneObject& loseCard = makeCard(lose, {760, 560}, {0, 10});
  SceneObject& loseTitle = makeText(loseCard, "Title", "LEVEL FAILED", 58, palette::red);
  place(loseTitle, {0.5f, 1}, {0, -70}, {700, 80});
  SceneObject& loseSub =
      makeText(loseCard, "Subtitle", "Out of time, off the course or too many hits.", 26, palette::mist);
  place(loseSub, {0.5f, 1}, {0, -122}, {700, 40});
  addButton(loseCard, "SkipBtn", "SKIP LEVEL  \xC2\xB7  " + catalogue::coinsCaption(catalogue::kSkipCost), {0.5f, 0.5f},
            {0, 40}, {520, 72}, palette::slate, screen, "SkipBtn", 26);
  SceneObject& skipOffer = loseCard.createChild("SkipLevelPanel");
  place(skipOffer, {0.5f, 0.5f}, {0, -50}, {520, 76});
  addButton(skipOffer, "SkipAdBtn", "\xE2\x96\xB6  SKIP WITH A VIDEO", {0.5f, 0.5f}, {0, 0}, {520, 76}, palette::green,
            reward, "SkipLevelAds", 28);
  reward.SkipLevelPanel = &skipOffer;
  addButton(loseCard, "RestartBtn", "TRY AGAIN", {0.5f, 0}, {-130, 70}, {240, 72}, palette::orange, screen,
            "RestartBtn");
  addButton(loseCard, "MenuBtn", "MENU", {0.5f, 0}, {130, 70}, {240, 72}, palette::slate, screen, "MenuBtn");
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

  SceneObject& canvas = makeCanvas(scene, "EndingCanvas");
  makePanel(canvas, "Background", palette::night);
  SceneObject& glow = makeImage(canvas, "Glow", {palette::orange.r, palette::orange.g, palette::orange.b, 0.16f});
  glow.get<platform::Image>()->sprite = "glow";
  glow.get<platform::Image>()->raycastTarget = false;
  place(glow, {0.5f, 0.6f}, {0, 0}, {1200, 520});

  SceneObject& win = addWinPage(canvas, screen, reward);
  SceneObject& lose = addLossPage(canvas, screen, reward);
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
