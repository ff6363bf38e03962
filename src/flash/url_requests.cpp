/*
 * Keeps one process-wide queue of URL requests from running movies and answers them only from
 * PumpPluginHost. HandleUrlRequest appends a request and asks the scheduler for a pump, at most
 * once until that pump runs. Each pump answers waiting requests in order through Answer, which
 * notifies blank targets, streams a fixed answer for javascript: URLs, hands fscmd commands to the
 * handler, or loads a file that becomes the current delivery. While a delivery is current its
 * bytes are written before any other request is taken, so files reach the plug-in one at a time.
 * CancelUrlRequests detaches a movie's requests by nulling their NPP but keeps its commands.
 */
#include "flash/url_requests.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "flash/host_state.h"
#include "flash/percent_decode.h"
#include "flash/script_bridge.h"
#include "platform/file_buffer.h"

namespace lumiread {
namespace {

constexpr std::string_view kJavascriptPrefix = "javascript:";
constexpr std::string_view kCommandPrefix = "fscmd%3A";
constexpr char kTextType[] = "text/plain";
constexpr char kHtmlType[] = "text/html";

struct UrlRequest {
  NPP npp;  // null when the movie ended before the request was answered
  std::string url;
  bool blank_target;
  void* notify_data;

  bool IsCommand() const { return std::string_view(url).starts_with(kCommandPrefix); }
};

// A file being written to the plug-in, possibly over several pumps.
struct FileDelivery {
  NPP npp;
  std::string stream_url;
  FileBuffer content;
  NPStream stream{};
  // The number of content bytes already written, which is also the offset passed to NPP_Write.
  size_t offset = 0;
};

struct RequestQueue {
  std::deque<UrlRequest> waiting;
  std::unique_ptr<FileDelivery> current;
  // Set once the scheduler has been asked and cleared when the pump starts, so that requests
  // arriving in between ask only once.
  bool pump_requested = false;
};

// A function-local static, created on first use and shared by every instance.
RequestQueue& Queue() {
  static RequestQueue queue;
  return queue;
}

NPPluginFuncs& Plugin() { return GetHostState().plugin; }

void RequestPump() {
  RequestQueue& queue = Queue();
  PumpScheduler* scheduler = GetHostState().scheduler;
  // Without a scheduler the flag stays false, so a later call made once a scheduler exists still
  // asks.
  if (queue.pump_requested || scheduler == nullptr) return;
  queue.pump_requested = true;
  scheduler->RequestPump();
}

void Notify(const UrlRequest& request, NPReason reason) {
  if (Plugin().urlnotify != nullptr)
    Plugin().urlnotify(request.npp, request.url.c_str(), reason, request.notify_data);
}

NPError OpenStream(NPP npp, const char* type, NPStream* stream) {
  if (Plugin().newstream == nullptr) return kNPErrGenericError;
  std::string mime = type;   // the interface passes it as writable text
  uint16_t stream_type = 1;  // NP_NORMAL; what the plug-in asks for is not looked at
  return Plugin().newstream(npp, mime.data(), stream, false, &stream_type);
}

void EndPluginStream(NPP npp, NPStream* stream, NPReason reason) {
  if (Plugin().destroystream != nullptr) Plugin().destroystream(npp, stream, reason);
}

// The request is answered with a fixed text that names the instance; the script is never run.
void AnswerJavascript(const UrlRequest& request) {
  std::string answer = JavascriptAnswer(request.npp);
  NPStream stream{};
  stream.url = request.url.c_str();
  stream.end = static_cast<uint32_t>(answer.size());
  stream.notifyData = request.notify_data;
  size_t offset = 0;
  if (OpenStream(request.npp, kHtmlType, &stream) == kNPErrNoError) {
    // Stops when NPP_WriteReady gives 0 or less or NPP_Write accepts nothing. Example: a 10-byte
    // answer with ready 4 goes out as 4, 4 and 2.
    while (offset < answer.size() && Plugin().writeready != nullptr && Plugin().write != nullptr) {
      int32_t ready = Plugin().writeready(request.npp, &stream);
      if (ready <= 0) break;
      int32_t chunk =
          static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(ready), answer.size() - offset));
      int32_t accepted =
          Plugin().write(request.npp, &stream, static_cast<int32_t>(offset), chunk, answer.data() + offset);
      if (accepted <= 0) break;
      // A plug-in that claims more than it was given advances only by the chunk.
      offset += static_cast<size_t>(std::min(accepted, chunk));
    }
  }
  // The answer is complete only when every byte was taken; a shorter delivery is reported as a
  // network error.
  Notify(request, offset == answer.size() ? kNPResDone : kNPResNetworkErr);
  EndPluginStream(request.npp, &stream, kNPResDone);
}

