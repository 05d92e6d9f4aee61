// A game killed while in the background (as a phone's system does to an app
// it needs the memory of) loses nothing: a child process plays a level, goes
// to the background and is killed with SIGKILL; the store and the analytics
// file it leaves hold everything it had done.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/Game.h"
#include "app/ScenarioRunner.h"
#include "platform/AnalyticsLog.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "state/Keys.h"
#include "support/TestDir.h"

namespace backgroundkilltest {

namespace {

// The child: a level run, writes of the game's own and of a script, an
// analytics event, then the background; it tells the parent through `ready`
// and waits to be killed. Its exit status says which step failed.
[[noreturn]] void playThenWaitInTheBackground(const std::filesystem::path& dir, int ready) {
  GameOptions o;
  o.headless = true;
  o.dataDir = dir;
  o.logToStdout = false;
  o.scene = scenes::extra;
  o.level = 2;
  Game game(o);
  if (!game.start()) _exit(10);
  std::ostringstream out;
  ScenarioRunner runner(game, out);
  if (runner.runText("set coins 777\nrun 1\n") != 0) _exit(11);
  // Logged just before leaving: still queued for the writer thread.
  game.analytics().logEvent("level_start", "level", "2");
  if (runner.runText("background\nframes 1\n") != 0) _exit(12);
  const char byte = 'r';
  if (::write(ready, &byte, 1) != 1) _exit(13);
  for (;;) ::pause();
}

TEST(BackgroundKill, AKillInTheBackgroundLosesNothing) {
  testsupport::TestDir dir{"background-kill"};
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeFds[0]);
    playThenWaitInTheBackground(dir.path(), pipeFds[1]);
  }
  ::close(pipeFds[1]);
  char byte = 0;
  const ssize_t got = ::read(pipeFds[0], &byte, 1);
  ::close(pipeFds[0]);
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(got, 1) << "the child exited with status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);

  platform::Log log;
  log.setStdout(false);
  platform::SettingsStore store(dir.path() / "settings.db", log);
  EXPECT_EQ(store.getInt("coins"), 777);
  EXPECT_EQ(store.getInt(keys::LevelNumber), 2);
  // Written by the level itself, 0.2 s into the run.
  EXPECT_EQ(store.getInt(keys::gameplaystart), 1);

  std::ifstream file(dir.path() / "analytics.jsonl");
  const std::string events((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(events.find(R"("event":"level_start","parameter":"level","value":"2")"), std::string::npos) << events;

  // The data directory is free to play on again.
  GameOptions o;
  o.headless = true;
  o.dataDir = dir.path();
  o.logToStdout = false;
  Game again(o);
  EXPECT_TRUE(again.start());
}

}  // namespace

}  // namespace backgroundkilltest
