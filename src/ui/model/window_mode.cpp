/*
 * Turns a book's settings and command-line switches into window chrome flags, then turns those
 * flags and the screens into a window plan. DecideChrome yields normalFlags; LayoutFlags picks
 * either them or kFullScreenFlags and adds kChromeShowNow; PlanWindowMode reads that byte back
 * into which bars show, whether the window is topmost, its show command and its geometry.
 */
#include "ui/model/window_mode.h"

#include "app/command_line.h"
#include "app/settings_store.h"

namespace lumiread {
namespace {

bool Has(uint8_t flags, ChromeFlag flag) { return (flags & flag) != 0; }

const Screen* PrimaryScreen(const WindowModeInput& input) {
  if (input.screens.empty()) return nullptr;
  // An out-of-range primary index falls back to the first screen; only an empty screen list gives
  // null.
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

ChromeDecision DecideChrome(const SettingsStore& bookInfo, CommandLine& commandLine) {
  // The hide switches are cleared on the caller's command line itself, so later readers of it see
  // them cleared. The title-bar switch is allowed by default; the menu switch is not.
  if (!bookInfo.GetBool(u"allow-param-titlebar", true)) commandLine.noTitleBar = false;
  if (!bookInfo.GetBool(u"allow-param-menu", false)) commandLine.noMenu = false;
  const bool titleBar = bookInfo.GetBool(u"titlebar", true) && !commandLine.noTitleBar;
  const bool taskBar = (bookInfo.GetBool(u"taskbar", true) && !commandLine.noTaskBar) || commandLine.taskBar;
  const bool menu = (bookInfo.GetBool(u"menu", true) && !commandLine.noMenu) || commandLine.menuOption;

  ChromeDecision decision;
  decision.buildMenu = menu || bookInfo.GetBool(u"hidden-menu", false);
  // Resource 139 is chosen only when the language setting is exactly "ua"; any other value, or
  // none, gives 138.
  decision.menuResource = bookInfo.GetString(u"language", u"ru") == u"ua" ? 139 : 138;
  decision.normalFlags = static_cast<uint8_t>(
      (titleBar ? kChromeTitleBar : 0) | (menu ? kChromeMenu : 0) |
      (bookInfo.GetBool(u"toolbar", false) ? kChromeToolBar : 0) | kChromeAlways |
      (bookInfo.GetBool(u"statusbar", false) ? kChromeStatusBar : 0) | (taskBar ? kChromeTaskBar : 0));
  return decision;
}

uint8_t LayoutFlags(bool fullScreen, uint8_t normalFlags) {
  return static_cast<uint8_t>((fullScreen ? kFullScreenFlags : normalFlags) | kChromeShowNow);
}

WindowModePlan PlanWindowMode(const WindowModeInput& input) {
  const uint8_t flags = input.flags;
  WindowModePlan plan;
  plan.titleBar = Has(flags, kChromeTitleBar);
  plan.menu = Has(flags, kChromeMenu);
  plan.toolBar = Has(flags, kChromeToolBar);
  plan.statusBar = Has(flags, kChromeStatusBar);
  plan.firstShow = input.firstShow;
  const bool showNow = Has(flags, kChromeShowNow);

  // The window is made topmost only when the task-bar flag is absent; with that flag, topmost
  // keeps the plan's default.
  if (Has(flags, kChromeTopmost)) {
    plan.raise = showNow;
    if (!Has(flags, kChromeTaskBar)) plan.topmost = true;
  } else {
    plan.topmost = false;
  }

  const bool monitorChosen = input.monitor > 0;
  // Without a title bar the window covers a screen, grown by 2 pixels on each side: a geometry of
  // {0,0,1920,1080} gives {-2,-2,1924,1084}. With contentHidden, the left edge first moves 7 more
  // pixels out.
  if (!plan.titleBar) {
    if (showNow) plan.show = ShowCommand::kShow;
    const Screen* screen = ChosenScreen(input);
    if (screen != nullptr) {
      Rect target =
          Has(flags, kChromeTaskBar) && !monitorChosen ? PrimaryScreen(input)->available : screen->geometry;
      if (input.contentHidden) {
        target.x -= 7;
        target.width += 7;
      }
      plan.geometry = Rect{target.x - 2, target.y - 2, target.width + 4, target.height + 4};
    }
  } else if (showNow) {
    if (monitorChosen) {
      if (const Screen* screen = ChosenScreen(input)) plan.geometry = screen->geometry;
    }
    // A first show is maximised and clears firstShow, so later shows follow only the maximised
    // state.
    if (input.firstShow || input.maximised) {
      plan.firstShow = false;
      plan.show = ShowCommand::kShowMaximised;
    } else {
      plan.show = ShowCommand::kShowNormal;
    }
  }
  return plan;
}

}  // namespace lumiread