void PassCommand(const UrlRequest& request) {
  std::string command = PercentDecode(std::string_view(request.url).substr(kCommandPrefix.size()));
  // With no handler the command is dropped, but the request is still notified.
  if (CommandHandler* handler = GetHostState().handler) handler->HandleCommand(command);
  // The handler may have ended this movie (a navigation loads the next page).
  if (request.npp != nullptr && GetHostState().Runs(request.npp)) Notify(request, kNPResDone);
}

void StartFile(const UrlRequest& request) {
  std::string name = PercentDecode(request.url);
  // Cuts off the query. find gives npos when there is no '?', and min then keeps the whole name,
  // so "a.txt?x=1" becomes "a.txt".
  name.resize(std::min(name.size(), name.find('?')));
  const ContentLoader& loader = GetHostState().loader;
  // A missing loader gives an empty buffer and is treated like an unreadable file: network error,
  // and no stream is opened.
  FileBuffer content = loader ? loader(name) : FileBuffer();
  if (!content) {
    Notify(request, kNPResNetworkErr);
    return;
  }
  auto delivery = std::make_unique<FileDelivery>();
  delivery->npp = request.npp;
  delivery->stream_url = std::string(kMovieBaseUrl) + request.url;
  delivery->content = std::move(content);
  delivery->stream.url = delivery->stream_url.c_str();
  delivery->stream.notifyData = request.notify_data;
  // Any URL that contains ".swf" anywhere gets the movie type; every other URL is sent as
  // text/plain.
  bool swf = request.url.find(".swf") != std::string::npos;
  // The result of OpenStream is not checked; the delivery becomes current either way and WriteFile
  // drives it.
  OpenStream(request.npp, swf ? kSwfType : kTextType, &delivery->stream);
  Queue().current = std::move(delivery);
}

void Answer(const UrlRequest& request) {
  // Only commands survive cancellation. PassCommand sees the null npp and hands the command on
  // without a notification.
  if (request.npp == nullptr) {
    if (request.IsCommand()) PassCommand(request);
    return;
  }
  // A "_blank" target is reported done without loading anything.
  if (request.blank_target) {
    Notify(request, kNPResDone);
  } else if (std::string_view(request.url).starts_with(kJavascriptPrefix)) {
    AnswerJavascript(request);
  } else if (request.IsCommand()) {
    PassCommand(request);
  } else {
    StartFile(request);
  }
}

