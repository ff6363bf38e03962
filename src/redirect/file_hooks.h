// Installs the redirection into the target modules: their imports of open, openat,
// read, lseek, fstat (and the older __fxstat entry points) and close are replaced by
// the calls of redirected_io.h.
#pragma once

#include <string>
#include <vector>

namespace lumiread {

// The plug-in library as start-up copies it into the run folder.
const std::vector<std::string>& DefaultHookTargets();

// Replaces the file imports of every loaded module whose file name is one of
// target_modules (ignoring case). Modules loaded afterwards are patched by
// ApplyAllHooks (hookit.h). Does nothing when already installed.
void InstallFileHooks(const std::vector<std::string>& target_modules = DefaultHookTargets());

// When installed: WithdrawAll, waits for the remover to delete withdrawn folders (the run
// folder is deleted next), then every replaced import slot gets its old value back.
void RemoveFileHooks();

}  // namespace lumiread
