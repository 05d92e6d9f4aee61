#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/Engine.h"
#include "platform/Handle.h"
#include "platform/ReviewService.h"

namespace platform {

class ReviewDialog;

struct SimulatedReviewOptions {
  // Whether a request is answered with a review-info object or with
  // reviewErrors::kServiceUnavailable (--review ok|error).
  bool requestSucceeds = true;
  // Headless or scripted runs: the rating dialog closes itself after
  // kSelfCloseSeconds. Otherwise the player closes it.
  bool selfClosing = true;
};

// The review service, played on the desktop. A request completes
// kRequestSeconds of unscaled time after it was asked for (at the earliest in
// the next frame); a launch shows a rating dialog of our own (ReviewDialog,
// among the engine's survivors) and completes kLaunchSeconds after the dialog
// has closed. Completions are posted to the main thread under the caller's
// guard (a guard is required) and run in the service phase of the frame they are due in. The
// platform log gets "review request" and "review launch" as each is asked for.
//
// The simulator adds itself to the engine's frame services and provides
// itself as the engine's ReviewService; it must go before the engine does.
class SimulatedReviewService final : public ReviewService, public FrameService {
 public:
  static constexpr double kRequestSeconds = 0.5;
  static constexpr double kLaunchSeconds = 0.25;
  static constexpr double kSelfCloseSeconds = 1;

  explicit SimulatedReviewService(Engine& engine, SimulatedReviewOptions options = {});
  ~SimulatedReviewService() override;
  SimulatedReviewService(const SimulatedReviewService&) = delete;
  SimulatedReviewService& operator=(const SimulatedReviewService&) = delete;

  std::unique_ptr<ReviewClient> createClient() override;
  void beginFrame(const Time& time) override;

  void setRequestSucceeds(bool succeeds) { options_.requestSucceeds = succeeds; }
  // Whether the rating dialog is up.
  bool dialogOnScreen() const;
  // Closes the dialog as its buttons do; false when none is up.
  bool closeDialog();

  // Used by the clients.
  void request(std::shared_ptr<ReviewRequestOperation> op, std::weak_ptr<const void> guard);
  void launch(std::shared_ptr<ReviewLaunchOperation> op, std::weak_ptr<const void> guard);

 private:
  struct Pending {
    double due = 0;
    std::weak_ptr<const void> guard;
    std::function<void()> complete;
  };
  struct Launch {
    std::shared_ptr<ReviewLaunchOperation> op;
    std::weak_ptr<const void> guard;
    double closesAt = 0;  // self-closing only
  };
  void showDialog();
  void dialogClosed();
  void takeDialogDown();

  Engine& engine_;
  SimulatedReviewOptions options_;
  double now_ = 0;
  std::vector<Pending> pending_;
  std::vector<Launch> launches_;  // waiting for the dialog, the first one on screen
  Handle<SceneObject> dialogRoot_;
  Handle<ReviewDialog> dialog_;
  int nextInfo_ = 1;
  // Clients outliving the service find it gone and complete nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform
