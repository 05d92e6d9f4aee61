// The real binary: command-line errors, exit statuses, and determinism of
// headless runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "state/Catalogue.h"
#include "support/RunCommand.h"
#include "support/TestDir.h"

namespace binarytest {

namespace {

namespace fs = std::filesystem;

// Standard output and standard error together, and the exit status.
using Outcome = testsupport::CommandResult;

// Each test puts its scripts and configs in its own scratch directory, starts the real program as
// a separate process through run, and judges it only by exit status, printed text and the files
// left behind. Google Test builds a new fixture for every test, so saves, logs and locks do not
// pass from one test to another; launches within one test share state when they name the same data
// directory.
struct BinaryFixture : ::testing::Test {
  testsupport::TestDir scratch{"bin"};
  // Initialised from scratch, so it has to stay declared after it: members are constructed in
  // declaration order.
  const fs::path& dir = scratch.path();

  // Returns the path of the written file, which lets a test write a script in the middle of
  // building the command line that names it.
  fs::path write(const std::string& name, const std::string& text) { return scratch.write(name, text); }

  // Runs the game with these arguments (no shell is involved in the paths we build).
  Outcome run(const std::string& args) {
    // The arguments are joined as plain text, so a path containing a space would split in two. The
    // redirection comes last and folds standard error into the captured output, which the line
    // counts and exact comparisons below rely on.
    return testsupport::runCommand(std::string(OFFROAD_BINARY) + " " + args + " 2>&1");
  }
};

TEST_F(BinaryFixture, BadOptionsGiveOneLineNamingTheOptionAndStatus2) {
  struct Case {
    std::string args;
    std::string mentions;
  };
  // Several rows sit just past a limit: 1001 for a density up to 1000, 4294967296 for a seed up to
  // 2^32 - 1. The twenty-digit seed does not fit in 64 bits either, yet it must be reported as out
  // of range and not as malformed. The level rows are computed from kLevelCount, so they follow
  // the catalogue when levels are added.
  for (const Case& c : std::vector<Case>{
           {"--headless --bogus", "--bogus"},
           {"--headless --frame-dt abc", "--frame-dt"},
           {"--headless --frame-dt 0", "--frame-dt"},
           {"--headless --frame-dt -1", "--frame-dt"},
           {"--headless --screen 12x", "--screen"},
           {"--headless --screen 0x720", "--screen"},
           {"--headless --dpi 0", "--dpi: \"0\" is not a density within 50 ... 1000"},
           {"--headless --dpi 1001", "--dpi: \"1001\" is not"},
           {"--headless --dpi 400x", "--dpi: \"400x\" is not"},
           {"--headless --dpi nan", "--dpi: \"nan\" is not"},
           {"--headless --seed -4", "--seed: -4 is not within 0 ... 4294967295"},
           {"--headless --seed x", "--seed: \"x\" is not a whole number"},
           {"--headless --seed 4294967296", "--seed: 4294967296 is not within 0 ... 4294967295"},
           {"--headless --seed 99999999999999999999", "--seed: 99999999999999999999 is not within"},
           {"--headless --script", "--script"},
           {"--headless --script /nonexistent/file.txt", "--script"},
           {"--headless --ads fill=often", "--ads: ads item 'fill=often'"},
           {"--headless --level 0", "--level: 0 is not within 1 ... " + std::to_string(catalogue::kLevelCount)},
           {"--headless --level " + std::to_string(catalogue::kLevelCount + 1),
            "--level: " + std::to_string(catalogue::kLevelCount + 1) + " is not within 1 ... " +
                std::to_string(catalogue::kLevelCount)},
           {"--headless --level one", "--level"},
           {"--headless --ads latency=1,,close=2", "--ads"},
           {"--headless --ads rewarded-middle:fill=no", "--ads: ads item 'rewarded-middle:fill=no'"},
           {"--headless --review maybe", "--review"},
           {"--headless --gl es2", "--gl: \"es2\" is not core33 or es3"},
           {"--headless --gl", "--gl"},
       }) {
    // The case's arguments go last because some rows end in an option with no value. If --data-dir
    // followed a bare --script or --gl, it could be taken as that option's value and the row would
    // test something else.
    Outcome r = run("--data-dir " + (dir / "data").string() + " " + c.args);
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.mentions), std::string::npos) << c.args << "\n" << r.out;
    // Exactly one newline means that neither a usage text nor any log line accompanies the error.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << c.args << "\n" << r.out;
  }
}

