// What navigation asks of the program around it: the news that an entry became current, sound,
// the shell, message boxes and the reader's stored state. The window implements it; the
// command-line tool and tests record.
#pragma once

#include <string>
#include <string_view>

#include "app/settings_store.h"

namespace lumiread {

struct ContentNode;

class NavigationHost {
 public:
  virtual ~NavigationHost() = default;
  // An entry became current (null: the book has no entries, so an empty page). Called inside the
  // move; the program assembles the page after the move has returned, never inside this call.
  virtual void EntryBecameCurrent(ContentNode* entry) = 0;
  // Starts playing a wave image asynchronously; the bytes stay valid as long as navigation lives.
  virtual void PlayWave(std::string_view wave_image) = 0;
  // Opens a file with its default program; false when that could not be started.
  virtual bool OpenFile(const std::string& path) = 0;
  virtual void ShowMessage(const std::u16string& text, const std::u16string& caption) = 0;
  // The reader's per-book state and its saving.
  virtual SettingsStore& BookState() = 0;
  virtual void SaveBookState() = 0;
  // The folder of the program file (no trailing '/').
  virtual std::string ProgramFolder() = 0;
  // The program has started closing: no more sounds.
  virtual bool Closing() = 0;
};

}  // namespace lumiread
