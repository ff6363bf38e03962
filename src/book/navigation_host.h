// What navigation asks of the program around it: the main frame's messages, sound, the shell,
// message boxes and the reader's stored state. The window implements it; tests record.
#pragma once

#include <string>
#include <string_view>

#include "app/settings_store.h"

namespace lumiread {

struct ContentNode;

// Sub-commands of the main frame's private message.
enum class FrameCmd : int {
  kContentsSelection = 1,    // a contents tree item was selected (deferred by 100 ms)
  kEntryCurrent = 2,         // an entry became current: assemble its page (null: an empty page)
  kNavigationCompleted = 3,  // the HTML view finished a navigation
  kDocumentCompleted = 4,
  kBeforeNavigate = 5,       // an address is about to be opened
  kStatisticsSelection = 6,  // a statistics tree item was selected
  kContentPaneResized = 8,
  kToggleHiddenMenu = 9,
};

class NavigationHost {
 public:
  virtual ~NavigationHost() = default;
  // Posts (never calls) the command to the main frame.
  virtual void PostFrameCommand(FrameCmd code, ContentNode* node) = 0;
  // Starts playing a wave image asynchronously; the bytes stay valid as long as navigation lives.
  virtual void PlayWave(std::string_view waveImage) = 0;
  // Opens a file with its default program; false when that could not be started.
  virtual bool OpenFile(const std::string& path) = 0;
  virtual void ShowMessage(const std::u16string& text, const std::u16string& caption) = 0;
  // The reader's per-book state and its saving.
  virtual SettingsStore& BookState() = 0;
  virtual void SaveBookState() = 0;
  // The folder of the program file (no trailing '/').
  virtual std::string ProgramFolder() = 0;
  // The main window has started closing: no more sounds.
  virtual bool Closing() = 0;
};

}  // namespace lumiread
