// The engine's lists of live components by type: a component is listed
// exactly while it is enabled on an active object, the lists walk in
// hierarchy order, and a walk survives components going away under it.

#include <memory>

#include "platform/AudioSource.h"
#include "platform/Camera.h"
#include "platform/Light.h"
#include "support/EngineFixture.h"

namespace enginetest::livecomponentstest {
using namespace testsupport;
namespace {

using platform::AudioClip;
using platform::AudioSource;
using platform::Scene;
using platform::SceneObject;

std::vector<AudioSource*> liveSources(const platform::Engine& engine) {
  std::vector<AudioSource*> out;
  engine.forEachLive<AudioSource>([&](AudioSource& s) { out.push_back(&s); });
  return out;
}

class LiveComponentsTest : public EngineFixture {
 protected:
  // "Rig/Speaker" with a source playing a looping clip, and a source on "Radio".
  void load(const std::string& name = "Level") {
    loadNow(name, [&](Scene& s) {
      SceneObject& rig = s.create("Rig");
      source = &rig.createChild("Speaker").add<AudioSource>();
      source->clip = std::make_shared<AudioClip>("hum", 64, std::vector<float>(64, 0.5f));
      source->loop = true;
      source->playOnAwake = true;
      radio = &s.create("Radio").add<AudioSource>();
    });
  }
  AudioSource* source = nullptr;
  AudioSource* radio = nullptr;
};

TEST_F(LiveComponentsTest, ASourceIsListedExactlyWhileItIsEnabledOnAnActiveObject) {
  engine.registerScene("Empty", [](Scene&) {});
  load();
  struct Step {
    const char* what;
    std::function<void()> act;
    bool listed;
  };
  const Step steps[] = {
      {"scene started", [] {}, true},
      {"disabled", [&] { source->setEnabled(false); }, false},
      {"enabled again", [&] { source->setEnabled(true); }, true},
      {"parent deactivated", [&] { source->object().parent()->setActive(false); }, false},
      {"enabled while its parent is inactive", [&] { source->setEnabled(true); }, false},
      {"disabled while its parent is inactive", [&] { source->setEnabled(false); }, false},
      {"parent active, source still disabled", [&] { source->object().parent()->setActive(true); }, false},
      {"re-enabled", [&] { source->setEnabled(true); }, true},
      {"object deactivated", [&] { source->object().setActive(false); }, false},
      {"object active", [&] { source->object().setActive(true); }, true},
      {"moved under an inactive parent",
       [&] {
         SceneObject& off = engine.scene()->create("Off");
         off.setActive(false);
         source->object().setParent(&off);
       },
       false},
      {"moved back to the root", [&] { source->object().setParent(nullptr); }, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    const auto listed = liveSources(engine);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), source), s.listed ? 1 : 0);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), radio), 1);
    EXPECT_EQ(engine.liveCount<AudioSource>(), s.listed ? 2u : 1u);
    // The mixer's view follows the list: the looping hum sounds exactly while listed.
    const auto voices = AudioSource::activeVoices(engine);
    EXPECT_EQ(voices.size(), s.listed ? 1u : 0u);
  }

  // Destroyed: listed until the end of the frame, then gone for good.
  engine.destroy(source->object());
  EXPECT_EQ(liveSources(engine), (std::vector<AudioSource*>{radio, source}));
  engine.frame(1.0f / 60);
  EXPECT_EQ(liveSources(engine), (std::vector<AudioSource*>{radio}));
  // A scene load empties the list of the scene's sources.
  engine.loadScene("Empty");
  engine.frame(1.0f / 60);
  EXPECT_TRUE(liveSources(engine).empty());
  EXPECT_EQ(engine.liveCount<AudioSource>(), 0u);
}

TEST_F(LiveComponentsTest, AListAskedForLateHoldsWhatIsAlreadyLiveInHierarchyOrder) {
  platform::Light *a = nullptr, *b = nullptr, *c = nullptr, *off = nullptr;
  loadNow("Level", [&](Scene& s) {
    SceneObject& first = s.create("First");
    a = &first.add<platform::Light>();
    b = &first.createChild("Child").add<platform::Light>();
    off = &s.create("Off").add<platform::Light>();
    off->setEnabled(false);
    c = &s.create("Last").add<platform::Light>();
  });
  // Nobody asked for lights while the scene started: the list is made now.
  std::vector<platform::Light*> order;
  auto walk = [&] {
    order.clear();
    engine.forEachLive<platform::Light>([&](platform::Light& l) { order.push_back(&l); });
    return order;
  };
  EXPECT_EQ(walk(), (std::vector<platform::Light*>{a, b, c}));
  // Became live last but sits second in the hierarchy; then an object moves
  // to the front of it and takes its components along.
  off->setEnabled(true);
  EXPECT_EQ(walk(), (std::vector<platform::Light*>{a, b, off, c}));
  c->object().setParent(&a->object());  // "First/Last", after "First/Child"
  EXPECT_EQ(walk(), (std::vector<platform::Light*>{a, b, c, off}));
  // A survivor comes after every object of the scene.
  engine.keepAcrossLoads(a->object());
  EXPECT_EQ(walk(), (std::vector<platform::Light*>{off, a, b, c}));
  // Two of one type on one object: in the order they were added.
  platform::Light* second = &off->object().add<platform::Light>();
  EXPECT_EQ(walk(), (std::vector<platform::Light*>{off, second, a, b, c}));
}

TEST_F(LiveComponentsTest, AWalkSkipsWhatGoesAwayUnderItAndLeavesNewcomersToTheNextWalk) {
  load();
  engine.keepAcrossLoads(radio->object());
  AudioSource* third = &engine.scene()->create("Third").add<AudioSource>();
  engine.registerScene("Next", [](Scene& s) { s.create("NewSpeaker").add<AudioSource>(); });
  ASSERT_EQ(liveSources(engine), (std::vector<AudioSource*>{source, third, radio}));

  // The first member disables the second and adds a source of its own; the
  // disabled one is not visited, the new one waits.
  std::vector<AudioSource*> visited;
  AudioSource* added = nullptr;
  engine.forEachLive<AudioSource>([&](AudioSource& s) {
    visited.push_back(&s);
    if (&s == source) {
      third->setEnabled(false);
      added = &engine.scene()->create("Added").add<AudioSource>();
    }
  });
  EXPECT_EQ(visited, (std::vector<AudioSource*>{source, radio}));
  EXPECT_EQ(liveSources(engine), (std::vector<AudioSource*>{source, added, radio}));

  // Destroyed while walked: a scene load from inside the walk frees every
  // source of the scene; the walk goes on to the survivor without touching
  // them (the sanitizer build catches a read of a freed one).
  visited.clear();
  engine.forEachLive<AudioSource>([&](AudioSource& s) {
    visited.push_back(&s);
    if (visited.size() == 1) engine.loadSceneNow("Next");
  });
  EXPECT_EQ(visited.size(), 2u);
  EXPECT_EQ(visited.back(), radio);
  const auto after = liveSources(engine);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0]->object().name(), "NewSpeaker");
  EXPECT_EQ(after[1], radio);
}

}  // namespace
}  // namespace enginetest::livecomponentstest
