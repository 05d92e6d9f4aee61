// The test ad as the window draws it: a dark shade over the whole game, a
// light card in the middle, the title on it and a blue close button.

#include <memory>

#include "platform/adsdk/SimulatedAdSdk.h"
#include "platform/adsdk/TestAdOverlay.h"
#include "platform/sdl/WindowFixture.h"

namespace adstest::testadpicturetest {
namespace {

using platform::Picture;
using platform::Rect;
using sdltest::near;

class TestAdPictureTest : public sdltest::WindowFixture {
 protected:
  void TearDown() override {
    sdk_.reset();
    WindowFixture::TearDown();
  }
  platform::SceneObject& part(const char* path) {
    auto found = engine().findObjects(path);
    EXPECT_EQ(found.size(), 1u) << path;
    return *found.front();
  }
  // Pixels in a screen rectangle within `tolerance` of a colour.
  static int countNear(const Picture& p, const Rect& r, glm::vec3 color, int tolerance) {
    int n = 0;
    for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max().y); ++y)
      for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max().x); ++x)
        if (near(p.atScreen(x, y), color, tolerance)) ++n;
    return n;
  }
  std::unique_ptr<platform::adsdk::SimulatedAdSdk> sdk_;
};

TEST_F(TestAdPictureTest, TheShownAdCoversTheGameWithACardAndACloseButton) {
  frames(10);
  platform::adsdk::SimulatedAdSdkOptions options;
  options.adUnits = {{"unit-interstitial-high", platform::adsdk::AdSlot::InterstitialHigh}};
  sdk_ = std::make_unique<platform::adsdk::SimulatedAdSdk>(engine(), options);
  ASSERT_EQ(sdk_->configure("latency=0"), std::nullopt);
  std::shared_ptr<platform::adsdk::InterstitialAd> ad;
  sdk_->loadInterstitial("unit-interstitial-high", {}, {}, [&](auto loaded, auto) { ad = loaded; });
  frames(2);
  ASSERT_TRUE(ad);
  ad->show();
  frames(2);
  ASSERT_TRUE(sdk_->adOnScreen());
  const Picture p = shot();

  // The shade: the corners are near black, whatever the game drew there.
  for (auto [x, y] : {std::pair{4, 4}, {1275, 4}, {4, 715}, {1275, 715}}) {
    const auto px = p.atScreen(x, y);
    EXPECT_LT(px.r + px.g + px.b, 60) << x << "," << y << ": " << int(px.r) << " " << int(px.g) << " " << int(px.b);
  }
  // The card: light, centred.
  const Rect card = platform::uiScreenRect(part("TestAd/Card"));
  EXPECT_NEAR(card.center().x, 640, 1);
  EXPECT_NEAR(card.center().y, 360, 1);
  EXPECT_TRUE(near(p.atScreen(static_cast<int>(card.min.x) + 40, static_cast<int>(card.center().y) - 70),
                   glm::vec3(0.97f, 0.97f, 0.98f), 6));
  // The title is dark ink on the card.
  const Rect title = platform::uiScreenRect(part("TestAd/Card/Title"));
  EXPECT_GT(countNear(p, title, glm::vec3(0.11f, 0.12f, 0.15f), 40), 200);
  // The close button: blue, with its light label.
  const Rect close = platform::uiScreenRect(part("TestAd/Card/CloseBtn"));
  const Rect left{close.min + platform::Vec2(40, 8), {30, close.size.y - 16}};
  EXPECT_GT(countNear(p, left, glm::vec3(0.13f, 0.45f, 0.93f), 12), left.size.x * left.size.y * 0.9f);
  EXPECT_GT(countNear(p, close, glm::vec3(1), 40), 60);
}

}  // namespace
}  // namespace adstest::testadpicturetest
