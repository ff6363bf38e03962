// Loading and unloading the plug-in library, once per process.
#pragma once

#include <string>

#include "flash/host_callbacks.h"

namespace lumiread {

// The library name used when no path is given.
inline constexpr char kDefaultPluginLibrary[] = "fp22.dll";

// Loads the library (an empty path means kDefaultPluginLibrary), hands it the browser function table
// and takes its plug-in function table. Only an absolute path to a regular file of this user that
// group and others cannot write is loaded, never through a symbolic link: the library runs in the
// player's process. A library that cannot be loaded or lacks NP_GetEntryPoints or
// NP_Initialize is a failure: the path is shown with the caption "Not found" and the result is
// false. A second load while one is loaded also fails (false, no message). The scheduler is asked
// to pump whenever a movie's requests wait (see PumpPluginHost).
bool LoadPluginLibrary(const std::string& path, UserMessages& messages, PumpScheduler& scheduler);

// Calls NP_Shutdown and unloads the library; false when no library is loaded or it has no
// NP_Shutdown (then it stays loaded). Instances must be destroyed first.
bool ShutdownPluginLibrary();

// Forgets every instance, request, identifier and the library; for tests only.
void ResetPluginHostForTest();

}  // namespace lumiread
