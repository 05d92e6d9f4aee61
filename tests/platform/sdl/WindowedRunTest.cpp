// The real binary in an offscreen window: a script runs as it does headless,
// and its `screenshot` writes what the window shows.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "WindowFixture.h"
#include "support/RunCommand.h"
#include "support/TestDir.h"

namespace windowedruntest {

namespace {

namespace fs = std::filesystem;

using RunResult = testsupport::CommandResult;

class WindowedRunTest : public ::testing::Test {
 protected:
  void needGl() {
    std::string why;
    if (!sdltest::glAvailable(false, why)) GTEST_SKIP() << "no OpenGL context can be created here: " << why;
  }
  fs::path write(const std::string& name, const std::string& text) { return scratch.write(name, text); }
  // The game with `env` in front (as the shell would read it) and these arguments.
  RunResult run(const std::string& env, const std::string& args, bool withStderr = true) {
    // The cd makes relative paths in a script, such as "screenshot full.png", land in the scratch
    // folder. The env text stands right before the binary, so an assignment like
    // SDL_VIDEODRIVER=offscreen holds for that one process and not for the test's own.
    const std::string cmd = "cd " + dir.string() + " && " + env + " " + OFFROAD_BINARY + " " + args +
                            (withStderr ? " 2>&1" : " 2>/dev/null");
    return testsupport::runCommand(cmd);
  }
  // Starts with a space, so it can be appended straight to other arguments.
  std::string data(const std::string& name) { return " --data-dir " + (dir / name).string(); }

  // Must stay declared before dir, which is a reference bound to this object's path; members are
  // initialised in the order of declaration.
  testsupport::TestDir scratch{"win"};
  const fs::path& dir = scratch.path();
};

// Width and height from a PNG's header.
std::pair<int, int> pngSize(const fs::path& file) {
  // The first 24 bytes are enough: 8 of signature, 4 of chunk length, 4 of chunk type, then width
  // at 16 and height at 20. A missing or shorter file leaves the stream failed and gives {-1, -1},
  // which matches no expected size.
  std::ifstream in(file, std::ios::binary);
  std::array<unsigned char, 24> h{};
  in.read(reinterpret_cast<char*>(h.data()), h.size());
  const std::array<unsigned char, 8> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!in || !std::equal(signature.begin(), signature.end(), h.begin())) return {-1, -1};
  // PNG stores numbers with the high byte first: 00 00 05 00 is 5 << 8, or 1280.
  auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
  return {be(16), be(20)};
}

constexpr const char* kOffscreen = "SDL_VIDEODRIVER=offscreen";

TEST_F(WindowedRunTest, AScriptInAWindowPrintsWhatItPrintsHeadless) {
  needGl();
  const fs::path script = write("boot.txt", "run 3\ndump\ntap \"fillImage\"\nrun 7\nexpect scene Menu\ndump\n");
  // Standard output only: what the libraries below write to standard error
  // (a sound system without a card) is not the game's.
  const RunResult headless = run("", "--headless --seed 3 --script " + script.string() + data("a"), false);
  // Same script and seed as the headless run, but a data folder of its own, so neither run finds
  // what the other saved.
  const RunResult windowed = run(kOffscreen, "--seed 3 --script " + script.string() + data("b"), false);
  EXPECT_EQ(headless.status, windowed.status) << windowed.out;
  // Which sound output opened and which OpenGL context the window got are
  // the machine's business (headless always has the null output and no
  // context); everything else is the same, line for line.
  auto withoutMachineLines = [](const std::string& out) {
    // Drops whole lines by their log text and ends each kept one with a newline, so the two
    // results can be compared as single strings.
    std::string kept, line;
    std::istringstream in(out);
    while (std::getline(in, line))
      if (line.find(" I sound ") == std::string::npos && line.find(" I graphics: ") == std::string::npos)
        kept += line + "\n";
    return kept;
  };
  // The lines left out of the comparison are checked here by themselves: headless must report the
  // null output and no graphics, the windowed run must name its context.
  EXPECT_NE(headless.out.find(" I sound is off: null output"), std::string::npos) << headless.out;
  EXPECT_EQ(headless.out.find(" I graphics: "), std::string::npos) << headless.out;
  EXPECT_NE(windowed.out.find(" I graphics: OpenGL "), std::string::npos) << windowed.out;
  EXPECT_EQ(withoutMachineLines(headless.out), withoutMachineLines(windowed.out));
  EXPECT_NE(windowed.out.find(" P scene Menu"), std::string::npos) << windowed.out;
}

TEST_F(WindowedRunTest, ScreenshotWritesTheShownFrameAsPng) {
  needGl();
  // The missing folder "sub" makes the fourth line fail, which is the line number the error must
  // name. The first picture is written before that and must survive the failure.
  const fs::path script = write("shot.txt", "run 1\nscreenshot full.png\nrun 0.5\nscreenshot sub/none.png\n");
  const RunResult r = run(kOffscreen, "--script " + script.string() + data("d"));
  EXPECT_EQ(r.status, 2) << r.out;  // the second one has no folder to go to
  EXPECT_NE(r.out.find("ERROR line 4: screenshot sub/none.png: cannot write sub/none.png"), std::string::npos) << r.out;
  EXPECT_EQ(pngSize(dir / "full.png"), std::make_pair(1280, 720));

  // Another size than the default 1280x720, so the picture is shown to follow the --screen option.
  const RunResult small =
      run(kOffscreen,
          "--screen 640x360 --script " + write("small.txt", "frames 2\nscreenshot small.png\n").string() + data("e"));
  EXPECT_EQ(small.status, 0) << small.out;
  EXPECT_EQ(pngSize(dir / "small.png"), std::make_pair(640, 360));
}

TEST_F(WindowedRunTest, TheGlOptionChoosesTheContextAndTheLogNamesIt) {
  std::string why;
  if (!sdltest::glAvailable(true, why)) GTEST_SKIP() << "no OpenGL ES 3.0 context can be created here: " << why;
  needGl();
  const fs::path script = write("gl.txt", "frames 3\nscreenshot gl.png\n");
  struct Case {
    const char* option;
    // "OpenGL " also begins "OpenGL ES 3.", so finding this text doesn't tell the two kinds apart;
    // the es flag settles that on the whole line.
    const char* logs;  // the start of the version in the context's line
    bool es;
  };
  for (const Case& c :
       {Case{"", "0.000 I graphics: OpenGL ", false}, Case{"--gl core33", "0.000 I graphics: OpenGL ", false},
        Case{"--gl es3", "0.000 I graphics: OpenGL ES 3.", true}}) {
    // The cases share one file name, so a picture left by the case before would let a run that
    // wrote none pass.
    fs::remove(dir / "gl.png");
    const RunResult r = run(kOffscreen, std::string(c.option) + " --script " + script.string() + data("gl"));
    EXPECT_EQ(r.status, 0) << c.option << "\n" << r.out;
    const auto at = r.out.find(c.logs);
    ASSERT_NE(at, std::string::npos) << c.option << "\n" << r.out;
    // Cuts from the match to the end of that line, so the checks below can't be met by text
    // elsewhere in the output.
    const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
    EXPECT_EQ(line.find("OpenGL ES") != std::string::npos, c.es) << line;
    EXPECT_NE(line.find(", driver offscreen"), std::string::npos) << line;
    EXPECT_EQ(pngSize(dir / "gl.png"), std::make_pair(1280, 720)) << c.option;
  }
}

TEST_F(WindowedRunTest, ScreenshotBeforeTheFirstFrameIsAnError) {
  needGl();
  // The screenshot is the script's first line, with no run or frames command before it to draw
  // anything.
  const RunResult r = run(kOffscreen, "--script " + write("early.txt", "screenshot early.png\n").string() + data("f"));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("ERROR line 1: screenshot early.png: nothing has been rendered yet"), std::string::npos)
      << r.out;
  EXPECT_FALSE(fs::exists(dir / "early.png"));
}

