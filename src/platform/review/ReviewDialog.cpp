/*
 * Builds the rating dialog out of UI components and turns a press on any of its buttons into a
 * call of onClose. build gets a card from makeModalCard, puts the behaviour on the card's parent
 * and lets addButton bind each button to it by handler name. The owner sets onClose once build has
 * returned; while it is empty, Close does nothing.
 */
#include "platform/review/ReviewDialog.h"

#include <string>

#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/ui/Ui.h"

namespace platform {

// The name here must match the string addButton passes to bind.
OFFROAD_HANDLERS(ReviewDialog, .add("Close", &ReviewDialog::Close))

namespace {

constexpr glm::vec4 kShade{0.03f, 0.04f, 0.06f, 0.7f};
constexpr glm::vec4 kCard{0.97f, 0.97f, 0.98f, 1};
constexpr glm::vec4 kInk{0.11f, 0.12f, 0.15f, 1};
constexpr glm::vec4 kStar{0.98f, 0.76f, 0.18f, 1};
constexpr glm::vec4 kAccent{0.13f, 0.45f, 0.93f, 1};

// A button with a centred label, bound to the dialog's Close.
void addButton(SceneObject& parent, ReviewDialog& dialog, std::string name, Vec2 position, Vec2 size, glm::vec4 color,
               std::string label, float fontSize) {
  SceneObject& o = parent.createChild(std::move(name));
  o.add<UiRect>().place({0.5f, 0.5f}, position, size);
  Image& image = o.add<Image>();
  image.color = color;
  image.sprite = "pill";
  o.add<Button>().bind(dialog, "Close");
  SceneObject& l = o.createChild("Label");
  l.add<UiRect>().stretch();
  Text& text = l.add<Text>();
  text.fontSize = fontSize;
  text.color = kInk;
  text.setText(std::move(label));
}

}  // namespace

ReviewDialog& ReviewDialog::build(Scene& scene) {
  SceneObject& card = makeModalCard(scene, "ReviewDialog", kSortOrder, kShade, kCard, {520, 300});
  ReviewDialog& dialog = card.parent()->add<ReviewDialog>();

  SceneObject& question = card.createChild("Question");
  question.add<UiRect>().place({0.5f, 0.5f}, {0, 90}, {480, 50});
  Text& questionText = question.add<Text>();
  questionText.fontSize = 32;
  questionText.color = kInk;
  questionText.setText("Enjoying the game?");

  // The row is centred for five stars: x runs -160, -80, 0, 80, 160, and 64 wide buttons leave
  // gaps of 16. Another kStars needs another start offset.
  for (int i = 0; i < kStars; ++i)
    addButton(card, dialog, "Star" + std::to_string(i + 1), {-160.0f + 80.0f * static_cast<float>(i), 10}, {64, 64},
              kStar, std::to_string(i + 1), 28);
  addButton(card, dialog, "NotNow", {0, -95}, {220, 60}, kAccent, "Not now", 26);
  return dialog;
}

void ReviewDialog::Close() {
  if (onClose) onClose();
}

}  // namespace platform
