// Plug-in instances: one per movie window, each playing at most one movie at a time.
#pragma once

#include <cstdint>
#include <string_view>

#include "flash/host_callbacks.h"

namespace lumiread {

// The owner's native child window, handed to the plug-in as it is.
using WindowHandle = void*;

struct PluginInstance;

// An instance without a movie in the given window. The loader and handler (which may be null:
// commands are then dropped) replace the process-wide pair, so the pair given last serves every
// instance. Freed by DestroyPluginInstance.
PluginInstance* CreatePluginInstance(WindowHandle window, int32_t width, int32_t height, ContentLoader loader,
                                     CommandHandler* handler);

// Stores the size (negative counts as 0) and hands it to a running movie at once. False for a
// null instance.
bool ResizePluginInstance(PluginInstance* instance, int32_t width, int32_t height);

// Starts the movie the loader supplies for url; flashvars may be empty. False, with a running
// movie left running, when the loader has nothing or no movie can be started.
bool LoadMovie(PluginInstance* instance, std::string_view url, std::string_view flashvars);

// Starts a movie from its bytes, ending the instance's running movie first. False when the library
// has no NPP_New, the plug-in refuses the instance (then no movie runs), or the movie exceeds 2 GiB.
bool StartMovie(PluginInstance* instance, std::string_view url, std::string_view movie,
                std::string_view flashvars);

// Ends the running movie, if any, and keeps the instance.
void StopPluginInstance(PluginInstance* instance);

// Ends the running movie and frees the instance.
void DestroyPluginInstance(PluginInstance* instance);

}  // namespace lumiread