TEST_F(WindowedRunTest, ScreenshotHeadlessSaysSoAndTheScriptGoesOn) {
  // Needs no GL context, so it runs on machines where the windowed tests can't. Unlike a failed
  // screenshot in a window, which ends with status 2, this one is only logged: the expect after it
  // still runs and the status is 0.
  const RunResult r =
      run("", "--headless --script " + write("h.txt", "run 1\nscreenshot h.png\nrun 1\nexpect scene Boot\n").string() +
                  data("g"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(" E screenshot h.png: no picture without a window (headless run)\n"), std::string::npos)
      << r.out;
  EXPECT_FALSE(fs::exists(dir / "h.png"));
}

TEST_F(WindowedRunTest, WithoutAWindowItSaysSoInOneLineAndExits2) {
  struct Case {
    std::string env;
    std::string mentions;
  };
  // env -u takes the variables out of the child's environment, so a desktop session or a driver
  // set for the tests can't supply a window. The cases are no driver named, a driver that gives no
  // OpenGL, and a name SDL doesn't know.
  for (const Case& c : {Case{"env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "no display"},
                        Case{"env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy", "OpenGL"},
                        Case{"env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=nosuchdriver", "nosuchdriver"}}) {
    const RunResult r = run(c.env, data("h"));
    EXPECT_EQ(r.status, 2) << c.env << "\n" << r.out;
    // Standard error is merged into out here, so this count covers both streams: the message must
    // be the only line printed.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << c.env << "\n" << r.out;
    EXPECT_NE(r.out.find("cannot open a window"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.mentions), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("use --headless"), std::string::npos) << r.out;
  }
}

}  // namespace

}  // namespace windowedruntest
