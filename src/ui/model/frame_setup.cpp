/*
 * Reads the window's creation settings from the book info, each with a default, and decides the
 * hidden-menu toggle.
 */
#include "ui/model/frame_setup.h"

#include "app/command_line.h"
#include "app/settings_store.h"

namespace lumiread {

FrameSetup DecideFrameSetup(const SettingsStore& bookInfo, const CommandLine& commandLine) {
  FrameSetup setup;
  // The wine option keeps the contents pane even when the book turns it off.
  setup.splitter = bookInfo.GetBool(u"content", true) || commandLine.wine;
  setup.caption = bookInfo.GetString(u"caption", u"Lumi Read");
  setup.hiddenSeconds = bookInfo.GetInt(u"hidden-seconds", 3);
  setup.hideContentAtStart = bookInfo.GetBool(u"hide-content", false);
  setup.contentFontName = bookInfo.GetString(u"content-font-name", u"Calibri");
  setup.contentFontSize = bookInfo.GetInt(u"content-font-size", 12);
  setup.timers = CreationTimers(commandLine.wine, bookInfo.GetBool(u"screen-update", false));
  return setup;
}

std::optional<bool> ToggleHiddenMenu(bool hiddenMenuKey, bool menuAttached) {
  // Without the hidden-menu key the menu is left as it is.
  if (!hiddenMenuKey) return std::nullopt;
  return !menuAttached;
}

}  // namespace lumiread
