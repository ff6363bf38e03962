// Runs a command line through the shell and collects what it prints on standard
// output, for the tests that exercise the built tools as programs.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace lumiread::testing {

struct CommandResult {
  int status = -1;  // the exit status; -1 when the command did not exit normally
  std::string out;
};

inline CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  const int raw = ::pclose(pipe);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

}  // namespace lumiread::testing
