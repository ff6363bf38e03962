#include "flash/plugin_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "flash/browser_functions.h"
#include "flash/host_state.h"
#include "flash/identifier_table.h"
#include "flash/url_requests.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

std::unique_ptr<HostState>& StateSlot() {
  static std::unique_ptr<HostState> state;
  return state;
}

template <typename Function>
Function LookUp(void* module, const char* name) {
  return reinterpret_cast<Function>(dlsym(module, name));
}

// Maps the library only when it is a regular file of this user that nobody else may write,
// reached by an absolute path whose last component is not a link; the mapping goes through
// the descriptor that was checked, so the name cannot be swapped in between.
void* OpenOwnLibrary(const std::string& file) {
  if (file.empty() || file.front() != '/') return nullptr;
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat status {};
  void* module = nullptr;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
      (status.st_mode & (S_IWGRP | S_IWOTH)) == 0) {
    module = dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  ::close(fd);
  return module;
}

}  // namespace

HostState& GetHostState() {
  auto& state = StateSlot();
  if (!state) state = std::make_unique<HostState>();
  return *state;
}

bool LoadPluginLibrary(const std::string& path, UserMessages& messages, PumpScheduler& scheduler) {
  HostState& state = GetHostState();
  if (state.module != nullptr) return false;
  std::string file = path.empty() ? kDefaultPluginLibrary : path;
  void* module = OpenOwnLibrary(file);
  auto get_entry_points = module ? LookUp<NP_GetEntryPointsFunc>(module, "NP_GetEntryPoints") : nullptr;
  auto initialize = module ? LookUp<NP_InitializeFunc>(module, "NP_Initialize") : nullptr;
  if (get_entry_points == nullptr || initialize == nullptr) {
    if (module != nullptr) dlclose(module);
    messages.ShowError(Utf8ToUtf16(file), u"Not found");
    return false;
  }
  state.module = module;
  state.shutdown = LookUp<NP_ShutdownFunc>(module, "NP_Shutdown");
  state.scheduler = &scheduler;
  FillBrowserFunctions(state.browser);
  state.plugin = NPPluginFuncs{};
  state.plugin.size = sizeof(NPPluginFuncs);
  // Their answers are not examined: a library that loaded is taken as working.
  get_entry_points(&state.plugin);
  initialize(&state.browser, &state.plugin);
  return true;
}

bool ShutdownPluginLibrary() {
  HostState& state = GetHostState();
  if (state.module == nullptr || state.shutdown == nullptr) return false;
  ClearUrlRequests();
  state.shutdown();
  dlclose(state.module);
  state.module = nullptr;
  state.shutdown = nullptr;
  state.plugin = NPPluginFuncs{};
  state.scheduler = nullptr;
  return true;
}

void ResetPluginHostForTest() {
  ClearUrlRequests();
  auto& state = StateSlot();
  if (state && state->module != nullptr) dlclose(state->module);
  state.reset();
  ResetIdentifierTableForTest();
}

}  // namespace lumiread
