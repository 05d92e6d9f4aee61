// The boot screen: the timer that leaves for "Menu" and the loading bar.
#include <gtest/gtest.h>

#include <functional>

#include "content/BootScene.h"
#include "platform/ui/Ui.h"
#include "screens/LoadingBarManager.h"
#include "screens/LoadingScene.h"
#include "state/Keys.h"
#include "support/EngineFixture.h"

namespace loadingbartest {

using namespace platform;

namespace {

constexpr float kDt = 1.0f / 60.0f;

struct BootFixture : testsupport::EngineFixture {
  BootFixture() {
    frameDt = kDt;
    log.setClock([this] { return engine.time().time; });
  }

  // A bar on its own: image, text and the manager, set up by `tune` before the scene starts.
  LoadingBarManager* bar = nullptr;
  Image* image = nullptr;
  Text* text = nullptr;
  void startBar(const std::function<void(LoadingBarManager&)>& tune) {
    engine.registerScene("bar", [&, tune](Scene& s) {
      SceneObject& canvas = s.create("Canvas");
      canvas.add<Canvas>();
      SceneObject& panel = canvas.createChild("Panel");
      panel.add<UiRect>();
      SceneObject& fill = panel.createChild("Fill");
      fill.add<UiRect>();
      image = &fill.add<Image>();
      image->setFillAmount(0.5f);  // what the scene shows before the bar runs
      SceneObject& pct = panel.createChild("Pct");
      pct.add<UiRect>();
      text = &pct.add<Text>();
      text->setText("--");
      bar = &panel.add<LoadingBarManager>();
      bar->fillImage = image;
      bar->Percentage = text;
      tune(*bar);
    });
    ASSERT_TRUE(engine.loadSceneNow("bar"));
  }
};

TEST_F(BootFixture, MenuLoadsAt9_9sWhateverTheBarShows) {
  engine.registerScene(scenes::Boot, [](Scene& s) {
    content::buildBootScene(s);
    // A bar far too slow to fill in time.
    s.find("BootCanvas/LoadingPanel")->get<LoadingBarManager>()->fillSpeed = 1;
  });
  engine.registerScene(scenes::Menu, [](Scene&) {});
  ASSERT_TRUE(engine.loadSceneNow(scenes::Boot));
  simulate(9.8);
  EXPECT_EQ(engine.sceneName(), scenes::Boot);
  EXPECT_FALSE(log.contains("Loading complete!"));
  simulate(0.2);
  EXPECT_EQ(engine.sceneName(), scenes::Menu);
  EXPECT_FALSE(log.contains("Loading complete!"));
  // The load happened in the frame in which 9.9 s had passed since the first frame.
  double loadedAt = -1;
  for (const auto& line : log.lines())
    if (line.text == "scene Menu") loadedAt = line.time;
  EXPECT_GE(loadedAt, 9.9);
  EXPECT_LE(loadedAt, 9.9 + 2 * kDt + 1e-6);
}

TEST_F(BootFixture, BootBarFillsBeforeTheMenuLoads) {
  engine.registerScene(scenes::Boot, content::buildBootScene);
  engine.registerScene(scenes::Menu, [](Scene&) {});
  ASSERT_TRUE(engine.loadSceneNow(scenes::Boot));
  auto* pct = engine.scene()->find("BootCanvas/LoadingPanel/Percentage")->get<Text>();
  auto* fill = engine.scene()->find("BootCanvas/LoadingPanel/BarBack/fillImage")->get<Image>();
  simulate(4);
  EXPECT_GT(fill->fillAmount(), 0.3f);
  EXPECT_LT(fill->fillAmount(), 0.7f);
  simulate(5.5);
  EXPECT_EQ(engine.sceneName(), scenes::Boot);
  EXPECT_TRUE(log.contains("Loading complete!"));
  EXPECT_EQ(pct->text(), "100%");
  EXPECT_FLOAT_EQ(fill->fillAmount(), 1.0f);
}

TEST_F(BootFixture, PercentageIsTruncatedAndTrailsTheFillByOneFrame) {
  startBar([](LoadingBarManager& b) {
    b.maxValue = 1000;
    b.fillSpeed = 999 * 60;  // 999 units in the first frame: a fill of 0.999
  });
  // The first step ran on enabling, before any frame: nothing added yet.
  EXPECT_FLOAT_EQ(image->fillAmount(), 0.0f);
  EXPECT_EQ(text->text(), "--");
  frames(1);
  EXPECT_EQ(text->text(), "0%");
  EXPECT_NEAR(image->fillAmount(), 0.999f, 1e-6);
  frames(1);
  EXPECT_EQ(text->text(), "99%");              // truncated, not rounded
  EXPECT_FLOAT_EQ(image->fillAmount(), 1.0f);  // clamped although the value passed the maximum
  EXPECT_FALSE(log.contains("Loading complete!"));
  frames(1);
  EXPECT_EQ(text->text(), "100%");
  EXPECT_EQ(log.count("Loading complete!"), 1u);
  frames(10);
  EXPECT_EQ(log.count("Loading complete!"), 1u);
  EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(BootFixture, BarWhoseMaximumIsNotAboveTheStartCompletesAtOnce) {
  for (float maxValue : {0.0f, -5.0f}) {
    log.clearCapture();
    startBar([maxValue](LoadingBarManager& b) {
      b.maxValue = maxValue;
      b.fillSpeed = 50;
    });
    EXPECT_EQ(log.count("Loading complete!"), 1u) << maxValue;
    frames(30);
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.5f) << "the image keeps what the scene gave it";
    EXPECT_EQ(text->text(), "--");
    EXPECT_EQ(log.count("Loading complete!"), 1u);
  }
}

TEST_F(BootFixture, ZeroSpeedNeverCompletesAndEndsWithItsObject) {
  startBar([](LoadingBarManager& b) { b.fillSpeed = 0; });
  simulate(20);
  EXPECT_FALSE(log.contains("Loading complete!"));
  EXPECT_EQ(text->text(), "0%");
  EXPECT_EQ(engine.routineCount(), 1u);
  bar->object().setActive(false);
  EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(BootFixture, ReEnablingRestartsFromEmpty) {
  startBar([](LoadingBarManager& b) { b.fillSpeed = 10; });  // 10 s to fill
  simulate(5);
  EXPECT_NEAR(bar->currentValueForTests(), 50, 1);
  bar->object().setActive(false);
  simulate(2);
  EXPECT_NEAR(image->fillAmount(), 0.5f, 0.02f) << "a deactivated bar stands still";
  bar->object().setActive(true);
  // From 0, plus the first step, which runs at once with the last frame's duration.
  EXPECT_NEAR(bar->currentValueForTests(), 10 * kDt, 1e-4);
  simulate(1);
  EXPECT_NEAR(bar->currentValueForTests(), 10, 0.5);
  EXPECT_EQ(engine.routineCount(), 1u);

  // Disabling and enabling the behaviour alone also starts again, with one animation only.
  bar->setEnabled(false);
  bar->setEnabled(true);
  EXPECT_EQ(engine.routineCount(), 1u);
  simulate(1);
  EXPECT_NEAR(bar->currentValueForTests(), 10, 0.5) << "one animation, at its own speed";
}

TEST_F(BootFixture, SetProgressClampsToTheBar) {
  struct Case {
    float progress, value, fill;
  };
  startBar([](LoadingBarManager& b) {
    b.fillSpeed = 0;
    b.maxValue = 200;
  });
  for (const Case& c : {Case{50, 50, 0.25f}, Case{-10, 0, 0}, Case{500, 200, 1}, Case{200, 200, 1}}) {
    bar->SetProgress(c.progress);
    EXPECT_FLOAT_EQ(bar->currentValueForTests(), c.value) << c.progress;
    EXPECT_FLOAT_EQ(image->fillAmount(), c.fill) << c.progress;
  }
}

}  // namespace

}  // namespace loadingbartest
