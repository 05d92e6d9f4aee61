// The deployment settings file: its members override the compiled defaults;
// each kind of bad file is one line naming the file and the fault, and leaves
// the values as they were.

#include "app/DeploymentFile.h"

#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestDir.h"

namespace deploymentfiletest {

namespace {

namespace fs = std::filesystem;

// Writes settings files into a scratch directory, loads them with loadDeploymentFile and compares
// the Deployment and the error text with what each case expects. A good file is checked against a
// default Deployment changed by hand in the same way, a bad one by its exact error line and by
// values that stay put. The last test goes in through parseCommandLine, so that the option and the
// loader are tried together. gtest builds a new fixture for each test, so no test depends on
// another's files.
struct DeploymentFileTest : ::testing::Test {
  testsupport::TestDir scratch{"deployment"};
};

// Both sides of each comparison start from the compiled defaults, so changing a default needs no
// change here, except in the swap case: its file spells out two default ad unit ids and has to
// follow them.
TEST_F(DeploymentFileTest, GoodFilesOverrideTheirMembersAndKeepTheRest) {
  struct Case {
    std::string what;
    std::string text;
    std::function<void(Deployment&)> expect;  // applied to the defaults: what the file should give
  };
  const std::vector<Case> cases{
      {"an empty object", "{}", [](Deployment&) {}},
      {"one member", R"({"title": "Dune Trucks"})", [](Deployment& d) { d.title = "Dune Trucks"; }},
      {"every member",
       R"({"title": "T", "interstitialHigh": "a", "interstitialLow": "b", "rewardedHigh": "c",
           "rewardedLow": "d", "storeLink": "s", "ratingLink": "r", "privacyLink": "p",
           "moreGames": ["g1", "g2"], "promoUrl": "u", "shareText": "Play \"this\"\n"})",
       [](Deployment& d) {
         // The first element is spelt std::pair because the list's type is deduced from it alone;
         // the bare braces after it are then converted to that type. This works only for members
         // of the same type as title, so moreGames is set on its own.
         for (auto [field, value] : {std::pair{&Deployment::title, "T"},
                                     {&Deployment::interstitialHigh, "a"},
                                     {&Deployment::interstitialLow, "b"},
                                     {&Deployment::rewardedHigh, "c"},
                                     {&Deployment::rewardedLow, "d"},
                                     {&Deployment::storeLink, "s"},
                                     {&Deployment::ratingLink, "r"},
                                     {&Deployment::privacyLink, "p"},
                                     {&Deployment::promoUrl, "u"},
                                     {&Deployment::shareText, "Play \"this\"\n"}})
           d.*field = value;
         // The file's list takes the place of the default one and is not added to it. The next
         // case rests on the same rule: an empty array leaves no games.
         d.moreGames = {"g1", "g2"};
       }},
      {"no more games", R"({"moreGames": []})", [](Deployment& d) { d.moreGames.clear(); }},
      {"ad units swapped with each other",
       R"({"interstitialHigh": "offroad-test/rewarded-low", "rewardedLow": "offroad-test/interstitial-high"})",
       [](Deployment& d) { std::swap(d.interstitialHigh, d.rewardedLow); }},
      {"a member given twice: the last counts", R"({"title": "one", "title": "two"})",
       [](Deployment& d) { d.title = "two"; }},
  };
  for (const Case& c : cases) {
    Deployment got, want;
    c.expect(want);
    std::string error;
    // Each case writes good.json again, so the loader must read the new contents each time.
    EXPECT_TRUE(loadDeploymentFile(scratch.write("good.json", c.text), got, error)) << c.what << ": " << error;
    EXPECT_EQ(error, "") << c.what;
    // Compared member by member, so that a failure shows which one differs. A new member of
    // Deployment needs a line here, or a loader that ignores it would still pass.
    EXPECT_EQ(got.title, want.title) << c.what;
    EXPECT_EQ(got.interstitialHigh, want.interstitialHigh) << c.what;
    EXPECT_EQ(got.interstitialLow, want.interstitialLow) << c.what;
    EXPECT_EQ(got.rewardedHigh, want.rewardedHigh) << c.what;
    EXPECT_EQ(got.rewardedLow, want.rewardedLow) << c.what;
    EXPECT_EQ(got.storeLink, want.storeLink) << c.what;
    EXPECT_EQ(got.ratingLink, want.ratingLink) << c.what;
    EXPECT_EQ(got.privacyLink, want.privacyLink) << c.what;
    EXPECT_EQ(got.moreGames, want.moreGames) << c.what;
    EXPECT_EQ(got.promoUrl, want.promoUrl) << c.what;
    EXPECT_EQ(got.shareText, want.shareText) << c.what;
  }
}

