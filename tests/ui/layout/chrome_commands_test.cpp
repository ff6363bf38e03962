// A kiosk set-up as the window builds it from the book's keys and the command line.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/settings_store.h"
#include "ui/commands/command_table.h"
#include "ui/commands/menu_model.h"
#include "ui/layout/window_mode.h"

namespace lumiread {
namespace {

// A kiosk set-up from the book's keys and the command line, as the window builds it: the
// chrome, whether F11 works, the exit and shut-down items, the bar at the first showing and
// after the corner gesture.
TEST(ChromeCommandsTest, ChromeCombinations) {
  struct Case {
    std::u16string_view info;
    std::u16string_view options;
    int flags;
    bool full_screen_command;
    bool exit_item;
    bool turn_off_item;
    bool bar_at_start;
    std::optional<bool> bar_after_gesture;  // nullopt: the gesture does nothing
  } cases[] = {
      // An ordinary book: title bar, task bar, menu; no exit item unless the book asks.
      {u"", u"", 1 + 2 + 8 + 32, true, false, false, true, std::nullopt},
      {u"menu-exit=true\r\n", u"", 1 + 2 + 8 + 32, true, true, false, true, std::nullopt},
      // Turn-off mode: "Выключение" and never the exit item.
      {u"", u" /turnoffmode", 1 + 2 + 8 + 32, true, false, true, true, std::nullopt},
      {u"menu-exit=true\r\n", u" /turnoffmode", 1 + 2 + 8 + 32, true, false, true, true, std::nullopt},
      {u"menu-turnoff=false\r\n", u" /turnoffmode", 1 + 2 + 8 + 32, true, false, false, true, std::nullopt},
      {u"menu-turnoff=true\r\n", u"", 1 + 2 + 8 + 32, true, false, true, true, std::nullopt},
      // A classroom board: no title bar, no task bar; F11 is off once an option took the
      // title bar away, not when the book did.
      {u"", u" /notitlebar /notaskbar", 2 + 8, false, false, false, true, std::nullopt},
      {u"", u" /hidetitlebar", 2 + 8 + 32, false, false, false, true, std::nullopt},
      {u"titlebar=false\r\ntaskbar=false\r\n", u"", 2 + 8, true, false, false, true, std::nullopt},
      {u"allow-param-titlebar=false\r\n", u" /notitlebar", 1 + 2 + 8 + 32, true, false, false, true,
       std::nullopt},
      {u"allow-fullscreen=false\r\n", u"", 1 + 2 + 8 + 32, false, false, false, true, std::nullopt},
      // A hidden menu: built, not shown, revealed by the gesture; one that shows can be hidden.
      {u"menu=false\r\nhidden-menu=true\r\n", u"", 1 + 8 + 32, true, false, false, false, true},
      {u"hidden-menu=true\r\n", u"", 1 + 2 + 8 + 32, true, false, false, true, false},
      {u"allow-param-menu=true\r\nhidden-menu=true\r\n", u" /nomenu /turnoffmode", 1 + 8 + 32, true, false,
       true, false, true},
      // No menu at all: nothing to reveal.
      {u"menu=false\r\n", u"", 1 + 8 + 32, true, false, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string label =
        std::string(c.info.begin(), c.info.end()) + std::string(c.options.begin(), c.options.end());
    SettingsStore book;
    book.Parse(c.info);
    CommandLine command_line = ParseCommandLine(std::u16string(u"player.exe") + std::u16string(c.options));
    const ChromeDecision chrome = DecideChrome(book, command_line);
    EXPECT_EQ(chrome.normal_flags, c.flags) << label;

    CommandGuards guards;
    guards.title_bar_option = command_line.no_title_bar;
    EXPECT_EQ(CommandAllowed(*FindCommand(CommandId::kFullScreen), book, guards), c.full_screen_command)
        << label;

    MenuEnvironment environment;
    environment.turn_off_mode = command_line.turn_off_mode;
    const Menu menu = chrome.build_menu ? BuildMenu(book, environment) : Menu();
    EXPECT_EQ(menu.Find(CommandId::kExit) != nullptr, c.exit_item) << label;
    EXPECT_EQ(menu.Find(CommandId::kTurnOff) != nullptr, c.turn_off_item) << label;

    MenuBarState bar(chrome.build_menu, book.GetBool(u"hidden-menu", false));
    EXPECT_EQ(bar.ApplyFlags(LayoutFlags(false, chrome.normal_flags)), c.bar_at_start) << label;
    EXPECT_EQ(bar.Toggled(), c.bar_after_gesture) << label;
  }
}

}  // namespace
}  // namespace lumiread
