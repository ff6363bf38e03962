// What the plug-in host asks of the program around it: content for movies, a receiver for their
// commands, a way to be called back later, and message boxes. Windows implement these; tests record.
#pragma once

#include <functional>
#include <string_view>

#include "platform/file_buffer.h"

namespace lumiread {

// The bytes behind a movie URL (8-bit text, already percent-decoded and without its query), or an
// invalid buffer when there is no such content.
using ContentLoader = std::function<FileBuffer(std::string_view url)>;

// Receives each command a movie sends ("session=...", "cmd=...", "StoreInfo=...").
class CommandHandler {
 public:
  virtual ~CommandHandler() = default;
  virtual void HandleCommand(std::string_view command) = 0;
};

// The host answers a movie's requests later, never inside the plug-in's own call. When it has work
// it calls RequestPump; the owner then calls PumpPluginHost once from its event loop (a posted
// message or a zero-delay timer), and again on each further request.
class PumpScheduler {
 public:
  virtual ~PumpScheduler() = default;
  virtual void RequestPump() = 0;
};

class UserMessages {
 public:
  virtual ~UserMessages() = default;
  // An error message box without owner window.
  virtual void ShowError(std::u16string_view text, std::u16string_view caption) = 0;
};

}  // namespace lumiread
