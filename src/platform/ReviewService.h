#pragma once

#include <memory>

#include "platform/Routine.h"

namespace platform {

// What the app store's in-app review service hands back for a launch.
struct ReviewInfo {
  int id = 0;
};

// Error codes of the review service.
namespace reviewErrors {
inline constexpr int kNoError = 0;
inline constexpr int kServiceUnavailable = 1;  // no store app, or it cannot be reached
}  // namespace reviewErrors

// A pending request for a review flow: when done, an error code other than
// kNoError, or a review-info object.
class ReviewRequestOperation : public AsyncOperation {
 public:
  int error = reviewErrors::kNoError;
  std::shared_ptr<const ReviewInfo> result;
};

// A pending launch: when done, kNoError or an error code.
class ReviewLaunchOperation : public AsyncOperation {
 public:
  int error = reviewErrors::kNoError;
};

// One client of the review service. Both operations return at once; each
// completes later, on the main thread, under the caller's guard: when the
// guard's owner is gone by then, the operation never completes.
class ReviewClient {
 public:
  virtual ~ReviewClient() = default;
  virtual std::shared_ptr<ReviewRequestOperation> requestReviewFlow(std::weak_ptr<const void> guard) = 0;
  virtual std::shared_ptr<ReviewLaunchOperation> launchReviewFlow(std::shared_ptr<const ReviewInfo> info,
                                                                  std::weak_ptr<const void> guard) = 0;
};

// The in-app review service (found as an engine service).
class ReviewService {
 public:
  virtual ~ReviewService() = default;
  virtual std::unique_ptr<ReviewClient> createClient() = 0;
};

}  // namespace platform
