#pragma once

// Runs a command line through the shell and collects what it printed and its
// exit status, for the tests that drive the real binary.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace testsupport {

struct CommandResult {
  int status = -1;  // the exit status; -1 when it did not exit normally or could not start
  std::string out;  // what it printed (standard error too when the command line redirects it)
};

inline CommandResult runCommand(const std::string& commandLine) {
  CommandResult r;
  FILE* pipe = ::popen(commandLine.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
  const int raw = ::pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

}  // namespace testsupport