TEST_F(DeploymentFileTest, EachKindOfBadFileIsOneLineNamingTheFileAndTheFault) {
  struct Case {
    std::string what;
    std::string text;   // the file's contents
    std::string error;  // what follows "<file>: "
  };
  // Positions in the parser's messages count from 1 and point at the end of the faulty token:
  // "shareText" fills columns 3 to 13, hence column 13. Array elements count from 0, so the 2
  // after "g1" is element 1. The last case names one ad unit only and clashes with a default, so
  // ids are compared after the file's values are laid over the defaults.
  const std::vector<Case> cases{
      {"not JSON", "{\"title\": }",
       "not JSON: parse error at line 1, column 11: syntax error while parsing value - unexpected '}'; expected "
       "'[', '{', or a literal"},
      {"not JSON on a later line", "{\n  \"title\": \"a\"\n  \"shareText\": \"b\"\n}",
       "not JSON: parse error at line 3, column 13: syntax error while parsing object - unexpected string literal; "
       "expected '}'"},
      {"empty", "",
       "not JSON: parse error at line 1, column 1: syntax error while parsing value - unexpected end of input; "
       "expected '[', '{', or a literal"},
      {"an array", "[1, 2]", "not a JSON object but array"},
      {"a string", "\"title\"", "not a JSON object but string"},
      {"a number for a string", R"({"title": 5})", "member \"title\" should be a string, not number"},
      {"null for a string", R"({"rewardedLow": null})", "member \"rewardedLow\" should be a string, not null"},
      {"a string for the games", R"({"moreGames": "g1"})",
       "member \"moreGames\" should be an array of strings, not string"},
      {"a number among the games", R"({"moreGames": ["g1", 2]})",
       "member \"moreGames\" should be an array of strings; element 1 is number"},
      {"an unknown member", R"({"title": "T", "bannerId": "x"})", "unknown member \"bannerId\""},
      {"a misspelt member", R"({"storelink": "x"})", "unknown member \"storelink\""},
      {"two ad units the same in the file", R"({"interstitialLow": "u", "rewardedHigh": "u"})",
       "the ad unit ids are not all different: interstitialLow and rewardedHigh are both \"u\""},
      {"an ad unit the same as a default", R"({"interstitialHigh": "offroad-test/rewarded-low"})",
       "the ad unit ids are not all different: interstitialHigh and rewardedLow are both "
       "\"offroad-test/rewarded-low\""},
  };
  for (const Case& c : cases) {
    const fs::path file = scratch.write("bad.json", c.text);
    Deployment d;
    // Neither a default nor a value in a case's file, so it shows up both a loader that assigns
    // too early and one that resets the struct on failure.
    d.title = "kept";
    std::string error;
    EXPECT_FALSE(loadDeploymentFile(file, d, error)) << c.what;
    EXPECT_EQ(error, file.string() + ": " + c.error) << c.what;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
    EXPECT_EQ(d.title, "kept") << c.what << ": a bad file changes nothing";
  }
}

TEST_F(DeploymentFileTest, AFileThatCannotBeReadIsOneLine) {
  struct Case {
    fs::path file;
    std::string error;
  };
  // The directory must exist, or the second case would get the missing file's message.
  fs::create_directories(scratch.path() / "dir.json");
  for (const Case& c : std::vector<Case>{
           {scratch.path() / "missing.json", "cannot read it: No such file or directory"},
           {scratch.path() / "dir.json", "cannot read it: it is a directory"},
       }) {
    Deployment d;
    std::string error;
    EXPECT_FALSE(loadDeploymentFile(c.file, d, error));
    EXPECT_EQ(error, c.file.string() + ": " + c.error);
  }
}

// moreGames comes before the faulty shareText both in the file and in alphabetical order, so a
// loader that assigned members as it met them would be caught in either order.
TEST_F(DeploymentFileTest, ABadMemberAfterGoodOnesLeavesEveryValueAsItWas) {
  Deployment d;
  std::string error;
  EXPECT_FALSE(loadDeploymentFile(scratch.write("late.json", R"({"title": "new", "moreGames": ["x"], "shareText": 3})"),
                                  d, error));
  const Deployment defaults;
  EXPECT_EQ(d.title, defaults.title);
  EXPECT_EQ(d.moreGames, defaults.moreGames);
}

TEST_F(DeploymentFileTest, TheConfigOptionLoadsTheFileIntoTheGameOptions) {
  const fs::path file = scratch.write("config.json", R"({"title": "Dune Trucks", "moreGames": ["g"]})");
  CommandLine cl;
  std::ostringstream out, err;
  // -1 means there is no exit status to report: the command line was accepted and the game may
  // start.
  EXPECT_EQ(parseCommandLine({"--headless", "--config", file.string()}, cl, out, err), -1) << err.str();
  EXPECT_EQ(cl.game.deployment.title, "Dune Trucks");
  EXPECT_EQ(cl.game.deployment.moreGames, std::vector<std::string>{"g"});
  EXPECT_EQ(cl.game.deployment.shareText, Deployment().shareText);

  // A second parse without --config shows that the file's title stays in the first CommandLine and
  // does not become a new default.
  CommandLine none;
  EXPECT_EQ(parseCommandLine({"--headless"}, none, out, err), -1);
  EXPECT_EQ(none.game.deployment.title, Deployment().title);
}

}  // namespace

}  // namespace deploymentfiletest
