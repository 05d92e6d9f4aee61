// The outward buttons: each link handler hands its address to the URL opener
// once per press, the quit button asks to quit at once, and the more-games
// buttons open the deployment's store pages in order.

#include "platform/UrlOpener.h"
#include "promo/RateUs.h"
#include "state/Deployment.h"
#include "support/EngineFixture.h"
#include "support/RecordingUrlOpener.h"

namespace promotest::rateustest {
using namespace testsupport;
namespace {

class RateUsTest : public EngineFixture {
 protected:
  // The addresses and the opener are in place before the scene with the buttons is loaded.
  // Clearing the log afterwards drops what the load wrote, so a test can ask for a log that is
  // entirely empty.
  RateUsTest() {
    deployment.ratingLink = "https://store.example.invalid/rate";
    deployment.privacyLink = "https://example.invalid/privacy";
    engine.provide(&deployment);
    engine.provide<platform::UrlOpener>(&opener);
    loadNow("Links", [this](platform::Scene& s) { links = &s.create("Links").add<RateUs>(); });
    log.clearCapture();
  }
  Deployment deployment;
  RecordingUrlOpener opener;
  RateUs* links = nullptr;
};

TEST_F(RateUsTest, EachLinkOpensItsAddressOncePerPress) {
  links->rateus();
  links->rateus();
  links->Privacypolicy();
  EXPECT_EQ(opener.opened,
            (std::vector<std::string>{deployment.ratingLink, deployment.ratingLink, deployment.privacyLink}));
  EXPECT_FALSE(engine.quitRequested());
  EXPECT_TRUE(log.lines().empty()) << "nothing logged around a link";
}

TEST_F(RateUsTest, QuitAsksToQuitAtOnce) {
  EXPECT_TRUE(links->callHandler("QuitBtn"));
  EXPECT_TRUE(engine.quitRequested());
  EXPECT_TRUE(opener.opened.empty());
}

TEST_F(RateUsTest, TheMoreGamesButtonsOpenTheStorePagesInOrder) {
  ASSERT_EQ(deployment.moreGames.size(), static_cast<std::size_t>(RateUs::kMoreGames));
  // Handlers are numbered from 1 and the list from 0, so OpenGame1 opens moreGames[0].
  for (int n = 1; n <= RateUs::kMoreGames; ++n) EXPECT_TRUE(links->callHandler("OpenGame" + std::to_string(n)));
  EXPECT_EQ(opener.opened, deployment.moreGames);
  EXPECT_FALSE(links->hasHandler("OpenGame20"));
}

TEST_F(RateUsTest, AButtonWithoutAStoreLinkSaysSo) {
  // Shortened after the scene was loaded, so the list is read at the press. Game 3 uses index 2,
  // the last one left. Game 4 would need index 3, and the error line gives the button's number,
  // not the index.
  deployment.moreGames.resize(3);
  links->OpenGame3();
  links->OpenGame4();
  EXPECT_EQ(opener.opened, std::vector<std::string>{deployment.moreGames[2]});
  EXPECT_EQ(errors(), std::vector<std::string>{"no store link for other game 4"});
}

}  // namespace
}  // namespace promotest::rateustest
