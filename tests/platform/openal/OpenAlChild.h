#pragma once

// OpenAL Soft reads its driver and configuration once per process, at the
// first call. So every test of the sound output runs its body in a fresh
// process of this test program: the parent starts the same test again with
// the variables it needs (and a scratch directory of its own, so tests can
// run in parallel), then passes on the child's verdict.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/TestDir.h"

extern char** environ;

namespace openaltest {

// Set in a child run; names its scratch directory.
inline constexpr const char* kChildVar = "OFFROAD_OPENAL_CHILD";

inline bool inChild() {
  return std::getenv(kChildVar) != nullptr;
}

inline std::filesystem::path childDir() {
  const char* d = std::getenv(kChildVar);
  return d ? std::filesystem::path(d) : std::filesystem::path();
}

// A variable for the child: a value, or std::nullopt to remove it.
using EnvChange = std::pair<std::string, std::optional<std::string>>;

struct ChildRun {
  bool started = false;
  int status = 0;  // as waitpid gives it
  std::string output;
  bool passed() const { return started && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
  bool skipped() const { return output.find("[  SKIPPED ]") != std::string::npos; }
};

// Runs the current test again in a child with `changes` applied to this
// process's environment, its output into `dir`/child.txt.
inline ChildRun rerunInChild(const std::filesystem::path& dir, const std::vector<EnvChange>& changes) {
  ChildRun run;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();

  // The child gets our environment minus what it must not inherit (a report
  // file, sharding), with the changes on top.
  std::vector<std::string> dropped = {kChildVar, "GTEST_OUTPUT", "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS"};
  for (const auto& [name, value] : changes) dropped.push_back(name);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (std::find(dropped.begin(), dropped.end(), name) == dropped.end()) env.push_back(entry);
  }
  for (const auto& [name, value] : changes)
    if (value) env.push_back(name + "=" + *value);
  env.push_back(std::string(kChildVar) + "=" + dir.string());

  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // Cross-compiled, the child is the emulator running this program (its
  // own path: /proc/self/exe would name the emulator to the emulator).
  std::string emulator = OFFROAD_EMULATOR;
  std::string exe = emulator.empty() ? "/proc/self/exe" : std::filesystem::read_symlink("/proc/self/exe").string();
  std::string arg = filter;
  std::vector<char*> argv;
  if (!emulator.empty()) argv.push_back(emulator.data());
  argv.insert(argv.end(), {exe.data(), arg.data(), nullptr});

  const std::string outFile = (dir / "child.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  const int rc = emulator.empty() ? posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data())
                                  : posix_spawnp(&pid, emulator.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    run.output = std::string("cannot start the child: ") + std::strerror(rc);
    return run;
  }
  run.started = ::waitpid(pid, &run.status, 0) == pid;
  std::ifstream in(outFile);
  std::ostringstream text;
  text << in.rdbuf();
  run.output = text.str();
  return run;
}

// The test's body runs in a child; call at the top of the body:
//   if (runsInChild(scratch, {...})) return;
// In the parent this runs the child, fails with its output when it failed
// (skips when it skipped), passes on its "measured:" lines, and returns true.
// In the child it returns false and the body goes on.
inline bool runsInChild(const testsupport::TestDir& scratch, const std::vector<EnvChange>& changes) {
  if (inChild()) return false;
  const ChildRun run = rerunInChild(scratch.path(), changes);
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("measured:", 0) == 0) std::cout << line << "\n";
  if (run.passed() && run.skipped()) {
    // gtest prints the reason on the lines after "...: Skipped".
    std::string why;
    std::istringstream again(run.output);
    bool reason = false;
    for (std::string line; std::getline(again, line);) {
      if (line.rfind("[  SKIPPED ]", 0) == 0) break;
      if (reason) why += line + " ";
      if (line.size() >= 7 && line.compare(line.size() - 7, 7, "Skipped") == 0) reason = true;
    }
    [&] { GTEST_SKIP() << "the child skipped: " << why; }();
    return true;
  }
  EXPECT_TRUE(run.passed()) << "child status " << run.status << ", its output:\n" << run.output;
  return true;
}

}  // namespace openaltest
