/*
 * Turns the book's settings and the command-line options into chrome flags, and turns a flag set
 * plus the screen list into a plan of window actions. DecideChrome builds the normal flag set.
 * LayoutFlags picks that set or the full-screen set and adds show-now. PlanWindowMode maps the
 * flags and screens to title bar, topmost state, geometry and a show command, which the caller
 * carries out. MenuBarState remembers a gesture's choice of menu visibility only until the chrome
 * flags change.
 */
#include "ui/layout/window_mode.h"

#include "app/command_line.h"
#include "app/settings_store.h"

namespace lumiread {
namespace {

bool Has(uint8_t flags, ChromeFlag flag) { return (flags & flag) != 0; }

const Screen* PrimaryScreen(const WindowModeInput& input) {
  if (input.screens.empty()) return nullptr;
  // A primary index outside the list falls back to the first screen.
  const bool valid = input.primary >= 0 && input.primary < static_cast<int>(input.screens.size());
  return &input.screens[valid ? input.primary : 0];
}

// Monitors count from 1; 0, a negative number or one beyond the screens give the primary.
const Screen* ChosenScreen(const WindowModeInput& input) {
  if (input.monitor > 0 && input.monitor <= static_cast<int>(input.screens.size())) {
    return &input.screens[input.monitor - 1];
  }
  return PrimaryScreen(input);
}

}  // namespace

ChromeDecision DecideChrome(const SettingsStore& book_info, CommandLine& command_line) {
  if (!book_info.GetBool(u"allow-param-titlebar", true)) command_line.no_title_bar = false;
  if (!book_info.GetBool(u"allow-param-menu", false)) command_line.no_menu = false;
  const bool title_bar = book_info.GetBool(u"titlebar", true) && !command_line.no_title_bar;
  const bool task_bar_shown =
      (book_info.GetBool(u"taskbar", true) && !command_line.no_task_bar) || command_line.task_bar;
  const bool menu = (book_info.GetBool(u"menu", true) && !command_line.no_menu) || command_line.menu_option;

  ChromeDecision decision;
  // The menu is built even when it starts hidden, as long as the book has "hidden-menu", so that
  // the gesture has a menu to reveal.
  decision.build_menu = menu || book_info.GetBool(u"hidden-menu", false);
  decision.menu_resource = book_info.GetString(u"language", u"ru") == u"ua" ? 139 : 138;
  decision.normal_flags =
      static_cast<uint8_t>((title_bar ? kChromeTitleBar : 0) | (menu ? kChromeMenu : 0) |
                           (book_info.GetBool(u"toolbar", false) ? kChromeToolBar : 0) | kChromeAlways |
                           (book_info.GetBool(u"statusbar", false) ? kChromeStatusBar : 0) |
                           (task_bar_shown ? kChromeTaskBar : 0));
  return decision;
}

uint8_t LayoutFlags(bool full_screen, uint8_t normal_flags) {
  return static_cast<uint8_t>((full_screen ? kFullScreenFlags : normal_flags) | kChromeShowNow);
}

WindowModePlan PlanWindowMode(const WindowModeInput& input) {
  const uint8_t flags = input.flags;
  WindowModePlan plan;
  plan.title_bar = Has(flags, kChromeTitleBar);
  plan.menu = Has(flags, kChromeMenu);
  plan.tool_bar = Has(flags, kChromeToolBar);
  plan.status_bar = Has(flags, kChromeStatusBar);
  plan.first_show = input.first_show;
  const bool show_now = Has(flags, kChromeShowNow);

  // Raise happens only with show-now. Topmost is set unless the task bar must stay visible;
  // without the topmost flag it is cleared explicitly.
  if (Has(flags, kChromeTopmost)) {
    plan.raise = show_now;
    if (!Has(flags, kChromeTaskBar)) plan.topmost = true;
  } else {
    plan.topmost = false;
  }

  const bool monitor_chosen = input.monitor > 0;
  if (!plan.title_bar) {
    if (show_now) plan.show = ShowCommand::kShow;
    const Screen* screen = ChosenScreen(input);
    if (screen != nullptr) {
      Rect target =
          Has(flags, kChromeTaskBar) && !monitor_chosen ? PrimaryScreen(input)->available : screen->geometry;
      if (input.content_hidden) {
        target.x -= 7;
        target.width += 7;
      }
      // A screen at 0,0,1920,1080 with the contents hidden gives a target of -7,0,1927,1080, then
      // a geometry of -9,-2,1931,1084.
      plan.geometry = Rect{target.x - 2, target.y - 2, target.width + 4, target.height + 4};
    }
  } else if (show_now) {
    if (monitor_chosen) {
      if (const Screen* screen = ChosenScreen(input)) plan.geometry = screen->geometry;
    }
    // The window shows maximised on its first titled show, and stays maximised if it already is.
    if (input.first_show || input.maximised) {
      plan.first_show = false;
      plan.show = ShowCommand::kShowMaximised;
    } else {
      plan.show = ShowCommand::kShowNormal;
    }
  }
  return plan;
}

bool MenuBarState::ApplyFlags(uint8_t flags) {
  const auto chrome = static_cast<uint8_t>(flags & ~kChromeShowNow);
  // A chrome change drops the gesture's choice. For example, a menu hidden by gesture returns to
  // the menu flag's decision after going full screen and back.
  if (chrome_ != chrome) chosen_.reset();
  chrome_ = chrome;
  // The bar never shows when no menu was built.
  shown_ = built_ && chosen_.value_or((chrome & kChromeMenu) != 0);
  return shown_;
}

std::optional<bool> MenuBarState::Toggled() const {
  if (!hidden_menu_ || !built_) return std::nullopt;
  return !shown_;
}

void MenuBarState::Set(bool shown) {
  chosen_ = shown;
  shown_ = built_ && shown;
}

}  // namespace lumiread
