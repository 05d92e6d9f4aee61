#pragma once

#include <memory>

#include "platform/Behaviour.h"
#include "platform/Routine.h"

namespace platform {
class ReviewClient;
}

// Asks the in-app review service for its rating dialog while the stored
// "LevelNumber" is 2: ten seconds (scaled game time) after the behaviour
// starts, StartTheReview requests a review flow and launches it. What the
// service does with it is its own affair; nothing is logged past
// "Review Start" and nothing is stored.
//
// The scene wires: one object carrying it in each scene that should prompt
// (nothing to assign; the review service is the engine's).
class MyReviewManager : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(MyReviewManager)

 public:
  MyReviewManager();
  ~MyReviewManager() override;

  void ShowTheReview();
  platform::Routine StartTheReview();

 protected:
  void onStart() override;

 private:
  std::unique_ptr<platform::ReviewClient> _reviewManager;
};
