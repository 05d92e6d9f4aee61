#pragma once

// The game's state that outlives a scene load outside the settings store:
// the last result (`Player::winlose`), the menu's opening after a result
// (`endScreen::EndingBool`) and the checked instances of the result screen
// and the two ad controllers. A listener resets them before and after every
// test of the suite, so no test sees what another one left; a table test
// that sets them per case calls the reset between its cases.

namespace testsupport {

void resetCrossSceneStatics();

}  // namespace testsupport
