/*
 * Fills the numbered placeholder game links and chooses between a given deployment and the
 * defaults.
 */
#include "state/Deployment.h"

Deployment::Deployment() {
  for (int i = 1; i <= 19; ++i)
    moreGames.push_back("https://store.example.invalid/details?id=com.example.game" + std::to_string(i));
}

const Deployment& deploymentOr(const Deployment* provided) {
  // Static, so the returned reference outlives the call.
  static const Deployment compiled;
  return provided ? *provided : compiled;
}
