// Every UI text the game builds fits its rect at 1280 x 720 and at 800 x 600:
// each scene and page (shown or not), with the longest strings the game can
// put on its labels (48-character downloaded names, the largest balance, the
// last level, the longest vehicle and buy labels). A text is measured as the
// window draws it: fitted as its label asks, and only a label that asks for
// wrapping or an ellipsis may be cut short.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "content/Content.h"
#include "level/Player.h"
#include "platform/SceneObject.h"
#include "platform/render/Font.h"
#include "platform/ui/Ui.h"
#include "promo/Demo.h"
#include "state/Catalogue.h"
#include "state/Flow.h"
#include "state/Keys.h"
#include "support/EngineFixture.h"

namespace contenttest::textfittest {
using namespace testsupport;
namespace {

using platform::SceneObject;
using platform::Text;

// A realistic long name and the widest one of the same length.
const std::string kLongName = "Canyon Thunder: Extreme Mountain Rally Adventure";
const std::string kWideName(48, 'W');

// A window size, and the density of a touch screen (0: a desktop window).
struct Screen {
  platform::Vec2 size;
  float dpi = 0;
};

void PrintTo(const Screen& screen, std::ostream* out) {
  *out << screen.size.x << " x " << screen.size.y << " at " << screen.dpi << " dpi";
}

class TextFitTest : public EngineFixture, public ::testing::WithParamInterface<Screen> {
 protected:
  TextFitTest() {
    frameDt = 0.02f;
    content::registerScenes(engine);
    content::buildSurvivors(engine);
    engine.setScreenSize(GetParam().size);
    engine.setScreenDpi(GetParam().dpi);
    std::string why;
    fontLoaded = font.load(platform::kDefaultFontPath, why);
    EXPECT_TRUE(fontLoaded) << why;
  }

  // Loads a scene with the longest progress the game keeps and runs a second.
  void load(const char* scene) {
    settings.setInt(keys::coins, catalogue::kMaxCoins);
    settings.setInt(keys::LevelNumber, catalogue::kLevelCount);
    settings.setInt(keys::LockNumber, catalogue::kLevelCount);
    settings.setInt(keys::player, catalogue::kVehicleCount - 1);
    settings.setInt(keys::gameplaystart, 1);
    ASSERT_TRUE(engine.loadSceneNow(scene)) << scene;
    simulate(1.0);
  }
  void setText(const std::string& path, const std::string& value) {
    for (SceneObject* o : engine.findObjects(path))
      if (Text* t = o->get<Text>()) t->setText(value);
  }

  // Every text of the scene and the survivors, each line naming one that
  // does not fit: its path, its string, what is drawn and the rect.
  std::vector<std::string> misfits(const char* scene) {
    std::vector<std::string> found;
    engine.forEachObject([&](SceneObject& o) {
      const Text* t = o.get<Text>();
      if (!t || t->text().empty()) return;
      measured.push_back(o.path());
      const platform::Rect r = platform::uiScreenRect(o);
      const platform::Font::Fitted f = font.fit(t->text(), t->pixelFontSize(), r.size, t->fit, t->pixelMinFontSize());
      const bool spills = f.width > r.size.x + 0.5f || f.height > r.size.y + 0.5f;
      const bool cutUnasked = f.cut && t->fit != Text::Fit::Wrap && t->fit != Text::Fit::Ellipsis;
      if (!spills && !cutUnasked) return;
      std::ostringstream line;
      line << scene << ": " << o.path() << " \"" << t->text() << "\" " << (spills ? "drawn " : "cut short, ") << f.width
           << " x " << f.height << " px in " << r.size.x << " x " << r.size.y;
      found.push_back(line.str());
    });
    return found;
  }

  // Whether the walk measured a text at this path.
  bool wasMeasured(const std::string& path) const {
    return std::find(measured.begin(), measured.end(), path) != measured.end();
  }

  platform::Font font;
  bool fontLoaded = false;
  std::vector<std::string> measured;  // the paths of the texts measured
};

std::string join(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

TEST_P(TextFitTest, TheBootScreenAndTheResultScreenFit) {
  ASSERT_TRUE(fontLoaded);
  load(scenes::Boot);
  EXPECT_EQ(join(misfits(scenes::Boot)), "");
  // A win of the last level with a new best, then a loss by time.
  for (int winlose : {1, 2}) {
    Player::winlose = winlose;
    flow::lastRun = {};
    flow::lastRun.level = catalogue::kLevelCount;
    load(scenes::Ending);
    simulate(6.0);
    EXPECT_EQ(join(misfits(scenes::Ending)), "") << "winlose " << winlose;
  }
}

TEST_P(TextFitTest, EveryMenuPageFitsWithTheLongestNames) {
  ASSERT_TRUE(fontLoaded);
  settings.setInt(keys::onlyone, 0);  // the first visit: every first-run page
  load(scenes::Menu);
  auto* demo = engine.findObjects("MenuController").at(0)->get<Demo>();
  ASSERT_NE(demo, nullptr);
  ASSERT_EQ(demo->Names.size(), static_cast<std::size_t>(Demo::kEntries));
  for (std::size_t i = 0; i < demo->Names.size(); ++i) demo->Names[i]->setText(i % 2 == 0 ? kLongName : kWideName);
  // The garage's longest price label, the largest balance on both coin chips.
  setText("BuyPrice", catalogue::notEnoughLabel(catalogue::kVehicles.back().price));
  setText("CoinsTxt", std::to_string(catalogue::kMaxCoins));
  frames(2);
  EXPECT_EQ(join(misfits(scenes::Menu)), "");
  for (const char* path : {"PromoScr/PromoView/PromoList/Column[10]/Names[31]/Label", "QuitScr/Card/MoreGame[18]/Label",
                           "PrivacyPanel/Card/Message", "MenuScr/CoinsTxt", "LanguageScr/Card/English/Label"})
    EXPECT_TRUE(wasMeasured(path)) << path;
}

TEST_P(TextFitTest, TheLevelRunAndTheOtherDrivingScenesFit) {
  ASSERT_TRUE(fontLoaded);
  for (const char* scene : {scenes::extra, scenes::Proving, scenes::Course}) {
    load(scene);
    EXPECT_EQ(join(misfits(scene)), "");
  }
}

// The two desktop windows, then two landscape phones on their compact layouts.
INSTANTIATE_TEST_SUITE_P(Screens, TextFitTest,
                         ::testing::Values(Screen{{1280, 720}}, Screen{{800, 600}}, Screen{{2340, 1080}, 400},
                                           Screen{{1600, 720}, 400}),
                         [](const auto& info) {
                           std::string name = std::to_string(static_cast<int>(info.param.size.x)) + "x" +
                                              std::to_string(static_cast<int>(info.param.size.y));
                           if (info.param.dpi > 0)
                             name += "at" + std::to_string(static_cast<int>(info.param.dpi)) + "dpi";
                           return name;
                         });

}  // namespace
}  // namespace contenttest::textfittest
