// What the main window builds at creation from the book's settings and the command
// line, and how it answers the request to show or hide a hidden menu.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/model/frame_timers.h"

namespace lumiread {

class SettingsStore;
struct CommandLine;

struct FrameSetup {
  bool splitter = true;             // contents pane beside the page; else the page view alone
  std::u16string caption;           // the window title
  int hiddenSeconds = 3;            // hold time of the page view's corner gesture
  bool hideContentAtStart = false;  // apply the contents width right after creation
  std::u16string contentFontName;
  int contentFontSize = 12;
  std::vector<TimerStart> timers;  // started at the end of creation
};

// BookInfo "content" (true; the "wine" option keeps the pane), "caption" ("Lumi Read"),
// "hidden-seconds" (3), "hide-content" (false), "content-font-name" ("Calibri"),
// "content-font-size" (12) and "screen-update" (false).
FrameSetup DecideFrameSetup(const SettingsStore& bookInfo, const CommandLine& commandLine);

// The gesture or the hide-menu command: with BookInfo "hidden-menu" the menu is removed
// when attached and attached when removed; nullopt leaves it as it is.
std::optional<bool> ToggleHiddenMenu(bool hiddenMenuKey, bool menuAttached);

}  // namespace lumiread
