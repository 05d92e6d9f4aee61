#include "support/CrossSceneStatics.h"

#include <gtest/gtest.h>

#include "ads/InterstitialAdController.h"
#include "ads/RewardedAdController.h"
#include "level/Player.h"
#include "level/endScreen.h"
#include "state/Flow.h"

namespace testsupport {

void resetCrossSceneStatics() {
  Player::winlose = 0;
  flow::EndingBool = false;
  flow::lastRun = flow::RunResult{};
  endScreen::instance.reset();
  InterstitialAdController::instance.reset();
  RewardedAdController::instance.reset();
}

namespace {

class ResetCrossSceneStatics : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { resetCrossSceneStatics(); }
  void OnTestEnd(const ::testing::TestInfo&) override { resetCrossSceneStatics(); }
};

// Registered before main runs the tests (the suite's objects are linked in
// whole, so this runs in every test process).
[[maybe_unused]] const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ResetCrossSceneStatics);
  return true;
}();

}  // namespace
}  // namespace testsupport