TEST_F(BinaryFixture, EachKindOfBadConfigFileExits2WithItsOneLine) {
  struct Case {
    std::string text;   // the file's contents
    std::string fault;  // what follows "offroad: --config: <file>: "
  };
  // The first text breaks off after 10 characters, hence the error at column 11, where the value
  // should begin. 1e999 is well-formed JSON but larger than a double can hold, so it has its own
  // message. In the last row each id is acceptable alone; the file is refused because the two are
  // equal.
  for (const Case& c : std::vector<Case>{
           {"{\"title\": ", "not JSON: parse error at line 1, column 11: "},
           {"[\"title\"]", "not a JSON object but array"},
           {"{\"title\": 1e999}", "not JSON: a number out of range"},
           {"{\"moreGames\": \"one\"}", "member \"moreGames\" should be an array of strings, not string"},
           {"{\"shareText\": 1}", "member \"shareText\" should be a string, not number"},
           {"{\"banner\": \"x\"}", "unknown member \"banner\""},
           {"{\"rewardedHigh\": \"u\", \"rewardedLow\": \"u\"}",
            "the ad unit ids are not all different: rewardedHigh and rewardedLow are both \"u\""},
       }) {
    const fs::path file = write("config.json", c.text);
    Outcome r = run("--headless --data-dir " + (dir / "data").string() + " --config " + file.string());
    EXPECT_EQ(r.status, 2) << c.text << "\n" << r.out;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The tail stays open because the JSON faults end in further parser detail.
    EXPECT_EQ(r.out.rfind("offroad: --config: " + file.string() + ": " + c.fault, 0), 0u) << c.text << "\n" << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << c.text << "\n" << r.out;
  }
  Outcome missing = run("--headless --config " + (dir / "missing.json").string());
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out,
            "offroad: --config: " + (dir / "missing.json").string() + ": cannot read it: No such file or directory\n");
  // The quotes pass an argument that is present but empty, a different case from an option at the
  // end of the line with nothing after it.
  Outcome empty = run("--headless --config \"\"");
  EXPECT_EQ(empty.status, 2);
  EXPECT_EQ(empty.out, "offroad: --config: needs a file\n");
}

