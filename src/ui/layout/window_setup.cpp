/*
 * Reads the main window's creation settings from the book's settings, with their defaults, plus
 * the command line's "wine" option.
 */
#include "ui/layout/window_setup.h"

#include "app/command_line.h"
#include "app/settings_store.h"

namespace lumiread {

WindowSetup DecideWindowSetup(const SettingsStore& book_info, const CommandLine& command_line) {
  WindowSetup setup;
  // The "wine" option keeps the splitter even when the book turns the contents off.
  setup.splitter = book_info.GetBool(u"content", true) || command_line.wine;
  setup.caption = book_info.GetString(u"caption", u"Lumi Read");
  setup.hidden_seconds = book_info.GetInt(u"hidden-seconds", 3);
  setup.hide_content_at_start = book_info.GetBool(u"hide-content", false);
  setup.content_font_name = book_info.GetString(u"content-font-name", u"Calibri");
  setup.content_font_size = book_info.GetInt(u"content-font-size", 12);
  setup.focus_watch = command_line.wine;
  setup.screen_update = book_info.GetBool(u"screen-update", false);
  return setup;
}

}  // namespace lumiread
