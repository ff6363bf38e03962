/*
 * Drives a movie's life in a plug-in instance through the library's plug-in function table held in
 * the process-wide HostState. StartMovie stops any running movie, makes a fresh NPP and adds it to
 * HostState::movies, calls NPP_New with fixed embed attributes, sends the window with
 * NPP_SetWindow, then delivers the whole movie as one stream. StopPluginInstance takes the NPP out
 * of that list and cancels its URL requests before NPP_Destroy, then frees the NPP and saved-data
 * records. A PluginInstance keeps its window and size across movies, and only Create, Resize and
 * Destroy work without a loaded library.
 */
#include "flash/plugin_host.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "flash/host_state.h"
#include "flash/npapi_types.h"
#include "flash/url_requests.h"

namespace lumiread {

// window, width and height last as long as the instance. npp and saved exist only from a
// successful StartMovie until the next StopPluginInstance.
struct PluginInstance {
  WindowHandle window = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  // Kept in the instance rather than on the stack, so the pointer handed to NPP_SetWindow stays
  // valid while the instance lives.
  NPWindow np_window{};
  NPP npp = nullptr;             // null while no movie runs
  NPSavedData* saved = nullptr;  // handed to NPP_Destroy
};

namespace {

// Fixed stream facts of a started movie: its own length and date are never told.
constexpr uint32_t kMovieStreamEnd = 99782;
constexpr uint32_t kMovieLastModified = 1201822722;  // 2008-01-31 23:38:42 UTC
constexpr size_t kHeadersSize = 200;

// Negative sizes become 0: -5 gives 0 and 640 gives 640.
uint32_t Pixels(int32_t value) { return static_cast<uint32_t>(std::max(value, 0)); }

// Rebuilds the NPWindow on each call, so x, y, clipRect and ws_info are zero every time. It is
// sent only if the library exports NPP_SetWindow.
void SetWindow(PluginInstance& instance) {
  instance.np_window = NPWindow{};
  instance.np_window.window = instance.window;
  instance.np_window.width = instance.width;
  instance.np_window.height = instance.height;
  instance.np_window.type = kNPWindowTypeWindow;
  NPPluginFuncs& plugin = GetHostState().plugin;
  if (plugin.setwindow != nullptr) plugin.setwindow(instance.npp, &instance.np_window);
}

// Releases the movie's records; the saved-data record is freed, not any buffer it points to.
void ReleaseMovie(PluginInstance& instance, NPSavedData* original) {
  // NPP_Destroy may replace instance.saved through the pointer it receives. If it did, both the
  // host's record and the new one are freed; if not, they are the same pointer and it is freed
  // once.
  if (instance.saved != original) std::free(original);
  std::free(instance.saved);
  delete instance.npp;
  // Clearing npp marks the instance as movie-less, which is what StopPluginInstance and
  // ResizePluginInstance test.
  instance.saved = nullptr;
  instance.npp = nullptr;
}

// Erases every entry equal to this NPP from the host's list of running movies.
void Forget(NPP npp) { std::erase(GetHostState().movies, npp); }

}  // namespace

// Only records the window and clamped size; no plug-in function is called until a movie starts.
PluginInstance* CreatePluginInstance(WindowHandle window, int32_t width, int32_t height, ContentLoader loader,
                                     CommandHandler* handler) {
  HostState& state = GetHostState();
  state.loader = std::move(loader);
  state.handler = handler;
  auto* instance = new PluginInstance;
  instance->window = window;
  instance->width = Pixels(width);
  instance->height = Pixels(height);
  return instance;
}

bool ResizePluginInstance(PluginInstance* instance, int32_t width, int32_t height) {
  if (instance == nullptr) return false;
  instance->width = Pixels(width);
  instance->height = Pixels(height);
  // Without a running movie the size is only stored, and StartMovie's first NPP_SetWindow sends
  // it.
  if (instance->npp != nullptr) SetWindow(*instance);
  return true;
}

bool LoadMovie(PluginInstance* instance, std::string_view url, std::string_view flashvars) {
  const ContentLoader& loader = GetHostState().loader;
  if (instance == nullptr || !loader) return false;
  // movie lives until StartMovie returns, which covers the single NPP_Write of its bytes.
  FileBuffer movie = loader(url);
  if (!movie) return false;
  return StartMovie(instance, url, movie.view(), flashvars);
}

bool StartMovie(PluginInstance* instance, std::string_view url, std::string_view movie,
                std::string_view flashvars) {
  NPPluginFuncs& plugin = GetHostState().plugin;
  // These checks come before StopPluginInstance, so a failing check leaves a running movie
  // running. The INT32_MAX bound keeps the later cast to NPP_Write's int32_t length in range.
  if (instance == nullptr || plugin.newp == nullptr || movie.size() > INT32_MAX) return false;
  StopPluginInstance(instance);
  instance->npp = new NPP_t{nullptr, instance};
  // A zeroed record: length 0 and a null buffer.
  instance->saved = static_cast<NPSavedData*>(std::calloc(1, sizeof(NPSavedData)));
  GetHostState().movies.push_back(instance->npp);

  std::array<std::string, 11> names = {"flashvars",
                                       "menu",
                                       "allowscriptaccess",
                                       "name",
                                       "quality",
                                       "wmode",
                                       "allowFullScreen",
                                       "width",
                                       "height",
                                       "scale",
                                       "bgcolor"};
  // The page's markup sizes are fixed; the window's real size comes with NPP_SetWindow.
  std::array<std::string, 11> values = {std::string(flashvars),
                                        "false",
                                        "sameDomain",
                                        "test",
                                        "best",
                                        "direct",
                                        "true",
                                        "1280",
                                        "720",
                                        "",
                                        "#000000"};
  // Both arrays point into names and values, which outlive the NPP_New call; 11 pairs match the
  // count passed to it.
  std::array<char*, 11> argn;
  std::array<char*, 11> argv;
  for (size_t i = 0; i < names.size(); ++i) {
    argn[i] = names[i].data();
    argv[i] = values[i].data();
  }
  // Copied into a mutable string because NPMIMEType is a non-const char*.
  std::string type = kSwfType;
  NPError created = plugin.newp(type.data(), instance->npp, kNPEmbed, 11, argn.data(), argv.data(), nullptr);
  if (created != kNPErrNoError) {
    // The plug-in made no instance, so nothing more may be asked of it for this NPP.
    Forget(instance->npp);
    CancelUrlRequests(instance->npp, false);
    ReleaseMovie(*instance, instance->saved);
    return false;
  }
  SetWindow(*instance);

  // The requested url is appended to kMovieBaseUrl as it stands, with no separator added.
  std::string stream_url = std::string(kMovieBaseUrl) + std::string(url);
  // 200 zero bytes, so the headers read as an empty C string.
  std::array<char, kHeadersSize> headers{};
  NPStream stream{};
  stream.url = stream_url.c_str();
  stream.end = kMovieStreamEnd;
  stream.lastmodified = kMovieLastModified;
  stream.headers = headers.data();
  // Any stream type the plug-in writes back is not read: the bytes always arrive in one write.
  uint16_t stream_type = 1;
  if (plugin.newstream != nullptr) plugin.newstream(instance->npp, type.data(), &stream, false, &stream_type);
  // The NPP_WriteReady answer is not consulted; the whole movie goes in one write at offset 0.
  if (plugin.writeready != nullptr) plugin.writeready(instance->npp, &stream);
  if (plugin.write != nullptr) {
    plugin.write(instance->npp, &stream, 0, static_cast<int32_t>(movie.size()),
                 const_cast<char*>(movie.data()));
  }
  // stream, stream_url and headers are locals, so they end with this call right after the stream
  // is closed.
  if (plugin.destroystream != nullptr) plugin.destroystream(instance->npp, &stream, kNPResDone);
  return true;
}

// The NPP leaves the movies list and its URL requests are cancelled before NPP_Destroy is called.
void StopPluginInstance(PluginInstance* instance) {
  if (instance == nullptr || instance->npp == nullptr) return;
  NPP npp = instance->npp;
  Forget(npp);
  CancelUrlRequests(npp, true);
  // Taken before NPP_Destroy, which may overwrite instance->saved, so ReleaseMovie can free both
  // records.
  NPSavedData* original = instance->saved;
  NPPluginFuncs& plugin = GetHostState().plugin;
  if (plugin.destroy != nullptr) plugin.destroy(npp, &instance->saved);
  ReleaseMovie(*instance, original);
}

void DestroyPluginInstance(PluginInstance* instance) {
  // A null instance passes through: Stop returns at once and deleting null does nothing.
  StopPluginInstance(instance);
  delete instance;
}

}  // namespace lumiread
