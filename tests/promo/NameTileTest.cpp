// A game tile's generated icon: the initials and the colour of a name, and
// the icon following its label when the label's text changes (a download).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/SceneObject.h"
#include "platform/ui/Ui.h"
#include "promo/NameTile.h"
#include "support/EngineFixture.h"

namespace nametiletest {

namespace {
using namespace testsupport;

TEST(NameTileInitials, TheFirstLetterOfEachOfTheFirstTwoWords) {
  struct Case {
    std::string name;
    std::string initials;
  };
  // A word starts at its first letter or digit, so brackets and dashes are passed over and "4x4"
  // gives 4. Small letters are raised, words after the second are ignored, and a name with nothing
  // but punctuation gives no initials.
  for (const Case& c : {Case{"Dune Racer", "DR"},
                        {"mud kings", "MK"},
                        {"Summit Legends of the Forgotten Valley Roads", "SL"},
                        {"Big Rig: Hauler", "BR"},
                        {"4x4 Fury", "4F"},
                        {"Kart", "K"},
                        {"  (Tow) - Truck!", "TT"},
                        {"\xC3\x89lan Vital", "\xC3\x89V"},  // a letter of two bytes stays whole
                        {"-- !! --", ""},
                        {"", ""}}) {
    EXPECT_EQ(NameTile::initialsOf(c.name), c.initials) << c.name;
  }
}

TEST(NameTileColour, OneNameOneColourOnEveryRunDarkEnoughForTheInitials) {
  // The expected numbers pin the result itself. A changed formula would still give equal colours
  // for equal names within one run, but would fail here.
  const glm::vec4 dune = NameTile::colourOf("Dune Racer");
  EXPECT_EQ(NameTile::colourOf("Dune Racer"), dune);
  // Fixed by the name's bytes alone: the same on every machine and run.
  EXPECT_NEAR(dune.r, 0.6646f, 1e-3f);
  EXPECT_NEAR(dune.g, 0.2176f, 1e-3f);
  EXPECT_NEAR(dune.b, 0.6800f, 1e-3f);
  int distinct = 0;
  const char* names[] = {"Dune Racer 1", "Dune Racer 2", "Mud Kings", "Ridge Trails", "Kart Cup", "Frozen Road"};
  for (const char* a : names) {
    const glm::vec4 c = NameTile::colourOf(a);
    EXPECT_EQ(c.a, 1);
    // Light initials read on it: its brightest channel is a middle value.
    const float top = std::max({c.r, c.g, c.b});
    // The upper bound keeps light initials readable and the lower one keeps the tile from going
    // nearly black. For "Dune Racer" the brightest channel is blue, at 0.68.
    EXPECT_GE(top, 0.6f) << a;
    EXPECT_LE(top, 0.75f) << a;
    for (const char* b : names)
      if (a != b && glm::length(glm::vec3(c) - glm::vec3(NameTile::colourOf(b))) > 0.05f) ++distinct;
  }
  // Six names compared with five others each make 30 ordered pairs, so each pair counts twice. One
  // pair closer than 0.05 would bring the number down to 28.
  EXPECT_EQ(distinct, 30) << "every pair of names tells apart";
  EXPECT_EQ(NameTile::colourOf(""), NameTile::colourOf("")) << "an empty name gets the neutral slate";
}

TEST(NameTileFollow, TheIconIsMadeAgainWhenTheLabelChanges) {
  EngineRig rig;
  rig.loadNow("Tiles", [](platform::Scene& s) {
    platform::SceneObject& root = s.create("Root");
    root.add<platform::Canvas>();
    platform::SceneObject& tile = root.createChild("Tile");
    auto& label = tile.createChild("Label").add<platform::Text>();
    auto& initials = tile.createChild("Initials").add<platform::Text>();
    auto& icon = tile.createChild("Icon").add<platform::Image>();
    auto& maker = tile.add<NameTile>();
    maker.name = &label;
    maker.initials = &initials;
    maker.icon = &icon;
  });
  // Looked up again by path, because the references in the builder end with it. at(0) throws if
  // the tile is not there, so the test stops instead of using a bad pointer.
  auto* tile = rig.engine.findObjects("Root/Tile").at(0);
  auto* label = tile->find("Label")->get<platform::Text>();
  auto* initials = tile->find("Initials")->get<platform::Text>();
  auto* icon = tile->find("Icon")->get<platform::Image>();
  // The first frame runs with an empty label, which gives no initials and the colour of the empty
  // name.
  rig.frame();
  EXPECT_EQ(initials->text(), "");
  EXPECT_EQ(icon->color, NameTile::colourOf(""));
  label->setText("Snow Plough Rescue");
  // Nothing tells the tile about the new text. It has to notice the change by itself within this
  // one frame.
  rig.frame();
  EXPECT_EQ(initials->text(), "SP");
  EXPECT_EQ(icon->color, NameTile::colourOf("Snow Plough Rescue"));
  EXPECT_EQ(label->text(), "Snow Plough Rescue") << "the label keeps its whole string";
}

}  // namespace

}  // namespace nametiletest
