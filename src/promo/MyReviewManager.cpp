/*
 * Runs a two-step request against the engine's review service: a delayed call by handler name
 * starts a routine, which waits for a flow and then launches it.
 */
#include "promo/MyReviewManager.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/MainThreadQueue.h"
#include "platform/ReviewService.h"
#include "platform/SettingsStore.h"
#include "state/Keys.h"

OFFROAD_HANDLERS(MyReviewManager, .add("ShowTheReview", &MyReviewManager::ShowTheReview))

MyReviewManager::MyReviewManager() = default;
// Defined here because the header only forward-declares ReviewClient, and unique_ptr needs the
// complete type to delete it.
MyReviewManager::~MyReviewManager() = default;

void MyReviewManager::onStart() {
  if (settings().getInt(keys::LevelNumber) == 2) {
    invoke("ShowTheReview", 10);
    log().info("Review Start");
  }
}

void MyReviewManager::ShowTheReview() {
  startRoutine(StartTheReview());
}

platform::Routine MyReviewManager::StartTheReview() {
  platform::ReviewService* service = engine().service<platform::ReviewService>();
  if (!service) co_return;  // no store to ask
  // Held in a member, so the client stays alive while the routine is suspended; a repeated call
  // replaces it.
  _reviewManager = service->createClient();
  auto requestFlowOperation = _reviewManager->requestReviewFlow(platform::guardOf(*this));
  co_await requestFlowOperation;
  if (requestFlowOperation->error != platform::reviewErrors::kNoError) co_return;
  auto launchFlowOperation = _reviewManager->launchReviewFlow(requestFlowOperation->result, platform::guardOf(*this));
  co_await launchFlowOperation;
}
