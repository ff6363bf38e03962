// The plug-in host's process-wide record, shared by the library loader, the instances and the
// request queue. Everything runs on the user-interface thread, so nothing here is locked.
#pragma once

#include <algorithm>
#include <vector>

#include "flash/host_callbacks.h"
#include "flash/npapi_types.h"

namespace lumiread {

struct HostState {
  // The loaded library.
  void* module = nullptr;
  NP_ShutdownFunc shutdown = nullptr;
  NPNetscapeFuncs browser{};
  NPPluginFuncs plugin{};
  PumpScheduler* scheduler = nullptr;
  // The callback pair given with the instance created last serves every instance.
  ContentLoader loader;
  CommandHandler* handler = nullptr;
  // The NPP records of the movies that run now; a request from any other NPP is ignored.
  std::vector<NPP> movies;

  bool Runs(NPP npp) const { return std::find(movies.begin(), movies.end(), npp) != movies.end(); }
};

HostState& GetHostState();

}  // namespace lumiread
