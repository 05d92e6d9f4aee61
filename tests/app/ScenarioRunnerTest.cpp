// The scenario runner: commands, conditions, targets and exit statuses, on a
// small scene of buttons built for the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/ScenarioRunner.h"
#include "content/UiKit.h"
#include "platform/AnalyticsLog.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Light.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SettingsStore.h"
#include "platform/adsdk/SimulatedAdSdk.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "support/TestDir.h"

namespace scenariorunnertest {

using namespace platform;

namespace {

// Counts the handler calls it gets; a button binds to it.
class Counter : public Behaviour {
  // Goes with the OFFROAD_HANDLERS table after the class. The probes further down offer no
  // handlers and use OFFROAD_CLASS instead.
  OFFROAD_BEHAVIOUR(Counter)

 public:
  // OkBtn and UnderBtn both raise this count, so a zero shows that neither was reached.
  int clicks = 0;
  // No script picks -1, so the value tells a Pick that never came from one that did.
  int last = -1;
  int downs = 0, ups = 0;
  void Click() { ++clicks; }
  void Pick(int n) { last = n; }
  void Quit() { engine().requestQuit(); }
  // Takes the sink from the engine's services, as a behaviour in the game can, so the Game must
  // have provided one. The level is sent as text: Start(5) logs the value "5", which the analytics
  // condition then looks for.
  void Start(int level) { engine().service<Analytics>()->logEvent("level_start", "level", std::to_string(level)); }
  void onUpdate() override {
    // Logs the edges, not the held state, so that the log shows in which frame the key changed and
    // how often.
    if (input().keyDown(Key::H)) log().info("H went down");
    if (input().keyUp(Key::H)) log().info("H went up");
  }
};
// These names are what a button binds to and what a script uses in "tap Click" or "call
// Counter.Pick 3". A name missing from the table, such as Fly, makes the script line an error.
OFFROAD_HANDLERS(Counter, .add("Click", &Counter::Click)
                              .add("Pick", &Counter::Pick)
                              .add("Quit", &Counter::Quit)
                              .add("Start", &Counter::Start))

// Records pointer down/up like a held driving button.
class HoldProbe : public Behaviour {
  OFFROAD_CLASS(HoldProbe)

 public:
  bool held = false;
  // Makes the object take the pointer without a Button, which is why Gas and Brake appear in the
  // output of the buttons command.
  bool handlesPointer() const override { return true; }
  void onPointerDown(const PointerEvent&) override { held = true; }
  void onPointerUp(const PointerEvent&) override { held = false; }
};

// Starts a headless game on a scene of buttons and runs scripts on it. The scene is loaded before
// the test body begins, and the runner is made at the first call of run, so a test can add its own
// objects first.
struct RunnerFixture : ::testing::Test {
  // Declared before the game so that it is destroyed after it; the game keeps its data in this
  // directory.
  testsupport::TestDir dir{"runner", false};
  std::unique_ptr<Game> game;
  // Belongs to the scene and is set by build, so it is good only while that scene stays loaded.
  Counter* counter = nullptr;

  RunnerFixture() {
    GameOptions o;
    o.headless = true;
    o.dataDir = dir.path();
    o.logToStdout = false;
    game = std::make_unique<Game>(o);
    // EXPECT and not ASSERT, since a constructor cannot hold gtest's fatal assertions, which
    // return from the function.
    EXPECT_TRUE(game->start());
    game->engine().registerScene("t", [this](Scene& s) { build(s); });
    EXPECT_TRUE(game->engine().loadSceneNow("t"));
  }
  ~RunnerFixture() override {
    // The runner was made on *game, so it has to go before the game does.
    runner.reset();
    game.reset();
  }

  // Creation order matters: the buttons command lists its paths in this order, and a later image
  // lies over an earlier one at the same place. Apart from the cover, the elements are spread out
  // so that a tap on one does not meet another.
  void build(Scene& s) {
    counter = &s.create("Logic").add<Counter>();
    SceneObject& canvas = content::makeCanvas(s, "Ui");
    SceneObject& ok = content::makeImage(canvas, "OkBtn", content::palette::orange);
    content::place(ok, {0.25f, 0.5f}, {0, 0}, {200, 100});
    ok.add<Button>().bind(*counter, "Click");
    content::makeText(ok, "Label", "OK", 30, content::palette::sand);

    SceneObject& pick = content::makeImage(canvas, "PickBtn", content::palette::slate);
    content::place(pick, {0.75f, 0.5f}, {0, 0}, {200, 100});
    // The 7 is bound with the handler, so a script can name this button as Pick(7), and a click on
    // it sets last to 7.
    pick.add<Button>().bind(*counter, "Pick", 7);

    SceneObject& off = content::makeImage(canvas, "OffBtn", content::palette::slate);
    content::place(off, {0.5f, 0.2f}, {0, 0}, {200, 100});
    // Still active and uncovered, so a tap on it can be refused only for not being interactable.
    off.add<Button>().interactable = false;

    // A button under a cover.
    SceneObject& under = content::makeImage(canvas, "UnderBtn", content::palette::slate);
    content::place(under, {0.5f, 0.8f}, {0, 0}, {200, 100});
    under.add<Button>().bind(*counter, "Click");
    SceneObject& cover = content::makeImage(canvas, "Cover", content::palette::night);
    // Lies over the same point as UnderBtn, made later and larger, 300 x 150 against 200 x 100, so
    // no part of the button is left free. It has no Button of its own: a plain image is enough to
    // stop a tap.
    content::place(cover, {0.5f, 0.8f}, {0, 0}, {300, 150});

    SceneObject& hidden = content::makeImage(canvas, "HiddenBtn", content::palette::slate);
    content::place(hidden, {0.1f, 0.1f}, {0, 0}, {100, 100});
    // Bound to Quit, so a tap that wrongly got through would ask the engine to quit.
    hidden.add<Button>().bind(*counter, "Quit");
    hidden.setActive(false);

    // The first letter picks the side: Gas goes to 0.9 of the width and Brake to 0.1.
    for (const char* name : {"Gas", "Brake"}) {
      SceneObject& b = content::makeImage(canvas, name, content::palette::slate);
      content::place(b, {name[0] == 'G' ? 0.9f : 0.1f, 0.5f}, {0, 0}, {120, 120});
      b.add<HoldProbe>();
    }
    // Two objects of one name, one active: the active one is meant.
    content::makeText(canvas, "Twin", "one", 20, content::palette::sand).setActive(false);
    content::makeText(canvas, "Twin", "two", 20, content::palette::sand);
  }

