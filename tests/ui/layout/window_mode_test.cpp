/*
 * Checks how the window's bars and placement are decided. DecideChrome turns book settings and the
 * parsed command line into normal flags, a menu choice and a menu resource, and may clear switches
 * the book forbids. LayoutFlags adds bit 128 to normal flags or gives full-screen flags instead.
 * PlanWindowMode maps flags, a monitor number and the screens to geometry, show command, bars and
 * topmost, and its first_show result has to be fed into the next input. MenuBarState tracks a menu
 * bar a book keeps hidden until revealed.
 */
#include "ui/layout/window_mode.h"

#include <gtest/gtest.h>

#include <string>

#include "app/command_line.h"
#include "app/settings_store.h"
#include "support/geometry_printers.h"

namespace lumiread {
namespace {

// Traced rows: a bare book gives 1+2+8+32. /notitlebar or /hidetitlebar drops 1, but
// allow-param-titlebar=false keeps 1 and clears the switch. /nomenu is cleared unless
// allow-param-menu=true, which drops 2 and builds no menu, or builds it hidden with
// hidden-menu=true. /notaskbar or taskbar=false drops 32, which /taskbar restores. language=ua
// gives resource 139, while UA keeps 138.
TEST(WindowModeTest, ChromeFromBookAndCommandLine) {
  struct Case {
    std::u16string_view info;
    std::u16string_view options;
    int flags;
    bool build_menu;
    int menu_resource;
    bool no_title_bar_after;
    bool no_menu_after;
  } cases[] = {
      {u"", u"", 1 + 2 + 8 + 32, true, 138, false, false},
      {u"", u" /notitlebar", 2 + 8 + 32, true, 138, true, false},
      {u"", u" /hidetitlebar", 2 + 8 + 32, true, 138, true, false},
      {u"allow-param-titlebar=false\r\n", u" /notitlebar", 1 + 2 + 8 + 32, true, 138, false, false},
      {u"titlebar=false\r\n", u"", 2 + 8 + 32, true, 138, false, false},
      // "nomenu" counts only when the book allows it.
      {u"", u" /nomenu", 1 + 2 + 8 + 32, true, 138, false, false},
      {u"allow-param-menu=true\r\n", u" /nomenu", 1 + 8 + 32, false, 138, false, true},
      {u"allow-param-menu=true\r\nhidden-menu=true\r\n", u" /nomenu", 1 + 8 + 32, true, 138, false, true},
      {u"menu=false\r\n", u"", 1 + 8 + 32, false, 138, false, false},
      {u"menu=false\r\n", u" /menu", 1 + 2 + 8 + 32, true, 138, false, false},
      {u"", u" /notaskbar", 1 + 2 + 8, true, 138, false, false},
      {u"taskbar=false\r\n", u"", 1 + 2 + 8, true, 138, false, false},
      {u"taskbar=false\r\n", u" /taskbar", 1 + 2 + 8 + 32, true, 138, false, false},
      {u"", u" /notaskbar /taskbar", 1 + 2 + 8 + 32, true, 138, false, false},
      {u"toolbar=true\r\nstatusbar=true\r\n", u"", 63, true, 138, false, false},
      {u"language=ua\r\n", u"", 43, true, 139, false, false},
      {u"language=UA\r\n", u"", 43, true, 138, false, false},
  };
  for (const Case& c : cases) {
    SettingsStore book;
    book.Parse(c.info);
    CommandLine command_line = ParseCommandLine(std::u16string(u"player.exe") + std::u16string(c.options));
    const ChromeDecision decision = DecideChrome(book, command_line);
    // Each UTF-16 unit is narrowed to a char, which keeps these ASCII book texts readable in
    // failure messages.
    const std::string label(c.info.begin(), c.info.end());
    EXPECT_EQ(decision.normal_flags, c.flags) << label << std::string(c.options.begin(), c.options.end());
    EXPECT_EQ(decision.build_menu, c.build_menu) << label;
    EXPECT_EQ(decision.menu_resource, c.menu_resource) << label;
    // Read after DecideChrome because the decision may clear a switch, so /nomenu without
    // allow-param-menu=true ends false.
    EXPECT_EQ(command_line.no_title_bar, c.no_title_bar_after) << label;
    EXPECT_EQ(command_line.no_menu, c.no_menu_after) << label;
  }
}

// From 43 the normal layout keeps its flags, while full screen replaces them with 72; both add
// 128, the bit the plans below treat as showing now.
TEST(WindowModeTest, LayoutFlagsAlwaysShowNow) {
  EXPECT_EQ(LayoutFlags(false, 43), 43 + 128);
  EXPECT_EQ(LayoutFlags(true, 43), 72 + 128);
}

// Whole geometry, then work area: the primary loses 40 pixels to the task bar, and the second
// screen sits to its right at y -100.
const Screen kPrimary{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
const Screen kSecond{{1920, -100, 1280, 1024}, {1920, -100, 1280, 1000}};

WindowModeInput Input(int flags, int monitor) {
  WindowModeInput input;
  input.flags = static_cast<uint8_t>(flags);
  input.monitor = monitor;
  input.screens = {kPrimary, kSecond};
  return input;
}

// Without bit 1 the window reaches 2 pixels past the chosen area on every side, so work area
// 1920x1040 gives {-2, -2, 1924, 1044}. Without 32, or in full screen, the whole monitor is used.
// Monitor 2 is the second screen, whole. 3 falls back to the whole primary, and -1 acts as 0.
// Hidden content moves the left edge 7 more pixels out.
TEST(WindowModeTest, WithoutTitleBarTheWindowCoversTheScreenPlusABorder) {
  struct Case {
    const char* name;
    int flags;
    int monitor;
    bool content_hidden;
    Rect geometry;
  } cases[] = {
      {"work area", 8 + 32 + 128, 0, false, {-2, -2, 1924, 1044}},
      {"whole monitor without task bar", 8 + 128, 0, false, {-2, -2, 1924, 1084}},
      {"full screen", kFullScreenFlags + 128, 0, false, {-2, -2, 1924, 1084}},
      {"chosen monitor, whole", 8 + 32 + 128, 2, false, {1918, -102, 1284, 1028}},
      {"monitor beyond the count", 8 + 32 + 128, 3, false, {-2, -2, 1924, 1084}},
      {"negative monitor", 8 + 32 + 128, -1, false, {-2, -2, 1924, 1044}},
      {"splitter bar hidden", 8 + 32 + 128, 0, true, {-9, -2, 1931, 1044}},
      {"placed without showing", 8 + 32, 0, false, {-2, -2, 1924, 1044}},
  };
  for (const Case& c : cases) {
    WindowModeInput input = Input(c.flags, c.monitor);
    input.content_hidden = c.content_hidden;
    const WindowModePlan plan = PlanWindowMode(input);
    EXPECT_FALSE(plan.title_bar) << c.name;
    EXPECT_EQ(plan.geometry, c.geometry) << c.name;
    EXPECT_EQ(plan.show, (c.flags & 128) != 0 ? ShowCommand::kShow : ShowCommand::kNone) << c.name;
    EXPECT_TRUE(plan.first_show) << c.name;
  }
}

// With bit 1 the first showing is maximised, with no geometry, and turns first_show false. Once
// that is copied back, later plans show normally unless maximised is set.
TEST(WindowModeTest, WithTitleBarTheFirstShowingIsMaximised) {
  WindowModeInput input = Input(1 + 2 + 8 + 32 + 128, 0);
  WindowModePlan plan = PlanWindowMode(input);
  EXPECT_EQ(plan.show, ShowCommand::kShowMaximised);
  EXPECT_FALSE(plan.first_show);
  EXPECT_FALSE(plan.geometry.has_value());

  input.first_show = plan.first_show;
  EXPECT_EQ(PlanWindowMode(input).show, ShowCommand::kShowNormal);
  input.maximised = true;
  EXPECT_EQ(PlanWindowMode(input).show, ShowCommand::kShowMaximised);

  // A chosen monitor gives its bare geometry, with no 2-pixel margin, and 5 is past the count, so
  // the primary is used.
  input.monitor = 2;
  EXPECT_EQ(PlanWindowMode(input).geometry, kSecond.geometry);
  input.monitor = 5;
  EXPECT_EQ(PlanWindowMode(input).geometry, kPrimary.geometry);

  // Not shown now: nothing moves, the first showing is still to come.
  input = Input(1 + 2 + 8 + 32, 2);
  plan = PlanWindowMode(input);
  EXPECT_EQ(plan.show, ShowCommand::kNone);
  EXPECT_FALSE(plan.geometry.has_value());
  EXPECT_TRUE(plan.first_show);
}

// Bits 2, 4 and 16 give menu, tool bar and status bar. Raising needs 64 and 128 together. With 32
// beside 64, topmost is left unset.
TEST(WindowModeTest, BarsAndTopmostFollowTheFlags) {
  struct Case {
    int flags;
    bool menu, tool_bar, status_bar, raise;
    std::optional<bool> topmost;
  } cases[] = {
      {1 + 8 + 128, false, false, false, false, false},
      {1 + 2 + 4 + 8 + 16, true, true, true, false, false},
      {kFullScreenFlags + 128, false, false, false, true, true},
      {kFullScreenFlags, false, false, false, false, true},
      {64 + 32 + 8 + 128, false, false, false, true, std::nullopt},  // task bar stays: not topmost
  };
  for (const Case& c : cases) {
    const WindowModePlan plan = PlanWindowMode(Input(c.flags, 0));
    EXPECT_EQ(plan.menu, c.menu) << c.flags;
    EXPECT_EQ(plan.tool_bar, c.tool_bar) << c.flags;
    EXPECT_EQ(plan.status_bar, c.status_bar) << c.flags;
    EXPECT_EQ(plan.raise, c.raise) << c.flags;
    EXPECT_EQ(plan.topmost, c.topmost) << c.flags;
  }
}

// With no screens there is no geometry. Primary 7 is out of range and falls back to screens[0].
// Primary 1 targets the second screen's work area, 1280x1000 grown to {1918, -102, 1284, 1004}.
TEST(WindowModeTest, ScreensMissingOrPrimaryOutOfRange) {
  WindowModeInput input = Input(8 + 32 + 128, 0);
  input.screens.clear();
  EXPECT_FALSE(PlanWindowMode(input).geometry.has_value());
  input.screens = {kPrimary, kSecond};
  input.primary = 7;
  EXPECT_EQ(PlanWindowMode(input).geometry, (Rect{-2, -2, 1924, 1044}));
  input.primary = 1;
  EXPECT_EQ(PlanWindowMode(input).geometry, (Rect{1918, -102, 1284, 1004}));
}

// Although the normal flags hold 1, 2 and 32, full screen drops title bar and menu and covers the
// whole monitor plus the margin.
TEST(WindowModeTest, FullScreenIsTopmostWithoutChrome) {
  WindowModeInput input;
  input.flags = LayoutFlags(true, 1 + 2 + 8 + 32);
  input.screens = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}};
  const WindowModePlan plan = PlanWindowMode(input);
  EXPECT_FALSE(plan.title_bar);
  EXPECT_FALSE(plan.menu);
  EXPECT_EQ(plan.topmost, true);
  EXPECT_TRUE(plan.raise);
  EXPECT_EQ(plan.geometry, (Rect{-2, -2, 1924, 1084})) << "the task bar is covered";
}

// ApplyFlags returns whether the bar shows. Toggled gives the state a toggle would set, or nullopt
// when nothing can be toggled. A reveal survives the same flags reapplied, but a full-screen pass
// forgets it.
TEST(MenuBarStateTest, HiddenMenuRevealedAndHiddenAgain) {
  // "menu" false, "hidden-menu" true: no bar at the start; the gesture or the command shows
  // it, the next one hides it again.
  MenuBarState bar(true, true);
  const uint8_t normal = LayoutFlags(false, 1 + 8 + 32);
  EXPECT_FALSE(bar.ApplyFlags(normal));
  ASSERT_EQ(bar.Toggled(), true);
  bar.Set(true);
  EXPECT_TRUE(bar.shown());
  // A contents command applies the same flags again: the revealed bar stays.
  EXPECT_TRUE(bar.ApplyFlags(normal));
  ASSERT_EQ(bar.Toggled(), false);
  bar.Set(false);
  EXPECT_FALSE(bar.ApplyFlags(normal));
  // Switching to full screen and back lets the flags decide again.
  bar.Set(true);
  EXPECT_FALSE(bar.ApplyFlags(LayoutFlags(true, 0)));
  EXPECT_EQ(bar.Toggled(), true) << "a hidden menu can be revealed in full screen too";
  EXPECT_FALSE(bar.ApplyFlags(normal));

  // A window whose book has no hidden menu only follows the flags.
  MenuBarState plain(true, false);
  EXPECT_TRUE(plain.ApplyFlags(LayoutFlags(false, 1 + 2 + 8)));
  EXPECT_EQ(plain.Toggled(), std::nullopt);
  EXPECT_FALSE(plain.ApplyFlags(LayoutFlags(true, 1 + 2 + 8)));
}

}  // namespace
}  // namespace lumiread
