// The first visit's pages as the menu builds them: the settings page, the
// language card and the privacy notice, stacked in that order from the bottom,
// each pointing hand drawn with its own page and clear of every page above it,
// at 1280 x 720 and at 800 x 600.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/Content.h"
#include "platform/SceneObject.h"
#include "platform/ui/Ui.h"
#include "state/Keys.h"
#include "support/UiFixture.h"

namespace contenttest::firstrunpagestest {
using namespace testsupport;
namespace {

using platform::Rect;
using platform::SceneObject;

bool overlap(const Rect& a, const Rect& b) {
  return a.min.x < b.max().x && b.min.x < a.max().x && a.min.y < b.max().y && b.min.y < a.max().y;
}

class FirstRunPagesTest : public UiFixture, public ::testing::WithParamInterface<platform::Vec2> {
 protected:
  FirstRunPagesTest() {
    content::registerScenes(engine);
    content::buildSurvivors(engine);
    engine.setScreenSize(GetParam());
    settings.setInt(keys::onlyone, 0);
  }
  // Where the object is in the draw order (back to front); -1 when not drawn.
  long drawn(const std::string& path) {
    const auto order = events.drawOrder();
    const auto at = std::find(order.begin(), order.end(), &object(path));
    return at == order.end() ? -1 : at - order.begin();
  }

  // The pages from the bottom up, and the hands each one carries.
  struct Page {
    const char* root;
    std::vector<const char*> hands;
  };
  // Each hand is over its own card and under every card of a page above,
  // and no card above covers any of it.
  void expectStackedWithTheirHands(const std::vector<Page>& pages) {
    for (std::size_t p = 0; p < pages.size(); ++p) {
      const std::string card = std::string(pages[p].root) + "/Card";
      ASSERT_GE(drawn(card), 0) << card;
      if (p > 0) {
        EXPECT_GT(drawn(card), drawn(std::string(pages[p - 1].root) + "/Card")) << card;
      }
      for (const char* hand : pages[p].hands) {
        const std::string path = card + "/" + hand;
        SCOPED_TRACE(path);
        ASSERT_TRUE(object(path).activeInHierarchy());
        EXPECT_GT(drawn(path), drawn(card));
        const Rect handRect = platform::uiScreenRect(object(path));
        EXPECT_TRUE(handRect.min.x >= 0 && handRect.min.y >= 0 && handRect.max().x <= GetParam().x &&
                    handRect.max().y <= GetParam().y)
            << "on the screen";
        for (std::size_t above = p + 1; above < pages.size(); ++above) {
          const std::string upper = std::string(pages[above].root) + "/Card";
          EXPECT_LT(drawn(path), drawn(upper)) << upper;
          EXPECT_FALSE(overlap(handRect, platform::uiScreenRect(object(upper)))) << "covered by " << upper;
        }
      }
    }
  }
};

TEST_P(FirstRunPagesTest, ThePrivacyNoticeIsOnTopThenTheLanguageCardThenTheSettingsPageEachHandInView) {
  ASSERT_TRUE(engine.loadSceneNow(scenes::Menu));
  frame();
  for (const char* page : {"SettingScr", "LanguageScr", "PrivacyPanel"})
    EXPECT_TRUE(object(page).activeInHierarchy()) << page;
  expectStackedWithTheirHands(
      {{"SettingScr", {"hand3", "hand4", "hand5"}}, {"LanguageScr", {"handLang", "hand1"}}, {"PrivacyPanel", {}}});
  // The hint that follows 6 s later is in view too, with the pages still up.
  simulate(6.1);
  EXPECT_FALSE(object("LanguageScr/Card/handLang").activeInHierarchy());
  EXPECT_FALSE(object("LanguageScr/Card/hand1").activeInHierarchy());
  expectStackedWithTheirHands(
      {{"SettingScr", {"hand2", "hand3", "hand4", "hand5"}}, {"LanguageScr", {}}, {"PrivacyPanel", {}}});
}

TEST_P(FirstRunPagesTest, TheLanguageCardIsCompactAndEveryCardFitsTheScreen) {
  ASSERT_TRUE(engine.loadSceneNow(scenes::Menu));
  frame();
  const Rect screen{{0, 0}, GetParam()};
  const Rect settings = platform::uiScreenRect(object("SettingScr/Card"));
  const Rect language = platform::uiScreenRect(object("LanguageScr/Card"));
  EXPECT_LT(language.size.x * language.size.y, 0.25f * settings.size.x * settings.size.y);
  for (const char* card : {"SettingScr/Card", "LanguageScr/Card", "PrivacyPanel/Card", "QuitScr/Card"}) {
    const Rect r = platform::uiScreenRect(object(card));
    EXPECT_TRUE(r.min.x >= screen.min.x && r.min.y >= screen.min.y && r.max().x <= screen.max().x &&
                r.max().y <= screen.max().y)
        << card;
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, FirstRunPagesTest,
                         ::testing::Values(platform::Vec2(1280, 720), platform::Vec2(800, 600)), [](const auto& info) {
                           return std::to_string(static_cast<int>(info.param.x)) + "x" +
                                  std::to_string(static_cast<int>(info.param.y));
                         });

}  // namespace
}  // namespace contenttest::firstrunpagestest
