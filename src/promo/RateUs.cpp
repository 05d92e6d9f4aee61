/*
 * Opens web addresses and requests a quit in answer to buttons bound by handler name. The
 * addresses are looked up in the Deployment at each press, so none is kept here. The numbered
 * handlers differ only in the number they pass to openGame, which turns it into a position in
 * moreGames, checks it and opens that entry.
 */
#include "promo/RateUs.h"

#include <string>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/UrlOpeners.h"
#include "state/Deployment.h"

// The strings are the names by which a handler is found, so changing one breaks whatever is bound
// to it, while the method behind it can be renamed freely. A further game button needs a method,
// an entry here and a link in the deployment.
OFFROAD_HANDLERS(RateUs, .add("rateus", &RateUs::rateus)
                             .add("Privacypolicy", &RateUs::Privacypolicy)
                             .add("QuitBtn", &RateUs::QuitBtn)
                             .add("OpenGame1", &RateUs::OpenGame1)
                             .add("OpenGame2", &RateUs::OpenGame2)
                             .add("OpenGame3", &RateUs::OpenGame3)
                             .add("OpenGame4", &RateUs::OpenGame4)
                             .add("OpenGame5", &RateUs::OpenGame5)
                             .add("OpenGame6", &RateUs::OpenGame6)
                             .add("OpenGame7", &RateUs::OpenGame7)
                             .add("OpenGame8", &RateUs::OpenGame8)
                             .add("OpenGame9", &RateUs::OpenGame9)
                             .add("OpenGame10", &RateUs::OpenGame10)
                             .add("OpenGame11", &RateUs::OpenGame11)
                             .add("OpenGame12", &RateUs::OpenGame12)
                             .add("OpenGame13", &RateUs::OpenGame13)
                             .add("OpenGame14", &RateUs::OpenGame14)
                             .add("OpenGame15", &RateUs::OpenGame15)
                             .add("OpenGame16", &RateUs::OpenGame16)
                             .add("OpenGame17", &RateUs::OpenGame17)
                             .add("OpenGame18", &RateUs::OpenGame18)
                             .add("OpenGame19", &RateUs::OpenGame19))

void RateUs::rateus() {
  platform::openUrl(engine(), deploymentOr(engine().service<Deployment>()).ratingLink);
}
void RateUs::Privacypolicy() {
  platform::openUrl(engine(), deploymentOr(engine().service<Deployment>()).privacyLink);
}
void RateUs::QuitBtn() {
  engine().requestQuit();
}

// Here n counts from 1, as the handler names do, while the list counts from 0: game 1 opens
// links[0] and game 19 opens links[18].
void RateUs::openGame(int n) {
  const auto& links = deploymentOr(engine().service<Deployment>()).moreGames;
  // The check must come before the indexing, which has no bounds check of its own. With 5 links, n
  // = 5 opens links[4], while n = 6 is logged and opens nothing; an empty list refuses every
  // number.
  if (n < 1 || n > static_cast<int>(links.size())) {
    // A deployment with fewer games than buttons: the button has nothing to open.
    log().error("no store link for other game " + std::to_string(n));
    return;
  }
  platform::openUrl(engine(), links[static_cast<std::size_t>(n - 1)]);
}

void RateUs::OpenGame1() {
  openGame(1);
}
void RateUs::OpenGame2() {
  openGame(2);
}
void RateUs::OpenGame3() {
  openGame(3);
}
void RateUs::OpenGame4() {
  openGame(4);
}
void RateUs::OpenGame5() {
  openGame(5);
}
void RateUs::OpenGame6() {
  openGame(6);
}
void RateUs::OpenGame7() {
  openGame(7);
}
void RateUs::OpenGame8() {
  openGame(8);
}
void RateUs::OpenGame9() {
  openGame(9);
}
void RateUs::OpenGame10() {
  openGame(10);
}
void RateUs::OpenGame11() {
  openGame(11);
}
void RateUs::OpenGame12() {
  openGame(12);
}
void RateUs::OpenGame13() {
  openGame(13);
}
void RateUs::OpenGame14() {
  openGame(14);
}
void RateUs::OpenGame15() {
  openGame(15);
}
void RateUs::OpenGame16() {
  openGame(16);
}
void RateUs::OpenGame17() {
  openGame(17);
}
void RateUs::OpenGame18() {
  openGame(18);
}
void RateUs::OpenGame19() {
  openGame(19);
}
