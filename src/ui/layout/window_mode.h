// The main window's chrome (title bar, menu, tool bar, status bar, task bar, topmost) and
// its placement on the screens: what the book and the command line ask for, and what
// the window has to do to show a given set of chrome flags.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/geometry/geometry.h"

namespace lumiread {

class SettingsStore;
struct CommandLine;

// Chrome flag bits.
enum ChromeFlag : uint8_t {
  kChromeTitleBar = 1,  // caption and sizing border
  kChromeMenu = 2,      // menu bar
  kChromeToolBar = 4,
  kChromeAlways = 8,  // set in both flag sets; no effect of its own
  kChromeStatusBar = 16,
  kChromeTaskBar = 32,   // the task bar stays visible
  kChromeTopmost = 64,   // topmost handling
  kChromeShowNow = 128,  // show and activate now
};

// Full screen: topmost, no bars, the task bar covered.
inline constexpr uint8_t kFullScreenFlags = kChromeTopmost | kChromeAlways;

// The smallest size the window can be given.
inline constexpr Size kMinimumFrameSize{720, 480};

struct ChromeDecision {
  uint8_t normal_flags = 0;
  bool build_menu = false;  // the menu exists: shown, or hidden and revealable
  int menu_resource = 138;  // 139 for the Ukrainian menu
  friend bool operator==(const ChromeDecision&, const ChromeDecision&) = default;
};

// The chrome of the normal (not full-screen) window from BookInfo and the command line.
// Clears command_line.no_title_bar when the book does not allow "allow-param-titlebar" and
// command_line.no_menu unless it allows "allow-param-menu", so that later readers see the
// options in force.
ChromeDecision DecideChrome(const SettingsStore& book_info, CommandLine& command_line);

// The flags every layout command applies: the full-screen or the normal set, shown now.
uint8_t LayoutFlags(bool full_screen, uint8_t normal_flags);

// A screen in the system's enumeration order: its whole area and the part left by task
// bars and panels.
struct Screen {
  Rect geometry;
  Rect available;
};

struct WindowModeInput {
  uint8_t flags = 0;
  int monitor = 0;              // the command-line monitor option, counted from 1; 0 none
  std::vector<Screen> screens;  // enumeration order
  int primary = 0;              // index of the primary screen in screens
  bool content_hidden = false;  // a contents pane exists and its mode is hidden
  bool maximised = false;       // the window is maximised now
  bool first_show = true;       // the window has not yet been shown with a title bar
};

enum class ShowCommand { kNone, kShow, kShowMaximised, kShowNormal };

struct WindowModePlan {
  bool title_bar = false;
  bool menu = false;
  bool tool_bar = false;
  bool status_bar = false;
  bool raise = false;           // bring to the top of the stacking order
  std::optional<bool> topmost;  // nullopt: leave as it is
  ShowCommand show = ShowCommand::kNone;
  std::optional<Rect> geometry;  // move and resize there (frame included)
  bool first_show = true;        // the new value of the input's first_show
  friend bool operator==(const WindowModePlan&, const WindowModePlan&) = default;
};

// What applying the flags does to the window. Without a title bar the window covers the
// work area (task bar kept, no monitor chosen) or the chosen monitor, 2 pixels beyond
// every edge so that no border shows, and 7 more on the left while the contents pane is
// hidden, to hide the splitter bar. A monitor number beyond the screens gives the
// primary screen; no screens at all give no geometry.
WindowModePlan PlanWindowMode(const WindowModeInput& input);

// The menu bar of the window. The window mode attaches it or not by the menu flag; with
// the book's "hidden-menu" the corner gesture and the hide-menu command show or hide it,
// and that choice holds across layout changes until the chrome changes (full screen and
// back), when the flags decide again.
class MenuBarState {
 public:
  // built: the window has a menu to show; hidden_menu: the book's "hidden-menu".
  MenuBarState(bool built, bool hidden_menu) : built_(built), hidden_menu_(hidden_menu) {}

  // A window mode with these chrome flags was applied: whether the bar shows now.
  bool ApplyFlags(uint8_t flags);
  // What the gesture or the command makes of the bar: true reveal, false hide; nullopt
  // when the book has no hidden menu (nothing happens).
  std::optional<bool> Toggled() const;
  // The gesture's or the command's result, after the adult check of a reveal.
  void Set(bool shown);
  bool shown() const { return shown_; }

 private:
  bool built_;
  bool hidden_menu_;
  bool shown_ = false;
  std::optional<uint8_t> chrome_;  // the chrome flags last applied, without "show now"
  std::optional<bool> chosen_;     // the gesture's choice under that chrome
};

}  // namespace lumiread
