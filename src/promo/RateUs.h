#pragma once

#include "platform/Behaviour.h"

// The outward buttons: the rating link, the privacy policy, quitting, and one
// button per other game of ours. Each handler does its one thing at once;
// nothing is logged, stored or checked around it. The addresses are the
// deployment's (ratingLink, privacyLink, moreGames[0 ... 18]).
class RateUs : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(RateUs)

 public:
  static constexpr int kMoreGames = 19;

  void rateus();
  void Privacypolicy();
  void QuitBtn();
  // OpenGame1 ... OpenGame19: the store page of other game 1 ... 19.
  void OpenGame1();
  void OpenGame2();
  void OpenGame3();
  void OpenGame4();
  void OpenGame5();
  void OpenGame6();
  void OpenGame7();
  void OpenGame8();
  void OpenGame9();
  void OpenGame10();
  void OpenGame11();
  void OpenGame12();
  void OpenGame13();
  void OpenGame14();
  void OpenGame15();
  void OpenGame16();
  void OpenGame17();
  void OpenGame18();
  void OpenGame19();

 private:
  void openGame(int n);
};