// Writes the current file within the byte budget, in pieces no larger than NPP_WriteReady allows
// when it names a positive size; returns what is left of the budget.
size_t WriteFile(size_t budget) {
  RequestQueue& queue = Queue();
  // Needs a current delivery; PumpPluginHost calls this only when one exists.
  FileDelivery& file = *queue.current;
  const size_t size = file.content.size();
  NPReason reason = kNPResDone;
  do {
    // Without NPP_WriteReady, ready is 0 and only the remaining bytes, the budget and INT32_MAX
    // bound the chunk.
    int32_t ready = Plugin().writeready ? Plugin().writeready(file.npp, &file.stream) : 0;
    // Example: for a 3 MiB file with a budget of 1 MiB and ready 65536, sixteen 64 KiB writes
    // spend the budget and the delivery stays current.
    size_t chunk = std::min({size - file.offset, budget, size_t{INT32_MAX}});
    if (ready > 0) chunk = std::min(chunk, static_cast<size_t>(ready));
    int32_t accepted = Plugin().write
                           ? Plugin().write(file.npp, &file.stream, static_cast<int32_t>(file.offset),
                                            static_cast<int32_t>(chunk), file.content.data() + file.offset)
                           : static_cast<int32_t>(chunk);
    // Only a negative result ends the delivery. Otherwise the offset moves by the whole chunk,
    // whatever count the plug-in returned.
    if (accepted < 0) {
      reason = kNPResNetworkErr;
      break;
    }
    file.offset += chunk;
    budget -= chunk;
  } while (file.offset < size && budget > 0);
  // A file that is unfinished and has no error keeps its place for the next pump.
  if (reason == kNPResDone && file.offset < size) return budget;
  // Moved out first, so the queue has no current delivery while the plug-in's destroystream call
  // runs.
  std::unique_ptr<FileDelivery> done = std::move(queue.current);
  EndPluginStream(done->npp, &done->stream, reason);
  return budget;
}

}  // namespace

NPError HandleUrlRequest(NPP npp, const char* url, const char* target, void* notify_data) {
  // Ignored requests still return no error.
  if (npp == nullptr || url == nullptr || !GetHostState().Runs(npp)) return kNPErrNoError;
  bool blank = target != nullptr && std::string_view(target) == "_blank";
  // The URL is copied into a std::string, so the caller's buffer need not outlive the call.
  Queue().waiting.push_back({npp, url, blank, notify_data});
  RequestPump();
  return kNPErrNoError;
}

bool PumpPluginHost() {
  RequestQueue& queue = Queue();
  // Cleared first, so any request made during this pump asks for another.
  queue.pump_requested = false;
  size_t requests = kRequestsPerPump;
  size_t bytes = kBytesPerPump;
  // Only WriteFile lowers the byte budget. Requests answered without a file cost no bytes, and the
  // request count bounds them instead.
  while (bytes > 0) {
    if (queue.current) {
      bytes = WriteFile(bytes);
      // Re-checks the budget. A finished file leaves current empty, so the next pass takes waiting
      // requests.
      continue;
    }
    if (queue.waiting.empty() || requests == 0) break;
    UrlRequest request = std::move(queue.waiting.front());
    queue.waiting.pop_front();
    --requests;
    Answer(request);
  }
  bool more = queue.current || !queue.waiting.empty();
  if (more) RequestPump();
  return more;
}

void CancelUrlRequests(NPP npp, bool tell_plugin) {
  RequestQueue& queue = Queue();
  if (queue.current && queue.current->npp == npp) {
    std::unique_ptr<FileDelivery> open = std::move(queue.current);
    // Without tell_plugin the open stream is dropped without any plug-in call.
    if (tell_plugin) EndPluginStream(npp, &open->stream, kNPResUserBreak);
  }
  std::vector<UrlRequest> cancelled;
  for (UrlRequest& request : queue.waiting) {
    if (request.npp != npp) continue;
    // The copy keeps the original npp for the notification, made before npp is nulled below.
    if (tell_plugin) cancelled.push_back(request);
    request.npp = nullptr;
  }
  std::erase_if(queue.waiting, [](const UrlRequest& r) { return r.npp == nullptr && !r.IsCommand(); });
  // Reported after the queue is consistent: the plug-in may ask for more while being told.
  for (const UrlRequest& request : cancelled) Notify(request, kNPResUserBreak);
}

void ClearUrlRequests() {
  RequestQueue& queue = Queue();
  // No plug-in calls and no notifications. Resetting the flag lets the next HandleUrlRequest ask
  // the scheduler again.
  queue.waiting.clear();
  queue.current.reset();
  queue.pump_requested = false;
}

}  // namespace lumiread
