// The URL openers: the headless one's platform line, the engine's fallback
// when none is provided, and the desktop one starting its opener program with
// the address as one argument and no shell, reaping it, and saying so when
// the program cannot start.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/UrlOpeners.h"
#include "support/EngineFixture.h"
#include "support/TestDir.h"

namespace urlopenerstest {

namespace {

namespace fs = std::filesystem;
using platform::LogLevel;
using Strings = std::vector<std::string>;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string text;
  if (in) std::getline(in, text, '\0');
  return text;
}

// Waits up to five seconds for `done`.
template <class Done>
bool waitFor(Done done) {
  for (int n = 0; n < 500; ++n) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// Children of this process that have ended but were not reaped.
int zombieChildren() {
  int zombies = 0;
  const std::string self = std::to_string(::getpid());
  // Processes come and go while /proc is read: errors skip an entry, never throw.
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& entry = it->path();
    const std::string name = entry.filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = readFile(entry / "stat");
    // "pid (name) state ppid ...": the name may hold spaces, so read after its last ')'.
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 4 >= stat.size()) continue;
    const char state = stat[close + 2];
    const std::string rest = stat.substr(close + 4);
    const std::string ppid = rest.substr(0, rest.find(' '));
    if (ppid == self && state == 'Z') ++zombies;
  }
  return zombies;
}

TEST(UrlOpenersTest, HeadlessOpenerOnlyWritesThePlatformLine) {
  platform::Log log;
  platform::LoggingUrlOpener opener(log);
  opener.open("https://store.example.invalid/details?id=a b");
  EXPECT_EQ(log.texts(LogLevel::Platform), Strings{"url https://store.example.invalid/details?id=a b"});
  EXPECT_TRUE(log.texts(LogLevel::Error).empty());
}

TEST(UrlOpenersTest, EngineWithoutAnOpenerWritesTheSameLine) {
  testsupport::EngineRig rig;
  platform::openUrl(rig.engine, "https://example.invalid/x");
  EXPECT_EQ(rig.log.texts(LogLevel::Platform), Strings{"url https://example.invalid/x"});

  platform::LoggingUrlOpener opener(rig.log);
  struct Recorder : platform::UrlOpener {
    void open(const std::string& address) override { opened.push_back(address); }
    Strings opened;
  } recorder;
  rig.engine.provide<platform::UrlOpener>(&recorder);
  rig.log.clearCapture();
  platform::openUrl(rig.engine, "https://example.invalid/y");
  EXPECT_EQ(recorder.opened, Strings{"https://example.invalid/y"});
  EXPECT_TRUE(rig.log.texts(LogLevel::Platform).empty());
}

TEST(UrlOpenersTest, DesktopOpenerPassesTheAddressAsOneArgumentWithoutAShell) {
  testsupport::TestDir dir("url-opener");
  const fs::path out = dir.path() / "args";
  const fs::path pwned = dir.path() / "pwned";
  // Writes how many arguments it got, then the first one, then renames the
  // file into place so the test never reads it half written.
  const fs::path script = dir.write("opener.sh",
                                    "#!/bin/sh\n"
                                    "printf '%s\\n%s' \"$#\" \"$1\" > '" +
                                        out.string() +
                                        ".tmp'\n"
                                        "mv '" +
                                        out.string() + ".tmp' '" + out.string() + "'\n");
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);

  const std::string address = "https://store.example.invalid/a b;touch " + pwned.string() + ";$(touch " +
                              pwned.string() + ")`touch " + pwned.string() + "`&x='1'\"2\"|cat";
  platform::Log log;
  platform::DesktopUrlOpener opener(log, script.string());
  opener.open(address);
  EXPECT_EQ(log.texts(LogLevel::Platform), Strings{"url " + address});

  ASSERT_TRUE(waitFor([&] { return fs::exists(out); })) << "the opener program did not run";
  EXPECT_EQ(readFile(out), "1\n" + address);
  EXPECT_FALSE(fs::exists(pwned));
  EXPECT_TRUE(log.texts(LogLevel::Error).empty());
  // The ended program is reaped: no zombie stays behind.
  EXPECT_TRUE(waitFor([] { return zombieChildren() == 0; }));
}

TEST(UrlOpenersTest, DesktopOpenerDefaultsToTheDesktopsOpener) {
  platform::Log log;
  platform::DesktopUrlOpener opener(log);
  EXPECT_EQ(opener.program(), "xdg-open");
}

TEST(UrlOpenersTest, DesktopOpenerThatCannotStartItsProgramWritesOneError) {
  testsupport::TestDir dir("url-opener-missing");
  platform::Log log;
  platform::DesktopUrlOpener opener(log);
  opener.setProgram((dir.path() / "no-such-opener").string());
  opener.open("https://example.invalid/z");
  EXPECT_EQ(log.texts(LogLevel::Platform), Strings{"url https://example.invalid/z"});
  const Strings errors = log.texts(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("no-such-opener"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("https://example.invalid/z"), std::string::npos) << errors[0];
}

TEST(UrlOpenersTest, DesktopOpenerHandsOnOnlyAddressesWithAScheme) {
  testsupport::TestDir dir("url-opener-scheme");
  const fs::path ran = dir.path() / "ran";
  const fs::path script = dir.write("opener.sh", "#!/bin/sh\necho \"$1\" >> '" + ran.string() + "'\n");
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  platform::Log log;
  platform::DesktopUrlOpener opener(log, script.string());
  for (const std::string refused :
       {"--help", "-x https://example.invalid", "/etc/passwd", "", ":nothing", "1x:y", "ht tp://example.invalid"}) {
    log.clearCapture();
    opener.open(refused);
    EXPECT_EQ(log.texts(LogLevel::Error), Strings{"not opening \"" + refused + "\": it is not a URL"}) << refused;
  }
  opener.open("market://details?id=com.example.game");
  ASSERT_TRUE(waitFor([&] { return fs::exists(ran); }));
  EXPECT_TRUE(waitFor([&] { return readFile(ran) == "market://details?id=com.example.game\n"; })) << readFile(ran);
}

}  // namespace

}  // namespace urlopenerstest
