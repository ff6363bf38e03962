// Facts about this process: its program file and its arguments.
#pragma once

#include <string>
#include <vector>

namespace lumiread {

// Absolute path of the running program file (/proc/self/exe), empty if unknown.
std::string ExecutablePath();

// The process's arguments as the kernel keeps them (/proc/self/cmdline), program name first.
std::vector<std::string> ProcessArguments();

// Whether this process runs with administrator rights: an effective user id of 0.
bool IsAdministrator();

}  // namespace lumiread
