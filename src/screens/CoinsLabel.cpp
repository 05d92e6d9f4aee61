/*
 * Writes the stored coin balance into its object's Text, on each enabling and whenever the "Show"
 * handler is called.
 */
#include "screens/CoinsLabel.h"

#include <string>

#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "platform/ui/Ui.h"
#include "state/Keys.h"

OFFROAD_HANDLERS(CoinsLabel, .add("Show", &CoinsLabel::Show))

void CoinsLabel::Show() {
  if (auto* text = object().get<platform::Text>()) text->setText(std::to_string(settings().getInt(keys::coins)));
}

void CoinsLabel::onEnable() {
  Show();
}