  // The status is 0 when the script ran through, 1 when an expectation or a tap failed on
  // something that exists, and 2 when a line could not be carried out at all.
  struct Result {
    int status;
    std::string out;
  };
  // One runner for the fixture, as for one script: a press in one run is
  // released in a later one.
  std::ostringstream out;
  std::unique_ptr<ScenarioRunner> runner;
  Result run(const std::string& script) {
    if (!runner) runner = std::make_unique<ScenarioRunner>(*game, out);
    // Cleared before each script, so that the result holds the lines of that script alone although
    // the runner and its stream live on.
    out.str("");
    const int status = runner->runText(script);
    return {status, out.str()};
  }
};

TEST(ScenarioTokens, QuotesCommentsAndSpaces) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
  };
  // A run of spaces parts words only once, and a # begins a comment only outside quotes. A pair of
  // quotes with nothing between them still gives a word, which lets a script expect an empty text.
  for (const Case& c : std::vector<Case>{
           {"run 10", {"run", "10"}},
           {"  expect   text A \"two words\"  # why", {"expect", "text", "A", "two words"}},
           {"set JName0 \"a # not a comment\"", {"set", "JName0", "a # not a comment"}},
           {"# only a comment", {}},
           {"expect text A \"\"", {"expect", "text", "A", ""}},
       }) {
    std::vector<ScenarioRunner::Token> tokens;
    std::string why;
    ASSERT_TRUE(ScenarioRunner::tokenize(c.line, tokens, why)) << c.line;
    std::vector<std::string> words;
    for (const auto& t : tokens) words.push_back(t.text);
    EXPECT_EQ(words, c.words) << c.line;
  }
  std::vector<ScenarioRunner::Token> tokens;
  std::string why;
  // A quote left open makes the whole line fail; words read before it do not count as success. A
  // script reports this as "unterminated quote".
  EXPECT_FALSE(ScenarioRunner::tokenize("text A \"open", tokens, why));
}

TEST_F(RunnerFixture, TapClicksThroughThePointerPath) {
  // Names a button in three ways: by object, by handler with its argument, and by handler alone.
  // Click is bound to both OkBtn and the covered UnderBtn, so the third tap must settle on the one
  // that can be reached. OkBtn and Click make the two clicks, and Pick(7) sets last.
  auto r = run("tap OkBtn\ntap Pick(7)\ntap Click\nexpect scene t\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(counter->clicks, 2);
  EXPECT_EQ(counter->last, 7);
}

TEST_F(RunnerFixture, TapRefusesHiddenCoveredAndDisabledTargets) {
  struct Case {
    std::string script;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {"tap HiddenBtn", "FAIL line 1: tap HiddenBtn: HiddenBtn is hidden"},
           {"tap UnderBtn", "FAIL line 1: tap UnderBtn: UnderBtn is covered by Ui/Cover"},
           {"tap OffBtn", "FAIL line 1: tap OffBtn: OffBtn is not interactable"},
       }) {
    auto r = run(c.script);
    // Status 1, not 2: the target was found but a player could not have tapped it. An unknown
    // name, as in "tap Nowhere", is status 2.
    EXPECT_EQ(r.status, 1) << c.script;
    EXPECT_EQ(r.out, c.message + "\n");
  }
  EXPECT_EQ(counter->clicks, 0);
}

