// The help reader program's confinement. It reads one help file, given to it open as its
// descriptor 3, with chmlib, which is not safe against hostile files: what it can do is
// limited in two steps around chmlib's opening of the file.
#pragma once

#include <cstdint>

namespace lumiread {

// The processor time (and, in the player, the wall-clock time) and the address space a help
// reader gets: far beyond reading a page of the largest help file, far below harm.
inline constexpr int kHelpReaderSeconds = 10;
inline constexpr uint64_t kHelpReaderMemory = 512u << 20;

// Before the file is opened: every descriptor above 3 closed; no core dump, no file written,
// no new process; at most kHelpReaderSeconds of processor time and kHelpReaderMemory of
// address space (not in a build with the address sanitizer, which reserves far more). False
// when a limit cannot be set.
bool LimitHelpReader();

// After chmlib has opened the file: a system-call filter leaves reading, writing standard
// output, memory management and exiting; any other call ends the process (SIGSYS). No new
// privileges can be gained. False when the filter cannot be installed.
bool ConfineHelpReader();

}  // namespace lumiread
