#pragma once

#include <string>
#include <vector>

// The values that differ between builds of the game for one store or
// another: ad units, outward links, the promotion record's address, the share
// text and the title. The compiled defaults are placeholders of our own; a
// JSON file given with --config overrides any of them.
struct Deployment {
  std::string title = "Off-Road Trucks";
  // The four ad units; each differs from the others.
  std::string interstitialHigh = "offroad-test/interstitial-high";
  std::string interstitialLow = "offroad-test/interstitial-low";
  std::string rewardedHigh = "offroad-test/rewarded-high";
  std::string rewardedLow = "offroad-test/rewarded-low";
  // This game's page in the app store (rating, sharing).
  std::string storeLink = "https://store.example.invalid/details?id=com.example.offroad";
  std::string ratingLink = "https://store.example.invalid/details?id=com.example.offroad";
  std::string privacyLink = "https://example.invalid/offroad/privacy";
  // The store pages of the maker's other games, one per more-games button.
  std::vector<std::string> moreGames;
  // The cross-promotion record.
  std::string promoUrl = "https://example.invalid/offroad/promo.json";
  // The sentence the shared picture goes out with; the store link follows it.
  std::string shareText = "Download and play top game from PlayStore.";

  Deployment();
};

// `provided` (the deployment the engine was given, if any), or else the
// compiled defaults: engine().service<Deployment>() may be null in tests and tools.
const Deployment& deploymentOr(const Deployment* provided);
