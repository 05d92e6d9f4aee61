/*
 * Builds a modal card for a test ad and lets its owner drive it. build() lays out the card and
 * puts the behaviour on the root, wired to the countdown text and the close button. After that the
 * owner changes the card through setCountdown() and setClosable(), and a tap on the button comes
 * back through Close() to onClose.
 */
#include "platform/adsdk/TestAdOverlay.h"

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/ui/Ui.h"

namespace platform::adsdk {

// build() binds the button by this string, so the name here and the one passed to bind() must stay
// the same.
OFFROAD_HANDLERS(TestAdOverlay, .add("Close", &TestAdOverlay::Close))

namespace {

constexpr glm::vec4 kShade{0.03f, 0.04f, 0.06f, 0.94f};
constexpr glm::vec4 kCard{0.97f, 0.97f, 0.98f, 1};
constexpr glm::vec4 kInk{0.11f, 0.12f, 0.15f, 1};
constexpr glm::vec4 kMuted{0.42f, 0.45f, 0.50f, 1};
constexpr glm::vec4 kAccent{0.13f, 0.45f, 0.93f, 1};
constexpr glm::vec4 kBadge{0.98f, 0.76f, 0.18f, 1};

Text& addText(SceneObject& parent, std::string name, Vec2 position, Vec2 size, float fontSize, glm::vec4 color,
              std::string text) {
  SceneObject& o = parent.createChild(std::move(name));
  o.add<UiRect>().place({0.5f, 0.5f}, position, size);
  Text& t = o.add<Text>();
  t.fontSize = fontSize;
  t.color = color;
  t.setText(std::move(text));
  return t;
}

}  // namespace

TestAdOverlay& TestAdOverlay::build(Scene& scene, AdFormat format, const std::string& adUnitId) {
  // The shade covers the screen and takes every tap meant for the game.
  SceneObject& card = makeModalCard(scene, "TestAd", kSortOrder, kShade, kCard, {600, 430});
  SceneObject& root = *card.parent();

  SceneObject& badge = card.createChild("Badge");
  badge.add<UiRect>().place({0, 1}, {24, -24}, {120, 36}, {0, 1});
  Image& badgeImage = badge.add<Image>();
  badgeImage.color = kBadge;
  badgeImage.sprite = "pill";
  SceneObject& badgeLabel = badge.createChild("Label");
  badgeLabel.add<UiRect>().stretch();
  Text& badgeText = badgeLabel.add<Text>();
  badgeText.fontSize = 18;
  badgeText.color = kInk;
  badgeText.setText("AD");

  const bool rewarded = format == AdFormat::Rewarded;
  addText(card, "Title", {0, 110}, {560, 60}, 48, kInk, "Test ad");
  // Every format other than Rewarded is labelled "Interstitial".
  addText(card, "Format", {0, 58}, {560, 40}, 28, kMuted, rewarded ? "Rewarded" : "Interstitial");
  addText(card, "AdUnit", {0, 18}, {560, 32}, 20, kMuted, adUnitId);
  // Starts empty and stays so until setCountdown() is called; the reference is kept because this
  // line changes later.
  Text& countdownText = addText(card, "Countdown", {0, -40}, {560, 36}, 26, kAccent, "");

  SceneObject& close = card.createChild("CloseBtn");
  close.add<UiRect>().place({0.5f, 0.5f}, {0, -136}, {240, 68});
  Image& closeImage = close.add<Image>();
  closeImage.color = kAccent;
  closeImage.sprite = "pill";
  Button& button = close.add<Button>();
  SceneObject& label = close.createChild("Label");
  label.add<UiRect>().stretch();
  Text& labelText = label.add<Text>();
  labelText.fontSize = 30;
  labelText.setText("Close");

  // The behaviour goes on the root, not the card. Its pointers are null until the next two lines
  // set them, which is why the setters check them.
  TestAdOverlay& overlay = root.add<TestAdOverlay>();
  overlay.countdown = &countdownText;
  overlay.closeButton = &button;
  button.bind(overlay, "Close");
  return overlay;
}

void TestAdOverlay::setCountdown(std::string text) {
  if (countdown) countdown->setText(std::move(text));
}

void TestAdOverlay::setClosable(bool closable) {
  if (closeButton) closeButton->interactable = closable;
}

void TestAdOverlay::Close() {
  // Close() is public and can be called without a tap, so it checks the button's state itself.
  // With no button set, the call goes through.
  if (closeButton && !closeButton->interactable) return;
  // Nothing here takes the overlay down: that is left to onClose, and with none set the call has
  // no effect.
  if (onClose) onClose();
}

}  // namespace platform::adsdk
