/*
 * Plays the review service against the engine's unscaled clock. A client hands its operation to
 * request or launch; these queue a completion in pending_, or a launch in launches_, which becomes
 * a completion when its dialog closes. beginFrame moves the clock, closes an overdue dialog and
 * posts what is due to the main thread, so an operation is never done when the client gets it
 * back.
 */
#include "platform/review/SimulatedReviewService.h"

#include <algorithm>
#include <utility>

#include "platform/Log.h"
#include "platform/MainThreadQueue.h"
#include "platform/SceneObject.h"
#include "platform/review/ReviewDialog.h"

namespace platform {

namespace {

class SimulatedReviewClient final : public ReviewClient {
 public:
  SimulatedReviewClient(SimulatedReviewService& service, std::weak_ptr<bool> alive)
      : service_(service), alive_(std::move(alive)) {}

  std::shared_ptr<ReviewRequestOperation> requestReviewFlow(std::weak_ptr<const void> guard) override {
    auto op = std::make_shared<ReviewRequestOperation>();
    if (!alive_.expired()) service_.request(op, std::move(guard));
    return op;
  }
  std::shared_ptr<ReviewLaunchOperation> launchReviewFlow(std::shared_ptr<const ReviewInfo> info,
                                                          std::weak_ptr<const void> guard) override {
    auto op = std::make_shared<ReviewLaunchOperation>();
    // A launch without a review-info object fails, without a dialog.
    if (!info) op->error = reviewErrors::kServiceUnavailable;
    if (!alive_.expired()) service_.launch(op, std::move(guard));
    return op;
  }

 private:
  // Only to be used after a check of alive_, as a client may outlive the service.
  SimulatedReviewService& service_;
  std::weak_ptr<bool> alive_;
};

}  // namespace

// now_ starts at the engine's time, so that something asked for before the first beginFrame still
// waits its full delay.
SimulatedReviewService::SimulatedReviewService(Engine& engine, SimulatedReviewOptions options)
    : engine_(engine), options_(options), now_(engine.time().unscaledTime) {
  engine_.addFrameService(*this);
  engine_.provide<ReviewService>(this);
}

SimulatedReviewService::~SimulatedReviewService() {
  // The dialog's onClose holds this object, and its root stays until the end of the frame, so the
  // link is cut first.
  takeDialogDown();
  if (engine_.service<ReviewService>() == this) engine_.provide<ReviewService>(nullptr);
  engine_.removeFrameService(*this);
}

std::unique_ptr<ReviewClient> SimulatedReviewService::createClient() {
  return std::make_unique<SimulatedReviewClient>(*this, alive_);
}

void SimulatedReviewService::request(std::shared_ptr<ReviewRequestOperation> op, std::weak_ptr<const void> guard) {
  engine_.log().platform("review request");
  // The outcome is fixed when asked: a later setRequestSucceeds leaves waiting requests as they
  // are. A failing request uses up a number too, so if the first fails, the next info is 2.
  const bool succeeds = options_.requestSucceeds;
  const int info = nextInfo_++;
  pending_.push_back({now_ + kRequestSeconds, std::move(guard), [op, succeeds, info] {
                        if (succeeds)
                          op->result = std::make_shared<ReviewInfo>(ReviewInfo{info});
                        else
                          op->error = reviewErrors::kServiceUnavailable;
                        op->markDone();
                      }});
}

void SimulatedReviewService::launch(std::shared_ptr<ReviewLaunchOperation> op, std::weak_ptr<const void> guard) {
  engine_.log().platform("review launch");
  // The client has already set the error. No dialog is queued; the operation is marked done after
  // the usual launch delay.
  if (op->error != reviewErrors::kNoError) {
    pending_.push_back({now_ + kLaunchSeconds, std::move(guard), [op] { op->markDone(); }});
    return;
  }
  launches_.push_back({std::move(op), std::move(guard), 0});
  // Only the first launch opens a dialog here. Later ones wait in the list until dialogClosed
  // brings up the next.
  if (launches_.size() == 1) showDialog();
}

void SimulatedReviewService::showDialog() {
  ReviewDialog& dialog = ReviewDialog::build(engine_.survivors());
  dialog.onClose = [this] { dialogClosed(); };
  dialogRoot_ = &dialog.object();
  dialog_ = &dialog;
  // Needs a launch in the list. The time counts from showing, not from asking, so a launch that
  // waited still gets its full second: shown at 10, it closes itself at 11 and is due at 11.25.
  launches_.front().closesAt = now_ + kSelfCloseSeconds;
}

void SimulatedReviewService::dialogClosed() {
  // Must come before showDialog, which overwrites both handles.
  takeDialogDown();
  if (launches_.empty()) return;
  Launch done = std::move(launches_.front());
  launches_.erase(launches_.begin());
  pending_.push_back({now_ + kLaunchSeconds, std::move(done.guard), [op = done.op] { op->markDone(); }});
  if (!launches_.empty()) showDialog();
}

void SimulatedReviewService::takeDialogDown() {
  if (ReviewDialog* d = dialog_.get()) d->onClose = nullptr;
  // Hidden at once (no more taps or drawing), gone at the end of the frame.
  if (SceneObject* root = dialogRoot_.get()) {
    root->setActive(false);
    engine_.destroy(*root);
  }
  dialogRoot_ = {};
  dialog_ = {};
}

bool SimulatedReviewService::dialogOnScreen() const {
  return dialogRoot_.alive();
}

bool SimulatedReviewService::closeDialog() {
  if (!dialogOnScreen()) return false;
  dialogClosed();
  return true;
}

void SimulatedReviewService::beginFrame(const Time& time) {
  now_ = time.unscaledTime;
  if (options_.selfClosing && dialogOnScreen() && !launches_.empty() &&
      now_ + kDueTolerance >= launches_.front().closesAt)
    dialogClosed();
  // Due completions go to the main thread in the order they were asked for,
  // and run in this frame's drain.
  std::vector<Pending> due;
  // pending_ is not sorted by due time: a request at 1.0 is due at 1.5, a failed launch at 1.1
  // already at 1.35. So the whole list is split, with the due ones moved to its tail.
  auto notDue = [&](const Pending& p) { return now_ + kDueTolerance < p.due; };
  auto split = std::stable_partition(pending_.begin(), pending_.end(), notDue);
  due.assign(std::make_move_iterator(split), std::make_move_iterator(pending_.end()));
  pending_.erase(split, pending_.end());
  for (Pending& p : due) engine_.mainThread().post(std::move(p.guard), std::move(p.complete));
}

}  // namespace platform