TEST_F(BinaryFixture, WithAGoodConfigFileTheGameRuns) {
  const fs::path file = write("config.json", "{\"title\": \"Dune Trucks\", \"moreGames\": []}");
  // Status 0 needs both the config to be accepted and the script's expectation to hold. An empty
  // moreGames array is valid, and after one second the game is still on the boot screen.
  Outcome r = run("--headless --config " + file.string() + " --data-dir " + (dir / "data").string() + " --script " +
                  write("s.txt", "run 1\nexpect scene Boot\n").string());
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST_F(BinaryFixture, UnknownSceneIsAnError) {
  Outcome r = run("--headless --scene Nowhere --data-dir " + (dir / "data").string());
  EXPECT_EQ(r.status, 2) << r.out;
  // The whole list is matched, capitals before lower case, so adding or renaming a scene means
  // changing this text too.
  EXPECT_NE(
      r.out.find("there is no scene named \"Nowhere\"; the scenes are Boot, Ending, Menu, course, extra, proving"),
      std::string::npos)
      << r.out;
}

TEST_F(BinaryFixture, HelpListsTheOptions) {
  Outcome r = run("--help");
  EXPECT_EQ(r.status, 0);
  for (const char* opt : {"--headless", "--script", "--data-dir", "--frame-dt", "--screen", "--seed", "--scene",
                          "--ads", "--review", "--config", "--autopilot", "--level", "--gl", "--dpi"})
    EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
}

// Three outcomes are told apart: 0 when the script passes, 1 when an expectation does not hold, 2
// when the script itself is wrong. All three launches use one data directory, which the log check
// at the end depends on.
TEST_F(BinaryFixture, ScriptStatusesAndLogLines) {
  const auto data = " --data-dir " + (dir / "data").string();
  Outcome ok = run("--headless --script " + write("ok.txt", "run 10\nexpect scene Menu\n").string() + data);
  EXPECT_EQ(ok.status, 0) << ok.out;
  EXPECT_NE(ok.out.find(" P scene Boot\n"), std::string::npos) << ok.out;
  EXPECT_NE(ok.out.find(" I Loading complete!\n"), std::string::npos) << ok.out;
  EXPECT_NE(ok.out.find(" P scene Menu\n"), std::string::npos) << ok.out;

  Outcome fail = run("--headless --script " + write("fail.txt", "run 1\nexpect scene Menu\nrun 1\n").string() + data);
  EXPECT_EQ(fail.status, 1);
  EXPECT_NE(fail.out.find("FAIL line 2: expect scene Menu: scene is Boot\n"), std::string::npos) << fail.out;

  Outcome error = run("--headless --script " + write("err.txt", "run 1\nfly away\n").string() + data);
  EXPECT_EQ(error.status, 2);
  EXPECT_NE(error.out.find("ERROR line 2: unknown command fly\n"), std::string::npos) << error.out;

  // The log file in the data directory has the same lines.
  std::ifstream logFile(dir / "data" / "offroad.log");
  std::string all((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  // The last launch plays at most one second, when the scene is still Boot, so this line was
  // written by an earlier one. Opening the directory again must therefore keep the log's existing
  // content.
  EXPECT_NE(all.find(" P scene Menu"), std::string::npos);
}

TEST_F(BinaryFixture, AScriptWithoutADataDirectoryRunsOnATemporaryOneRemovedAtExit) {
  // This directory is only named, not created, so anything found below it later was made by the
  // game. The temporary one has to exist beforehand, both for the game to use and for the is_empty
  // check.
  const fs::path home = dir / "home";
  const fs::path tmp = dir / "tmp";
  fs::create_directories(tmp);
  // These variables apply to the launched process alone and keep it away from the real home of
  // whoever runs the tests. They must precede the program's name, which is why this test bypasses
  // run.
  const std::string env = "HOME=" + home.string() + " XDG_DATA_HOME= TMPDIR=" + tmp.string() + " ";
  const std::string script = write("t.txt", "set coins 1234\nexpect key coins 1234\n").string();
  Outcome r = testsupport::runCommand(env + OFFROAD_BINARY + " --headless --script " + script + " 2>&1");
  EXPECT_EQ(r.status, 0) << r.out;
  // Stops at the dash because the rest of the directory's name is not fixed; the end of the
  // message is checked separately.
  const std::string said =
      "offroad: --script without --data-dir: using the fresh data directory " + tmp.string() + "/offroad-";
  EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(", removed at exit\n"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(home / ".local" / "share" / "offroad")) << "the player's own save is left alone";
  EXPECT_TRUE(fs::is_empty(tmp)) << "the temporary directory is gone";
  // A second run starts fresh again: nothing of the first is kept.
  Outcome again = testsupport::runCommand(env + OFFROAD_BINARY + " --headless --script " +
                                          write("u.txt", "expect key coins 0\n").string() + " 2>&1");
  EXPECT_EQ(again.status, 0) << again.out;
}

TEST_F(BinaryFixture, ASecondGameOnTheSameDataDirectoryIsRefusedWithOneLine) {
  const fs::path data = dir / "data";
  fs::create_directories(data);
  const std::string args =
      "--headless --data-dir " + data.string() + " --script " + write("s.txt", "set coins 5\n").string();
  // The lock a running game holds.
  const int held = ::open((data / "offroad.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  // The lock belongs to this open of the file, so a game opening the same file itself conflicts
  // with it. LOCK_NB makes a lock that is already taken fail the test instead of hanging it, and
  // O_CLOEXEC above keeps the launched game from inheriting the descriptor and with it the lock.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  Outcome refused = run(args);
  EXPECT_EQ(refused.status, 2) << refused.out;
  EXPECT_NE(refused.out.find("the data directory " + data.string() + " is in use by another game process"),
            std::string::npos)
      << refused.out;
  ::close(held);  // as the other game's end (or kill) does
  // The lock file is still on disk here. The same command now succeeds, so the refusal must depend
  // on the lock being held and not on the file existing.
  Outcome ran = run(args);
  EXPECT_EQ(ran.status, 0) << ran.out;
}

TEST_F(BinaryFixture, ConfigFilesThatCannotBeReadInBoundsAreRefusedAtOnce) {
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // 1048576 letters plus 13 characters of JSON around them make 1048589 bytes, just over the
  // limit. The content is valid, so size is the only ground for refusal. The other two cases would
  // not end if simply read: opening a fifo waits for a writer, and /dev/zero has no end.
  const fs::path big = write("big.json", "{\"title\": \"" + std::string(std::size_t{1} << 20, 'x') + "\"}");
  struct Case {
    std::string file;
    std::string line;
  };
  for (const Case& c : std::vector<Case>{
           {fifo.string(), "offroad: --config: " + fifo.string() + ": cannot read it: it is not a regular file"},
           {"/dev/zero", "offroad: --config: /dev/zero: cannot read it: it is not a regular file"},
           {big.string(), "offroad: --config: " + big.string() + ": cannot read it: it is over 1048576 bytes"},
       }) {
    Outcome r = run("--headless --data-dir " + (dir / "data").string() + " --config " + c.file);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(r.out, c.line + "\n");
  }
}

TEST_F(BinaryFixture, SettingsPersistAcrossRuns) {
  const auto data = " --data-dir " + (dir / "data").string();
  Outcome a =
      run("--headless --script " + write("a.txt", "set coins 1234\nset JName3 \"Dune Buggy\"\n").string() + data);
  ASSERT_EQ(a.status, 0) << a.out;
  // A separate process that sets nothing itself, so both values can only come from what the first
  // run stored. The quoted name also checks that a space survives saving and loading.
  Outcome b = run("--headless --script " +
                  write("b.txt", "expect key coins 1234\nexpect key JName3 \"Dune Buggy\"\n").string() + data);
  EXPECT_EQ(b.status, 0) << b.out;
}

TEST_F(BinaryFixture, SameScriptSameOptionsSameOutput) {
  const fs::path script = write("det.txt", "run 3\ndump\nset coins 7\nrun 7.5\ndump\nframes 3\ndump\n");
  auto once = [&](const std::string& name, const std::string& extra) {
    // Each run must begin without a save, or state left under the same name could change its
    // output. The directories differ between runs, so their names must not show up in the compared
    // text.
    fs::remove_all(dir / name);
    return run("--headless --seed 42 --script " + script.string() + " --data-dir " + (dir / name).string() + extra);
  };
  Outcome a = once("a", ""), b = once("b", "");
  ASSERT_EQ(a.status, 0) << a.out;
  EXPECT_EQ(a.out, b.out);
  // Guards the comparison above, which two empty outputs would also pass.
  EXPECT_GT(std::count(a.out.begin(), a.out.end(), '\n'), 5);
  // Another frame duration gives another run (the option is honoured).
  Outcome c = once("c", " --frame-dt 0.02");
  EXPECT_EQ(c.status, 0) << c.out;
  EXPECT_NE(a.out, c.out);
}

// The same on the proving ground, where physics, the wheel colliders, dust
// particles and the siren's random draws all take part: every position in the
// dumps must come out to the same digits.
TEST_F(BinaryFixture, ADriveOnTheProvingGroundRepeatsExactly) {
  // Keys stay held between down and up: W and D together for three seconds, then W alone at the
  // first dump, then Space for two seconds before the second. The dumps thus cover steering,
  // driving and what follows.
  const fs::path script =
      write("drive.txt", "run 1\nkey H\ndown W\ndown D\nrun 3\nup D\ndump\nup W\ndown Space\nrun 2\ndump\n");
  auto once = [&](const std::string& name) {
    fs::remove_all(dir / name);
    return run("--headless --scene proving --seed 5 --script " + script.string() + " --data-dir " +
               (dir / name).string());
  };
  Outcome a = once("a"), b = once("b");
  ASSERT_EQ(a.status, 0) << a.out;
  // Makes sure the truck is in the dump at all; without it, two runs that left it out would still
  // compare equal.
  EXPECT_NE(a.out.find("\"path\":\"Truck[0]\""), std::string::npos) << a.out;
  EXPECT_EQ(a.out, b.out);
}

TEST_F(BinaryFixture, WithoutHeadlessAndNoWindowItSaysSo) {
  Outcome r = run("--data-dir " + (dir / "data").string());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("--headless"), std::string::npos) << r.out;
}

// A frame too short to move game time, or a directory given as the script,
// is refused in one line with status 2.
TEST_F(BinaryFixture, FramesTooShortAndDirectoriesAsScriptsAreRefused) {
  const std::string data = " --data-dir " + (dir / "data").string();
  const std::string script = " --script " + write("tick.txt", "frames 20\ndump\n").string();
  struct Case {
    std::string args;
    std::string line;
  };
  // 1e-300 is above zero, so a plain test for a positive number would let it through. The message
  // prints the parsed number and not the typed text, which is why 0.00009 comes back as 9e-05.
  for (const Case& c : std::vector<Case>{
           {"--frame-dt 1e-300" + script, "offroad: --frame-dt: 1e-300 is not within [0.0001, 1] seconds\n"},
           {"--frame-dt 0.00009" + script, "offroad: --frame-dt: 9e-05 is not within [0.0001, 1] seconds\n"},
           {"--script " + dir.string(), "offroad: --script: cannot read " + dir.string() + "\n"},
       }) {
    Outcome r = run("--headless " + c.args + data);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.out, c.line) << c.args;
  }
  // The bound itself is a frame duration the game runs with.
  Outcome r = run("--headless --frame-dt 0.0001" + script + data);
  EXPECT_EQ(r.status, 0) << r.out;
  // 20 frames of 0.0001 s make 0.002 s. The comma in the pattern ends the number, so a value with
  // further digits would not match.
  EXPECT_NE(r.out.find("\"time\":0.002,"), std::string::npos) << r.out;
}

// A level won by the bot, through the binary: the analytics file it leaves
// is whole JSON lines, the level-up event among them.
TEST_F(BinaryFixture, ALevelWonByTheBotLeavesItsAnalyticsAsJsonLines) {
  const fs::path data = dir / "level-data";
  // The until command bounds the wait at 80, and status 0 shows that Ending was reached, so the
  // analytics checks below apply to a finished level.
  Outcome r = run("--headless --autopilot --scene extra --level 1 --frame-dt 0.02 --data-dir " + data.string() +
                  " --script " + write("win.txt", "until scene Ending within 80\n").string());
  ASSERT_EQ(r.status, 0) << r.out;
  std::ifstream in(data / "analytics.jsonl");
  std::string line;
  int lines = 0;
  bool levelUp = false;
  while (std::getline(in, line)) {
    ++lines;
    // The last argument turns exceptions off: a broken line gives a discarded value, and the
    // assertion can then print the line itself.
    const auto j = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << line;
    ASSERT_TRUE(j.is_object()) << line;
    for (const char* member : {"time", "event", "parameter", "value"}) EXPECT_TRUE(j.contains(member)) << line;
    if (j.value("event", "") == "level_up" && j.value("value", "") == "1") levelUp = true;
  }
  // The directory is new, so the count covers this run alone: the level-up is its sole event. A
  // further event logged during a level would change this number.
  EXPECT_EQ(lines, 1);
  EXPECT_TRUE(levelUp);
}

// Escape on the boot screen ends the game at once, with status 0: the
// script stops there, before the boot screen would have left for the menu.
TEST_F(BinaryFixture, EscapeOnTheBootScreenQuitsWithStatusZero) {
  Outcome r = run("--headless --data-dir " + (dir / "quit-data").string() + " --script " +
                  write("quit.txt", "run 1\nkey Escape\nrun 12\nexpect scene Menu\n").string());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(" P quit\n"), std::string::npos) << r.out;
  // Rules out both the log line for entering the menu and a failure message from the script's last
  // line, which would contain the same words. Commands left over after a quit do not count as
  // failed.
  EXPECT_EQ(r.out.find("scene Menu"), std::string::npos) << r.out;
}

}  // namespace

}  // namespace binarytest
