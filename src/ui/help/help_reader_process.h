// Running the help reader program (help_reader_main.cpp) on one help file, for one request.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ui/help/help_error.h"
#include "ui/help/help_sandbox.h"

namespace lumiread {

// The help reader program: beside the running program (the build tree), else where the
// installation puts it relative to the program, else in the configured installation (a
// program file carrying a book may be copied anywhere). SetHelpReaderPath overrides it (tests,
// whose programs live in a folder of their own).
std::string HelpReaderPath();
void SetHelpReaderPath(std::string path);

struct HelpReaderLimits {
  std::chrono::milliseconds time = std::chrono::seconds(kHelpReaderSeconds);
  size_t output = kMaxHelpObject + 4096;
};

// Runs program with arguments, the help file open as fd given to it as its descriptor 3,
// /dev/null as its standard input and error, no other descriptor and an empty environment,
// and returns what it wrote on its standard output once it ended with status 0. kNoReader
// when it cannot be started; kDamaged when it ends by a signal or with another status,
// outlives the time limit or writes more than the output limit (it is killed then).
std::optional<std::string> RunHelpReader(const std::string& program,
                                         const std::vector<std::string>& arguments, int fd,
                                         HelpError* error = nullptr, const HelpReaderLimits& limits = {});

}  // namespace lumiread
