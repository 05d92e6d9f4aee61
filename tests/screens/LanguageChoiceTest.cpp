// The language page: the choice is stored and marked; numbers without an
// option and stored values out of range fall back to English.

#include "screens/LanguageChoice.h"

#include "platform/SceneObject.h"
#include "state/Keys.h"
#include "support/EngineFixture.h"

namespace languagetest {
using namespace testsupport;
namespace {

// Each test builds a page whose marks stand in option order, 0 for English and 1 for the other
// language, and reads the choice back from the setting and from which mark is active. A stored
// value must be set before build(), which loads the scene afresh and runs one frame.
class LanguageChoiceTest : public EngineFixture {
 protected:
  void build() {
    loadNow("Menu", [&](platform::Scene& s) {
      platform::SceneObject& page = s.create("LanguageScr");
      choice = &page.add<LanguageChoice>();
      for (const char* name : {"English", "Other"}) choice->marks.push_back(&page.createChild(name));
    });
    frame();
  }
  bool marked(int i) const { return choice->marks[static_cast<std::size_t>(i)]->activeSelf(); }

  LanguageChoice* choice = nullptr;
};

TEST_F(LanguageChoiceTest, TheStoredChoiceIsMarkedAtTheStartAndAnUnknownOneCountsAsEnglish) {
  struct Case {
    int stored;
    int chosen;
  };
  // 2 is the first number past the two options and -1 the last before them; both are expected to
  // mark option 0.
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 0}, Case{-1, 0}}) {
    settings.setInt(keys::Language, c.stored);
    build();
    EXPECT_EQ(choice->chosen(), c.chosen) << c.stored;
    EXPECT_EQ(marked(0), c.chosen == 0) << c.stored;
    EXPECT_EQ(marked(1), c.chosen == 1) << c.stored;
  }
}

TEST_F(LanguageChoiceTest, ChoosingStoresAndMovesTheMarkAndANumberWithoutAnOptionChangesNothing) {
  build();
  EXPECT_TRUE(choice->callHandler("ChooseLanguage", 1));
  EXPECT_EQ(settings.getInt(keys::Language), 1);
  EXPECT_FALSE(marked(0));
  EXPECT_TRUE(marked(1));
  // Option 1 was chosen first, so a fallback to 0 would show here as a change.
  for (int outside : {2, -1}) {
    choice->callHandler("ChooseLanguage", outside);
    EXPECT_EQ(settings.getInt(keys::Language), 1) << outside;
    EXPECT_TRUE(marked(1)) << outside;
  }
}

}  // namespace
}  // namespace languagetest