TEST_F(RunnerFixture, PressHoldsSeveralPointersAtOnce) {
  // Found once and used across several runs, which holds because none of these scripts loads
  // another scene.
  auto* gas = game->engine().scene()->find("Ui/Gas")->get<HoldProbe>();
  auto* brake = game->engine().scene()->find("Ui/Brake")->get<HoldProbe>();
  auto r = run("press Gas\npress Brake\nframes 1\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(gas->held);
  EXPECT_TRUE(brake->held);
  // Releases a press made in an earlier script, which needs the runner to remember it. Brake must
  // stay held, so each press has a pointer of its own.
  r = run("release Gas\nframes 1\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(gas->held);
  EXPECT_TRUE(brake->held);
}

TEST_F(RunnerFixture, KeyGoesDownThenUpInTheNextFrame) {
  auto r =
      run("key H\nframes 1\nexpect log \"H went down\"\nexpect nolog \"H went up\"\nframes 1\n"
          "expect logcount \"H went up\" 1\n");
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST_F(RunnerFixture, ConditionsReadTheGame) {
  auto r =
      run("set coins 2500\nset JName0 \"Big Truck\"\n"
          "expect key coins 2500\nexpect key JName0 \"Big Truck\"\nexpect not key coins 0\n"
          "expect key never 0\nexpect key neverText \"\"\n"
          "expect active OkBtn\nexpect inactive HiddenBtn\nexpect text OkBtn/Label \"OK\"\n"
          "expect text Twin \"two\"\nexpect interactable OkBtn\nexpect not interactable OffBtn\n"
          "expect enabled Counter\nexpect timescale 1\nexpect unmuted\nexpect not muted\n"
          "call Counter.Pick 3\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(counter->last, 3);
  // Read from the engine's own store, to show that set changes the game's settings and not a copy
  // kept by the runner.
  EXPECT_EQ(game->engine().settings().getInt("coins"), 2500);
}

TEST_F(RunnerFixture, FailuresSayWhatWasFound) {
  struct Case {
    std::string script;
    std::string out;
  };
  for (const Case& c : std::vector<Case>{
           {"expect scene Menu", "FAIL line 1: expect scene Menu: scene is t\n"},
           {"\n# x\nexpect key coins 5", "FAIL line 3: expect key coins 5: coins is 0\n"},
           {"expect text OkBtn/Label \"NO\"", "FAIL line 1: expect text OkBtn/Label \"NO\": text is \"OK\"\n"},
           {"expect log \"nothing like this\"",
            "FAIL line 1: expect log \"nothing like this\": 0 log lines contain \"nothing like this\"\n"},
           {"until key coins 1 within 0.5",
            "FAIL line 1: until key coins 1 within 0.5: not within 0.500 s: coins is 0\n"},
           {"expect not active OkBtn", "FAIL line 1: expect not active OkBtn: it holds\n"},
       }) {
    auto r = run(c.script);
    EXPECT_EQ(r.status, 1) << c.script;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST_F(RunnerFixture, LinesThatCannotRunAreErrors) {
  struct Case {
    std::string script;
    std::string out;
  };
  // run takes seconds and may have a fraction, while frames takes whole numbers only, hence the
  // error for 2.5. A negative number is refused by both. "set coins lots" fails because coins
  // holds a number; the same word would do for a text key.
  for (const Case& c : std::vector<Case>{
           {"jump 3", "ERROR line 1: unknown command jump\n"},
           {"run ten", "ERROR line 1: bad number ten\n"},
           {"run -1", "ERROR line 1: bad number -1\n"},
           {"frames 2.5", "ERROR line 1: bad number 2.5\n"},
           {"tap Nowhere", "ERROR line 1: unknown target Nowhere\n"},
           {"key Banana", "ERROR line 1: unknown key Banana\n"},
           {"call Nobody.Click", "ERROR line 1: no active behaviour of class Nobody\n"},
           {"call Counter.Fly", "ERROR line 1: Counter has no handler Fly\n"},
           {"expect weather blue", "ERROR line 1: unknown condition weather\n"},
           {"set coins lots", "ERROR line 1: bad number lots\n"},
           {"expect text A \"open", "ERROR line 1: unterminated quote\n"},
           {"release Gas", "ERROR line 1: release Gas without a press\n"},
       }) {
    auto r = run(c.script);
    EXPECT_EQ(r.status, 2) << c.script;
    EXPECT_EQ(r.out, c.out) << c.script;
  }
}

TEST_F(RunnerFixture, TheGameProvidesItsDeploymentAndAnalyticsSink) {
  // Compares addresses, so the services must be the game's own objects. A copy would miss what the
  // game changes or logs later.
  EXPECT_EQ(game->engine().service<Deployment>(), &game->options().deployment);
  EXPECT_EQ(game->engine().service<Analytics>(), &game->analytics());
}

TEST_F(RunnerFixture, AnalyticsHoldsForAnEventLoggedInThisRunWithThatValue) {
  // The first line makes sure that no such event was there before, so the expectation after the
  // call can only be met by that call.
  auto r =
      run("expect not analytics level_start 5\ncall Counter.Start 5\nexpect analytics level_start 5\n"
          "expect not analytics level_start 4\nexpect not analytics level_end 5\n");
  EXPECT_EQ(r.status, 0) << r.out;
  // The value does not fit 32 bits, whose lowest is -2147483648, so it must come through without
  // being cut to an int. The event's name has a space and needs quotes in the script.
  game->engine().service<Analytics>()->logEvent("two words", "p", "-9000000000");
  r = run("expect analytics \"two words\" -9000000000\n");
  EXPECT_EQ(r.status, 0) << r.out;

  struct Case {
    std::string script;
    int status;
    std::string out;
  };
  // Logged after the 5, yet the messages below list "1, 5", so the values found are not given in
  // the order of logging. "01" does not match "1", because values are compared as text and not as
  // numbers.
  game->engine().service<Analytics>()->logEvent("level_start", "level", "1");
  for (const Case& c : std::vector<Case>{
           {"expect analytics level_start 2", 1,
            "FAIL line 1: expect analytics level_start 2: analytics event \"level_start\" with 1, 5\n"},
           {"expect analytics level_up 1", 1,
            "FAIL line 1: expect analytics level_up 1: no analytics event \"level_up\"\n"},
           {"expect not analytics level_start 1", 1, "FAIL line 1: expect not analytics level_start 1: it holds\n"},
           {"expect analytics level_start 01", 1,
            "FAIL line 1: expect analytics level_start 01: analytics event \"level_start\" with 1, 5\n"},
           {"expect analytics level_start", 2, "ERROR line 1: usage: analytics EVENT VALUE\n"},
       }) {
    r = run(c.script);
    EXPECT_EQ(r.status, c.status) << c.script;
    EXPECT_EQ(r.out, c.out) << c.script;
  }
}

TEST_F(RunnerFixture, UntilAdvancesOnlyAsFarAsNeeded) {
  const auto before = game->engine().frameCount();
  auto r = run("until scene t\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(game->engine().frameCount(), before) << "a condition that holds costs no frame";
  // One second is 60 frames in this headless game; the frame counts in the tests below are worked
  // out from that.
  r = run("run 1\n");
  EXPECT_EQ(game->engine().frameCount(), before + 60);
}

TEST_F(RunnerFixture, DumpIsOneJsonLine) {
  auto r = run("set coins 3\nset JName0 \"x\"\ndump\n");
  ASSERT_EQ(r.status, 0);
  // Found at position 0, so nothing is printed before the object.
  EXPECT_EQ(r.out.find("{\"scene\":\"t\",\"time\":"), 0u) << r.out;
  // The pattern includes both braces, so these two must be the only keys. They come in order of
  // name and not of setting: JName0 stands before coins, as capitals sort before small letters.
  EXPECT_NE(r.out.find("\"keys\":{\"JName0\":\"x\",\"coins\":3}"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("{\"path\":\"Ui/OkBtn\",\"position\":["), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("HiddenBtn"), std::string::npos) << "inactive objects are left out";
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
}

TEST_F(RunnerFixture, ButtonsListsWhatATapReaches) {
  // The hidden, the covered and the disabled buttons are left out, the
  // elements that take the pointer themselves are in, and each path listed
  // taps its button.
  auto r = run("buttons\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "buttons [\"Ui/OkBtn\",\"Ui/PickBtn\",\"Ui/Gas\",\"Ui/Brake\"]\n");
  r = run("tap Ui/OkBtn\ntap Ui/PickBtn\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(counter->clicks, 1);
  EXPECT_EQ(counter->last, 7);
  // Taking the cover away brings UnderBtn into the list, and making OkBtn inactive drops it, so
  // the list is worked out anew for each command.
  game->engine().scene()->find("Ui/Cover")->setActive(false);
  game->engine().scene()->find("Ui/OkBtn")->setActive(false);
  r = run("buttons\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "buttons [\"Ui/PickBtn\",\"Ui/UnderBtn\",\"Ui/Gas\",\"Ui/Brake\"]\n");
}

// Counts its updates in the settings key "ticks": a condition that first holds
// on a chosen frame.
class Ticker : public Behaviour {
  OFFROAD_CLASS(Ticker)

 public:
  int ticks = 0;
  // Raised before it is stored, so the key reads n after the nth update.
  void onUpdate() override { settings().setInt("ticks", ++ticks); }
};

// What the mouse did in each frame, as a behaviour reads it.
class MouseProbe : public Behaviour {
  OFFROAD_CLASS(MouseProbe)

 public:
  struct Frame {
    Vec2 at;
    // held stays true for the whole press, while down and up are true only in the frame of the
    // change.
    bool held, down, up;
    float wheel;
  };
  std::vector<Frame> frames;
  void onUpdate() override {
    const Input& in = input();
    // The order follows Frame: position, held, down, up, wheel. One entry is added per update, so
    // an index in frames is a frame number since the last clear.
    frames.push_back({in.mousePosition(), in.mouseButton(0), in.mouseButtonDown(0), in.mouseButtonUp(0),
                      in.axis("Mouse ScrollWheel")});
  }
};

struct ErrorCase {
  std::string script;
  std::string out;
};

// The script stops at an error line, having run not a frame.
void expectErrorRunningNoFrame(RunnerFixture& f, const ErrorCase& c) {
  // An equal count afterwards shows that the arguments were checked before the command began, and
  // not after part of it had run.
  const auto before = f.game->engine().frameCount();
  auto r = f.run(c.script);
  EXPECT_EQ(r.status, 2) << c.script;
  EXPECT_EQ(r.out, c.out) << c.script;
  EXPECT_EQ(f.game->engine().frameCount(), before) << c.script;
}

TEST_F(RunnerFixture, ChainsOfNotOfAnyLengthAreCounted) {
  std::string nots;
  // An even number of nots cancels out, so the first script passes, and one more turns the result
  // round. The length is there to catch a parser that calls itself once per word, which could run
  // out of stack.
  for (int i = 0; i < 100000; ++i) nots += "not ";
  auto r = run("expect " + nots + "scene t\n");
  // A failure prints the whole line, here more than 400000 characters, so only its start is shown.
  EXPECT_EQ(r.status, 0) << r.out.substr(0, 200);
  r = run("expect not " + nots + "scene t\n");
  EXPECT_EQ(r.status, 1);
  // ": it holds" and the line end make 11 characters; the repeated command line before them is
  // skipped.
  EXPECT_EQ(r.out.substr(r.out.size() - 11), ": it holds\n");
  r = run("expect " + nots + "\n");
  EXPECT_EQ(r.out, "ERROR line 1: missing condition\n");
}

TEST_F(RunnerFixture, FrameCountsThatDoNotFitAnIntAreErrors) {
  // The limit is the largest int. 40000000 s at 60 frames a second is 2400000000 frames, which is
  // above it. 4294967306 is 2 to the 32nd plus 10 and would turn into 10 if cut to 32 bits, so the
  // script would seem to work. 2147483648 is the first count that does not fit.
  for (const ErrorCase& c : std::vector<ErrorCase>{
           {"run 1e10", "ERROR line 1: 1e10 s is more than 2147483647 frames\n"},
           {"run 40000000", "ERROR line 1: 40000000 s is more than 2147483647 frames\n"},
           {"frames 4294967306", "ERROR line 1: 4294967306 is more than 2147483647 frames\n"},
           {"frames 2147483648", "ERROR line 1: 2147483648 is more than 2147483647 frames\n"},
           {"frames -1", "ERROR line 1: bad number -1\n"},
           {"until scene t within 1e10", "ERROR line 1: 1e10 s is more than 2147483647 frames\n"},
           {"until scene t within -1", "ERROR line 1: bad number -1\n"},
           {"touch OkBtn 1e10", "ERROR line 1: 1e10 s is more than 2147483647 frames\n"},
           {"touch OkBtn -0.5", "ERROR line 1: bad number -0.5\n"},
       })
    expectErrorRunningNoFrame(*this, c);
  // The two touch lines must fail before the finger goes down, or OkBtn could have counted a
  // click.
  EXPECT_EQ(counter->clicks, 0);
}

// `until ... within S` looks after 0, 1, ... and S seconds' worth of frames
// (60 a second here): a condition holding on that last frame passes, one
// holding a frame later fails, after exactly that many frames.
TEST_F(RunnerFixture, UntilWithinGivesUpOnTheLastFrameOfItsTime) {
  game->engine().scene()->create("Clock").add<Ticker>();
  // Sets the starting point for the table below: one frame run, ticks at 1.
  auto r = run("frames 1\nexpect key ticks 1\n");
  ASSERT_EQ(r.status, 0) << r.out;
  struct Case {
    int ticks;  // the condition: the ticker's count reaches this
    const char* within;
    int status;
    int frames;  // the frames the line takes
  };
  // Each case begins at the tick where the last one stopped, so the order matters. From 1, 60
  // frames reach 61 and the first holds; 60 more reach 121, one short of 122. Then 30 reach 151,
  // and 30 more reach 181, one short of 182. The last two start at 181 and run no frame.
  for (const Case& c : std::vector<Case>{
           {61, "1", 0, 60},   // holds on the limit frame
           {122, "1", 1, 60},  // a frame after it (121 ticks by then)
           {151, "0.5", 0, 30},
           {182, "0.5", 1, 30},
           {181, "0", 0, 0},  // holds already: no frame
           {182, "0", 1, 0},  // no frame to wait for
       }) {
    const std::string line = "until key ticks " + std::to_string(c.ticks) + " within " + c.within;
    const auto before = game->engine().frameCount();
    r = run(line + "\n");
    EXPECT_EQ(r.status, c.status) << line << "\n" << r.out;
    // A failed until must have used its full time and a passing one no more than it needed, so the
    // frames are checked as well as the status.
    EXPECT_EQ(game->engine().frameCount() - before, static_cast<std::uint64_t>(c.frames)) << line;
  }
}

TEST_F(RunnerFixture, PointerDragAndWheelReachTheGameAsAMouse) {
  auto& probe = game->engine().scene()->create("Mouse").add<MouseProbe>();
  auto r = run("pointer 100 200\nframes 1\n");
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(probe.frames.size(), 1u);
  EXPECT_EQ(probe.frames[0].at, Vec2(100, 200));
  EXPECT_FALSE(probe.frames[0].held);

  // At 60 frames a second 0.05 s is three frames of movement, after the frame
  // that brings the pointer to the start and the one that presses.
  probe.frames.clear();
  // The way of (300, 600) in three frames makes steps of (100, 200): 200 300, then 300 500, then
  // 400 700. With the frame before the press, the press and the release, that is six frames.
  r = run("drag 100 100 400 700 0.05\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const MouseProbe::Frame want[] = {
      {{100, 100}, false, false, false, 0}, {{100, 100}, true, true, false, 0},  {{200, 300}, true, false, false, 0},
      {{300, 500}, true, false, false, 0},  {{400, 700}, true, false, false, 0}, {{400, 700}, false, false, true, 0},
  };
  // Fatal, because the loop below indexes the recorded frames by the length of want.
  ASSERT_EQ(probe.frames.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(probe.frames[i].at.x, want[i].at.x, 1e-3);
    EXPECT_NEAR(probe.frames[i].at.y, want[i].at.y, 1e-3);
    EXPECT_EQ(probe.frames[i].held, want[i].held);
    EXPECT_EQ(probe.frames[i].down, want[i].down);
    EXPECT_EQ(probe.frames[i].up, want[i].up);
  }

  // Wheel steps as a window posts its notches: in the next frame only.
  probe.frames.clear();
  // The first frame gets the three notches and the second none, so a wheel step is spent after one
  // frame. The -2 and -1 are posted before the same frame and add up to -3.
  r = run("wheel 3\nframes 2\nwheel -2\nwheel -1\nframes 1\n");
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(probe.frames.size(), 3u);
  EXPECT_FLOAT_EQ(probe.frames[0].wheel, 3 * Input::kWheelPerNotch);
  EXPECT_EQ(probe.frames[1].wheel, 0);
  EXPECT_FLOAT_EQ(probe.frames[2].wheel, -3 * Input::kWheelPerNotch);
}

TEST_F(RunnerFixture, MouseCommandsRefuseBadArguments) {
  // A point may lie off the screen by a single pixel and is refused, not moved to the edge; for a
  // drag the end point is checked too. nan is refused although C's number parsing reads it. The
  // wheel takes whole notches that fit an int, so 1.5 and 3000000000 are bad numbers.
  for (const ErrorCase& c : std::vector<ErrorCase>{
           {"pointer 10", "ERROR line 1: usage: pointer X Y\n"},
           {"pointer 10 up", "ERROR line 1: bad number up\n"},
           {"pointer 1281 10", "ERROR line 1: (1281, 10) is off the 1280x720 screen\n"},
           {"pointer 10 -1", "ERROR line 1: (10, -1) is off the 1280x720 screen\n"},
           {"drag 1 2 3 4", "ERROR line 1: usage: drag X0 Y0 X1 Y1 SECONDS\n"},
           {"drag 1 2 3 4 5 6", "ERROR line 1: usage: drag X0 Y0 X1 Y1 SECONDS\n"},
           {"drag 1 2 3 4000 1", "ERROR line 1: (3, 4000) is off the 1280x720 screen\n"},
           {"drag 1 2 3 4 -1", "ERROR line 1: bad number -1\n"},
           {"drag 1 2 3 4 1e10", "ERROR line 1: 1e10 s is more than 2147483647 frames\n"},
           {"drag 1 nan 3 4 1", "ERROR line 1: bad number nan\n"},
           {"wheel", "ERROR line 1: usage: wheel N\n"},
           {"wheel 1.5", "ERROR line 1: bad number 1.5\n"},
           {"wheel 3000000000", "ERROR line 1: bad number 3000000000\n"},
       })
    expectErrorRunningNoFrame(*this, c);
}

TEST_F(RunnerFixture, TiltAndPadReachTheGameFromTheNextFrame) {
  // A reference to the live input, so each check below sees the state after the latest script.
  const Input& input = game->engine().input();
  EXPECT_FALSE(input.hasTilt());
  EXPECT_FALSE(input.padConnected());
  auto r = run("tilt -12.5\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(input.hasTilt()) << "posted, not applied before the frame";
  r = run("frames 1\n");
  EXPECT_TRUE(input.hasTilt());
  EXPECT_FLOAT_EQ(input.tilt(), -12.5f);

  // The first pad connects the controller; buttons go down for a frame, axes hold.
  r = run("pad a 1\npad leftx -0.75\npad righttrigger 1\npad lefttrigger -1\nframes 1\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(input.padConnected());
  EXPECT_TRUE(input.padButton(platform::PadButton::A));
  EXPECT_TRUE(input.padButtonDown(platform::PadButton::A));
  EXPECT_FALSE(input.padButton(platform::PadButton::B));
  EXPECT_FLOAT_EQ(input.padAxis(platform::PadAxis::LeftX), -0.75f);
  EXPECT_FLOAT_EQ(input.padAxis(platform::PadAxis::RightTrigger), 1);
  EXPECT_FLOAT_EQ(input.padAxis(platform::PadAxis::LeftTrigger), 0) << "a trigger reads 0 ... 1";
  // The idle frame first shows that an axis keeps its value with nothing new posted: leftx is
  // still -0.75 after both frames. A button likewise stays down until a line gives it 0.
  r = run("frames 1\npad A 0\npad DPDOWN 1\nframes 1\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(input.padButton(platform::PadButton::A));
  EXPECT_TRUE(input.padButton(platform::PadButton::DpDown)) << "names in any case";
  EXPECT_FLOAT_EQ(input.padAxis(platform::PadAxis::LeftX), -0.75f);
}

TEST_F(RunnerFixture, TiltAndPadRefuseBadArguments) {
  // Values out of range are refused and not clamped: a tilt beyond 90 degrees, a button value
  // other than 0 or 1, an axis beyond 1. The message for a wrong value repeats the name and the
  // number as the script wrote them.
  for (const ErrorCase& c : std::vector<ErrorCase>{
           {"tilt", "ERROR line 1: usage: tilt DEGREES\n"},
           {"tilt 1 2", "ERROR line 1: usage: tilt DEGREES\n"},
           {"tilt left", "ERROR line 1: bad number left\n"},
           {"tilt 91", "ERROR line 1: tilt 91 is outside -90 ... 90 degrees\n"},
           {"pad a", "ERROR line 1: usage: pad BUTTON 0|1 | pad AXIS VALUE\n"},
           {"pad z 1", "ERROR line 1: unknown controller button or axis z\n"},
           {"pad a 0.5", "ERROR line 1: pad a takes 0 or 1, not 0.5\n"},
           {"pad leftx 1.5", "ERROR line 1: pad leftx takes -1 ... 1, not 1.5\n"},
           {"pad lefty nan", "ERROR line 1: bad number nan\n"},
       })
    expectErrorRunningNoFrame(*this, c);
  EXPECT_FALSE(game->engine().input().padConnected()) << "a refused pad connects nothing";
}

TEST_F(RunnerFixture, AdsCommandsSetTheTestNetworkAndCloseTheAdOnScreen) {
  using platform::adsdk::AdSlot;
  using platform::adsdk::Fill;
  // The first line names a slot and changes that slot alone; the second names none and changes
  // them all. The checks on RewardedLow tell the two apart: its fill is still yes, but its close
  // is 7.
  auto r = run("ads rewarded-high fill=no latency=0.5\nads close=7");
  EXPECT_EQ(r.status, 0) << r.out;
  const auto& settings = game->ads().settings();
  EXPECT_EQ(settings.of(AdSlot::RewardedHigh).fill, Fill::No);
  EXPECT_DOUBLE_EQ(settings.of(AdSlot::RewardedHigh).latency, 0.5);
  EXPECT_EQ(settings.of(AdSlot::RewardedLow).fill, Fill::Yes) << "the slot's items are for that slot alone";
  for (AdSlot slot : {AdSlot::InterstitialHigh, AdSlot::RewardedHigh, AdSlot::RewardedLow})
    EXPECT_DOUBLE_EQ(settings.of(slot).close, 7) << "items without a slot are for every slot";

  // An ad on screen: "ads close" takes it down and its closed event follows.
  std::shared_ptr<platform::adsdk::InterstitialAd> ad;
  // The callback keeps the ad, since the load answers later, while the game runs. That is why 1.1
  // s are run before ad is looked at, and why the check after it is fatal: the next lines use the
  // pointer.
  game->ads().loadInterstitial("some-unit", {}, {}, [&](auto loaded, auto) { ad = std::move(loaded); });
  r = run("run 1.1");
  ASSERT_NE(ad, nullptr);
  bool closed = false;
  // Set before show, so that the closed event cannot come before there is a handler for it.
  ad->setEventHandlers(
      {}, [&] { closed = true; }, [](const platform::adsdk::AdError&) {});
  ad->show();
  r = run("frames 2");
  ASSERT_TRUE(game->ads().adOnScreen());
  r = run("ads close\nframes 1");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(game->ads().adOnScreen());
  EXPECT_TRUE(closed);
}

TEST_F(RunnerFixture, AdsCommandsRefuseBadItems) {
  // A slot by itself is a usage error, as it says nothing to change. "ads close" is well formed
  // and fails only because no ad is on screen, which the test above shows from the other side.
  for (const ErrorCase& c : std::vector<ErrorCase>{
           {"ads", "ERROR line 1: usage: ads close | ads [SLOT] KEY=VALUE ...\n"},
           {"ads close now", "ERROR line 1: usage: ads close | ads [SLOT] KEY=VALUE ...\n"},
           {"ads close", "ERROR line 1: ads close: no ad is on screen\n"},
           {"ads rewarded-high", "ERROR line 1: usage: ads close | ads [SLOT] KEY=VALUE ...\n"},
           {"ads somewhere fill=no", "ERROR line 1: ads: unknown slot somewhere\n"},
           {"ads fill=maybe", "ERROR line 1: ads item 'fill=maybe': fill is yes, no or null\n"},
       })
    expectErrorRunningNoFrame(*this, c);
  // The line with fill=maybe named no slot and so was meant for every one; a slot that still says
  // yes shows that nothing was changed.
  EXPECT_EQ(game->ads().settings().of(platform::adsdk::AdSlot::InterstitialHigh).fill, platform::adsdk::Fill::Yes);
}

TEST_F(RunnerFixture, PlaceSkyAndIntensityReadAndMoveTheScene) {
  SceneObject& lamp = game->engine().scene()->create("Lamp");
  lamp.add<platform::Light>().intensity = 0.6f;
  SceneObject& crate = game->engine().scene()->create("Crate");
  crate.setPosition({0, 5, 0});
  auto& body = crate.add<platform::RigidBody>(10.0f);
  crate.add<platform::BoxCollider>(platform::Vec3(1));
  auto r = run("frames 5");
  // Given after the frames have run, so that the body is surely moving when place puts it down and
  // the check for rest means something.
  body.setLinearVelocity({3, -2, 1});
  game->engine().renderSettings().skybox.name = "SkyboxNight";
  // Uses both forms of place: numbers with an optional yaw, and the name of another object whose
  // position is taken. The Lamp follows in the last line, so it lands where the Crate has just
  // been put.
  r = run("place Crate 4 20 -3 90\nexpect sky SkyboxNight\nexpect intensity Lamp 0.6\nplace Lamp Crate");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NEAR(crate.position().x, 4, 1e-5);
  // No frame runs after the place, so the body has had no time to move away from 20.
  EXPECT_NEAR(crate.position().y, 20, 1e-5);
  EXPECT_NEAR(crate.eulerAngles().y, 90, 1e-3);
  EXPECT_EQ(body.linearVelocity(), platform::Vec3(0)) << "put down at rest";
  EXPECT_EQ(lamp.position(), crate.position());
  for (const ErrorCase& c : std::vector<ErrorCase>{
           {"place Nowhere 1 2 3", "ERROR line 1: unknown target Nowhere\n"},
           {"place Crate 1 2", "ERROR line 1: usage: place TARGET X Y Z [YAW] | place TARGET OBJECT\n"},
           {"place Crate x 2 3", "ERROR line 1: bad number x\n"},
           {"place Crate Nowhere", "ERROR line 1: unknown target Nowhere\n"},
           {"expect intensity Crate 1", "ERROR line 1: Crate has no light\n"},
           {"expect intensity Lamp bright", "ERROR line 1: bad number bright\n"},
           {"autopilot maybe", "ERROR line 1: usage: autopilot on|off\n"},
           {"autopilot on", "ERROR line 1: autopilot: this scene has no driving bot\n"},
       })
    expectErrorRunningNoFrame(*this, c);
  r = run("expect sky SkyboxSunny\n");
  EXPECT_EQ(r.out, "FAIL line 1: expect sky SkyboxSunny: sky is \"SkyboxNight\"\n");
  r = run("expect intensity Lamp 1.6\n");
  EXPECT_EQ(r.out, "FAIL line 1: expect intensity Lamp 1.6: intensity is 0.600\n");
  // Turning the bot off is accepted in a scene without one, while "autopilot on" above is an
  // error.
  r = run("autopilot off");
  EXPECT_EQ(r.status, 0) << "nothing to let go of";
  r = run("print OkBtn/Label");
  EXPECT_EQ(r.out, "OkBtn/Label \"OK\"\n");
  r = run("print Crate");
  EXPECT_EQ(r.out, "ERROR line 1: Crate has no text\n");
}

TEST_F(RunnerFixture, NearMeasuresTheDistanceBetweenTwoObjects) {
  SceneObject& a = game->engine().scene()->create("Here");
  SceneObject& b = game->engine().scene()->create("There");
  a.setPosition({1, 2, 3});
  b.setPosition({4, 6, 3});  // 5 m away
  // The objects are 3 apart in x and 4 in y, so the distance is 5. The limit itself counts as
  // near, 4.99 does not, and the order of the two names makes no difference.
  auto r = run("expect near Here There 5\nexpect near There Here 5.5\nexpect not near Here There 4.99");
  EXPECT_EQ(r.status, 0) << r.out;
  r = run("expect near Here There 4.9\n");
  EXPECT_EQ(r.out, "FAIL line 1: expect near Here There 4.9: Here is 5.000 m from There\n");
  for (const ErrorCase& c : std::vector<ErrorCase>{
           {"expect near Here There", "ERROR line 1: usage: near TARGET OTHER METRES\n"},
           {"expect near Here Nowhere 1", "ERROR line 1: unknown target Nowhere\n"},
           {"expect near Here There far", "ERROR line 1: bad number far\n"},
           {"expect near Here There -1", "ERROR line 1: bad distance -1\n"},
       })
    expectErrorRunningNoFrame(*this, c);
}

// What the fingers did in each frame, and whether the mouse moved at all.
class TouchProbe : public Behaviour {
  OFFROAD_CLASS(TouchProbe)

 public:
  struct Frame {
    std::vector<Touch> touches;
    bool mouse;
  };
  std::vector<Frame> frames;
  void onUpdate() override {
    // A held button or a position other than (0, 0) counts as mouse use. This works because the
    // pointer starts at (0, 0) and the swipe does not pass through that point.
    frames.push_back({input().touches(), input().mouseButton(0) || input().mousePosition() != Vec2(0)});
  }
};

TEST(ScenarioRunnerFile, SwipeMovesAFingerNotTheMouse) {
  testsupport::TestDir dir{"runner-swipe", false};
  GameOptions o;
  o.headless = true;
  o.dataDir = dir.path();
  o.logToStdout = false;
  Game game(o);
  ASSERT_TRUE(game.start());
  TouchProbe* probe = nullptr;
  // probe is filled in when the scene is built, so it is null until loadSceneNow has run.
  game.engine().registerScene("t", [&](Scene& s) { probe = &s.create("Probe").add<TouchProbe>(); });
  ASSERT_TRUE(game.engine().loadSceneNow("t"));
  std::ostringstream out;
  ScenarioRunner runner(game, out);
  // 0.05 s at 60 frames a second: three frames of movement between the
  // frame the finger goes down and the one it lifts.
  ASSERT_EQ(runner.runText("swipe 100 100 400 700 0.05\n"), 0) << out.str();
  struct Want {
    Vec2 at;
    TouchPhase phase;
  };
  // Three frames of movement make steps of (100, 200). The finger goes down in a frame of its own
  // and lifts in another at the place of the last move, five frames in all. Unlike a drag, no
  // frame comes before the press, as a finger has no place until it touches.
  const Want want[] = {{{100, 100}, TouchPhase::Began},
                       {{200, 300}, TouchPhase::Moved},
                       {{300, 500}, TouchPhase::Moved},
                       {{400, 700}, TouchPhase::Moved},
                       {{400, 700}, TouchPhase::Ended}};
  ASSERT_EQ(probe->frames.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(probe->frames[i].touches.size(), 1u);
    EXPECT_NEAR(probe->frames[i].touches[0].position.x, want[i].at.x, 1e-3);
    EXPECT_NEAR(probe->frames[i].touches[0].position.y, want[i].at.y, 1e-3);
    EXPECT_EQ(probe->frames[i].touches[0].phase, want[i].phase);
    EXPECT_FALSE(probe->frames[i].mouse);
  }
  // The movement since the frame before: y goes from 100 to 300.
  EXPECT_NEAR(probe->frames[1].touches[0].deltaPosition.y, 200, 1e-3);
  // The finger is gone after the swipe.
  ASSERT_EQ(runner.runText("frames 1\n"), 0);
  // Ended is reported for one frame only; in the next the list is empty and the finger does not
  // linger in it.
  EXPECT_TRUE(probe->frames.back().touches.empty());
}

TEST_F(RunnerFixture, SwipeRefusesBadArguments) {
  // Both the start and the end must be on the screen, (-1, 2) failing for the first and (3, 4000)
  // for the second. The length of the swipe follows the same limits as that of a drag.
  for (const ErrorCase& c : std::vector<ErrorCase>{
           {"swipe 1 2 3 4", "ERROR line 1: usage: swipe X0 Y0 X1 Y1 SECONDS\n"},
           {"swipe 1 2 3 4 5 6", "ERROR line 1: usage: swipe X0 Y0 X1 Y1 SECONDS\n"},
           {"swipe 1 2 3 4000 1", "ERROR line 1: (3, 4000) is off the 1280x720 screen\n"},
           {"swipe -1 2 3 4 1", "ERROR line 1: (-1, 2) is off the 1280x720 screen\n"},
           {"swipe 1 2 3 4 -1", "ERROR line 1: bad number -1\n"},
           {"swipe 1 2 3 4 1e10", "ERROR line 1: 1e10 s is more than 2147483647 frames\n"},
           {"swipe 1 2 x 4 1", "ERROR line 1: bad number x\n"},
       })
    expectErrorRunningNoFrame(*this, c);
}

// Hears the app going to the background and back.
class LifecycleProbe : public Behaviour {
  OFFROAD_CLASS(LifecycleProbe)

 public:
  // One entry per call, true for leaving and false for coming back, so that order and repeats can
  // both be checked.
  std::vector<bool> calls;
  int updates = 0;
  void onUpdate() override { ++updates; }
  void onAppBackground(bool entered) override { calls.push_back(entered); }
};

TEST_F(RunnerFixture, InTheBackgroundNoFrameRunsAndEverySoundIsHeld) {
  // Has to be on before the scripts run, as the platform lines they cause are read back near the
  // end.
  game->log().setCapture(true);
  auto& probe = game->engine().scene()->create("Life").add<LifecycleProbe>();
  auto r = run("frames 2\npress Gas\nframes 1\n");
  ASSERT_EQ(r.status, 0) << r.out;
  auto& engine = game->engine();
  const auto frames = engine.frameCount();
  const double time = engine.time().time;
  EXPECT_FALSE(engine.audioHeld());

  // "run 5" goes through without a frame. The until can never hold and must give up by itself even
  // though the game's time stands still, or the script would hang; it is what makes the status 1.
  r = run("background\nrun 5\nuntil scene Nothing within 1\n");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(engine.frameCount(), frames);
  EXPECT_EQ(engine.time().time, time);
  EXPECT_TRUE(engine.inBackground());
  EXPECT_TRUE(engine.audioHeld());
  // The game's own sound setting is left as it was.
  EXPECT_FALSE(engine.audioPaused());
  EXPECT_EQ(probe.calls, std::vector<bool>{true});

  r = run("foreground\nframes 1\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(probe.calls, (std::vector<bool>{true, false}));
  // One frame more and no others: the seconds spent in the background are not caught up
  // afterwards.
  EXPECT_EQ(engine.frameCount(), frames + 1);
  EXPECT_FALSE(engine.audioHeld());
  const auto platformLines = game->log().texts(LogLevel::Platform);
  // Exactly one line for each change, so neither the run nor the until logged it again.
  EXPECT_EQ(std::count(platformLines.begin(), platformLines.end(), "background"), 1);
  EXPECT_EQ(std::count(platformLines.begin(), platformLines.end(), "foreground"), 1);
  // The finger held on the way out was lifted: the press is gone.
  r = run("release Gas\n");
  EXPECT_EQ(r.out, "ERROR line 1: release Gas without a press\n");
}

TEST_F(RunnerFixture, BackgroundAndForegroundRefuseWords) {
  for (const ErrorCase& c : std::vector<ErrorCase>{
           {"foreground", "ERROR line 1: foreground: the game is not in the background\n"},
           {"background now", "ERROR line 1: usage: background\n"},
           {"foreground 1", "ERROR line 1: usage: foreground\n"},
       })
    expectErrorRunningNoFrame(*this, c);
  auto r = run("background\nbackground\n");
  EXPECT_EQ(r.out, "ERROR line 2: background: the game is already in the background\n");
  EXPECT_TRUE(game->engine().inBackground());
}

}  // namespace

}  // namespace scenariorunnertest
