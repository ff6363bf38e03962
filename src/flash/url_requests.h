// The URL requests a movie makes through NPN_GetURLNotify and NPN_PostURLNotify: files, commands
// ("fscmd%3A"), "javascript:" and "_blank" targets. Requests are queued and answered from
// PumpPluginHost, never inside the plug-in's own call, so that a command which makes the owner stop
// or replace the movie never destroys the plug-in instance while it is still on the stack.
#pragma once

#include <cstddef>
#include <string_view>

#include "flash/npapi_types.h"

namespace lumiread {

// The fixed http folder every stream URL is given under; the host never contacts it.
inline constexpr std::string_view kMovieBaseUrl = "http://brightway.example/swf/";
// The content type of a movie's own stream, and of the movies it asks for.
inline constexpr char kSwfType[] = "application/x-shockwave-flash";

// Work done by one pump at most, so that a movie asking for thousands of files or for a huge one
// never holds up the owner's event loop: requests taken from the queue (each may read one file)
// and bytes written to the plug-in.
inline constexpr size_t kRequestsPerPump = 16;
inline constexpr size_t kBytesPerPump = size_t{1} << 20;

// Queues a request of a running movie and asks the scheduler for a pump; requests of an NPP that
// runs no movie, or without a URL, are ignored. Always NPERR_NO_ERROR.
NPError HandleUrlRequest(NPP npp, const char* url, const char* target, void* notify_data);

// Answers queued requests in order within the per-pump bounds. Returns true, and has asked the
// scheduler for another pump, when work remains.
bool PumpPluginHost();

// The movie of npp is ending: when tellPlugin, its open file stream is destroyed (NPRES_USER_BREAK)
// and each of its waiting requests is reported to it with NPRES_USER_BREAK; without, the plug-in
// hears nothing (it never made the instance). Its commands are still handed on by the next pump, so
// a movie's last words (a stored answer) are never lost.
void CancelUrlRequests(NPP npp, bool tell_plugin);

// Drops every request without calling the plug-in (the library is going away).
void ClearUrlRequests();

}  // namespace lumiread
