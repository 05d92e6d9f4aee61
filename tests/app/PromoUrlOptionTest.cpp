// --promo-url: an http, https or file address replaces the deployment's
// promotion address, also one a --config file set; anything else is refused.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/CommandLine.h"
#include "support/TestDir.h"

namespace promourloptiontest {

namespace {

// Gives parseCommandLine a --promo-url and checks the address it leaves in the deployment, or the
// status and error line when it refuses. The option stands before --config here, so it must win
// although the file is named later. The run with --config alone shows that the file's address does
// arrive when nothing replaces it.
TEST(PromoUrlOptionTest, AnAddressReplacesTheDeploymentsAlsoOverAConfigFile) {
  testsupport::TestDir scratch{"promo-url"};
  const auto file = scratch.write("config.json", R"({"promoUrl": "https://config.example.invalid/p.json"})");
  for (const std::string url :
       {"http://127.0.0.1:8080/p.json", "https://a.example.invalid/p.json?dl=1", "file:///tmp/promo.json"}) {
    SCOPED_TRACE(url);
    CommandLine cl;
    std::ostringstream out, err;
    EXPECT_EQ(parseCommandLine({"--headless", "--promo-url", url, "--config", file.string()}, cl, out, err), -1)
        << err.str();
    EXPECT_EQ(cl.game.deployment.promoUrl, url);
  }
  CommandLine config;
  std::ostringstream out, err;
  EXPECT_EQ(parseCommandLine({"--config", file.string()}, config, out, err), -1) << err.str();
  EXPECT_EQ(config.game.deployment.promoUrl, "https://config.example.invalid/p.json");
}

TEST(PromoUrlOptionTest, AnyOtherAddressIsOneLineAndStatusTwo) {
  // promo.json has no scheme, so a local file must be given as a file address. HTTP//x lacks the
  // colon and fails whatever letter case is accepted.
  for (const std::string url : {"", "ftp://x.example.invalid/p.json", "promo.json", "HTTP//x"}) {
    SCOPED_TRACE(url);
    CommandLine cl;
    std::ostringstream out, err;
    EXPECT_EQ(parseCommandLine({"--promo-url", url}, cl, out, err), 2);
    EXPECT_EQ(err.str(), "offroad: --promo-url: needs an http, https or file address\n");
  }
}

}  // namespace

}  // namespace promourloptiontest
