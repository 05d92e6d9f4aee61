/*
 * Fills the result scene from flow::lastRun in one pass at start and never reads it again. Both
 * pages are filled whichever way the run ended, since the choice between them is made elsewhere,
 * in endScreen::func.
 */
#include "level/RunResultPanel.h"

#include <string>

#include "platform/SceneObject.h"
#include "platform/ui/Ui.h"
#include "state/Flow.h"
#include "state/Results.h"

OFFROAD_HANDLERS(RunResultPanel, )

namespace {

// What the player did, under the loss's reason.
std::string hintOf(flow::LossReason reason) {
  switch (reason) {
    case flow::LossReason::TimeUp:
      return "The countdown ran out before the finish.";
    case flow::LossReason::OffCourse:
      return "You left the course. Stay between the markers.";
    case flow::LossReason::TooManyHits:
      return "Ten hits wrecked the vehicle. Steer round the blocks.";
    case flow::LossReason::None:
      // No default label, so compilers that check switches over enums can point out a newly added
      // reason.
      break;
  }
  return "";
}

}  // namespace

void RunResultPanel::onStart() {
  const flow::RunResult& run = flow::lastRun;
  const std::string level = "LEVEL " + std::to_string(run.level);
  if (WinLevelTxt) WinLevelTxt->setText(level);
  if (LossLevelTxt) LossLevelTxt->setText(level);
  if (RunTimeTxt) RunTimeTxt->setText(results::runTimeText(run.hundredths));
  // With run.stars at 2, entries 0 and 1 turn on and entry 2 turns off.
  for (std::size_t k = 0; k < Star.size(); ++k)
    if (Star[k]) Star[k]->setActive(static_cast<int>(k) < run.stars);
  if (NewBest) NewBest->setActive(run.newBest);
  if (ReasonTxt) ReasonTxt->setText(results::reasonText(run.reason));
  if (ReasonHint) ReasonHint->setText(hintOf(run.reason));
}
