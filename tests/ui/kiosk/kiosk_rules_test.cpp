#include "ui/model/kiosk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/settings_store.h"
#include "geometry_printers.h"
#include "ui/model/menu_model.h"
#include "ui/model/window_mode.h"

namespace lumiread {
namespace {

// A kiosk set-up from the book's keys and the command line, as the window builds it: the
// chrome, whether F11 works, the exit and shut-down items, the bar at the first showing and
// after the corner gesture.
TEST(KioskTest, ChromeCombinations) {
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
    EXPECT_EQ(DecideCommand(kCmdFullScreen, book, guards) == CommandAction::kToggleFullScreen,
              c.full_screen_command)
        << label;

    MenuEnvironment environment;
    environment.turn_off_mode = command_line.turn_off_mode;
    const Menu menu = chrome.build_menu ? BuildMenu(book, environment) : Menu();
    EXPECT_EQ(menu.Find(kCmdExit) != nullptr, c.exit_item) << label;
    EXPECT_EQ(menu.Find(kCmdTurnOff) != nullptr, c.turn_off_item) << label;

    MenuBarState bar(chrome.build_menu, book.GetBool(u"hidden-menu", false));
    EXPECT_EQ(bar.ApplyFlags(LayoutFlags(false, chrome.normal_flags)), c.bar_at_start) << label;
    EXPECT_EQ(bar.Toggled(), c.bar_after_gesture) << label;
  }
}

TEST(KioskTest, FullScreenIsTopmostWithoutChrome) {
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

TEST(KioskTest, HiddenMenuRevealedAndHiddenAgain) {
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

TEST(KioskTest, WhatWaitsForTheAdultsPassword) {
  struct Case {
    AdultAction action;
    bool password_set;
    bool turn_off_mode;
    bool asks;
  } cases[] = {
      {AdultAction::kSettings, false, false, false}, {AdultAction::kShutDown, false, true, false},
      {AdultAction::kExit, false, true, false},      {AdultAction::kRevealMenu, false, false, false},
      {AdultAction::kSettings, true, false, true},   {AdultAction::kShutDown, true, false, true},
      {AdultAction::kRevealMenu, true, false, true}, {AdultAction::kExit, true, false, false},
      {AdultAction::kExit, true, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NeedsAdultPassword(c.action, c.password_set, c.turn_off_mode), c.asks)
        << static_cast<int>(c.action) << c.password_set << c.turn_off_mode;
  }
}

TEST(KioskTest, WrongPasswordsInARowWaitLongerAndLonger) {
  PasswordAttempts attempts;
  int64_t now = 1'000'000;
  attempts.OnWrong(now);
  attempts.OnWrong(now);
  EXPECT_EQ(attempts.WaitMs(now), 0) << "two wrong tries are free";
  attempts.OnWrong(now);
  EXPECT_EQ(attempts.WaitMs(now), 30'000);
  EXPECT_EQ(attempts.WaitMs(now + 29'999), 1);
  now += 30'000;
  EXPECT_EQ(attempts.WaitMs(now), 0);
  attempts.OnWrong(now);
  EXPECT_EQ(attempts.WaitMs(now), 60'000);
  now += 60'000;
  attempts.OnWrong(now);
  EXPECT_EQ(attempts.WaitMs(now), 120'000);
  for (int i = 0; i < 40; ++i) attempts.OnWrong(now);
  EXPECT_EQ(attempts.WaitMs(now), PasswordAttempts::kLongestWaitMs) << "the wait never overflows";
  EXPECT_EQ(attempts.wrong_in_a_row(), 45);

  // The right password starts over: two more wrong ones are free again.
  attempts.OnRight();
  EXPECT_EQ(attempts.WaitMs(now), 0);
  attempts.OnWrong(now);
  attempts.OnWrong(now);
  EXPECT_EQ(attempts.WaitMs(now), 0);
}

TEST(KioskTest, NewPasswordForm) {
  EXPECT_EQ(DecidePasswordChange(u"мама", u"мама"), PasswordChange::kSet);
  EXPECT_EQ(DecidePasswordChange(u"мама", u"мамa"), PasswordChange::kMismatch);
  EXPECT_EQ(DecidePasswordChange(u"мама", u""), PasswordChange::kMismatch);
  EXPECT_EQ(DecidePasswordChange(u"", u""), PasswordChange::kRemove);
}

TEST(KioskTest, SettingsDialogInDialogUnits) {
  // The classic 8-point dialog font: 6 × 13 pixels per base unit.
  const DialogBaseUnits base = DialogBaseUnitsOf(6 * 52 + 10, 13);
  EXPECT_EQ(base, (DialogBaseUnits{6, 13}));
  EXPECT_EQ(DialogUnitsToPixels(kSettingsDialogUnits, base), (Size{330, 151}));
  const Rect pixels[] = {
      {128, 117, 75, 23}, {23, 21, 135, 23}, {23, 52, 135, 46}, {173, 52, 135, 46}, {11, 5, 309, 104}};
  for (size_t i = 0; i < kSettingsDialogControls.size(); ++i) {
    EXPECT_EQ(DialogUnitsToPixels(kSettingsDialogControls[i].units, base), pixels[i]) << i;
  }
  // A font that measures nothing still gives a usable unit.
  EXPECT_EQ(DialogBaseUnitsOf(0, 0), (DialogBaseUnits{1, 1}));
}

class FakePowerSwitch : public PowerSwitch {
 public:
  PowerOffAnswer AskLoginManager() override {
    calls.push_back("login manager");
    return login_manager;
  }
  PowerOffAnswer RunPowerOffCommand() override {
    calls.push_back("command");
    return command;
  }
  PowerOffAnswer login_manager;
  PowerOffAnswer command;
  std::vector<std::string> calls;
};

TEST(KioskTest, PowerOffAsksTheLoginManagerAndFallsBackOnlyWhenItIsAway) {
  FakePowerSwitch accepted;
  accepted.login_manager = {PowerOffResult::kRequested, ""};
  EXPECT_EQ(PowerOffComputer(accepted).result, PowerOffResult::kRequested);
  EXPECT_EQ(accepted.calls, (std::vector<std::string>{"login manager"}));

  FakePowerSwitch refused;
  refused.login_manager = {PowerOffResult::kRefused, "Access denied"};
  const PowerOffAnswer answer = PowerOffComputer(refused);
  EXPECT_EQ(answer.result, PowerOffResult::kRefused);
  EXPECT_EQ(answer.detail, "Access denied");
  EXPECT_EQ(refused.calls, (std::vector<std::string>{"login manager"})) << "a refusal is final";

  FakePowerSwitch away;
  away.command = {PowerOffResult::kRefused, "exit status 1"};
  EXPECT_EQ(PowerOffComputer(away).result, PowerOffResult::kRefused);
  EXPECT_EQ(away.calls, (std::vector<std::string>{"login manager", "command"}));
}

TEST(KioskTest, LoginManagerErrorsThatMeanNobodyAnswered) {
  EXPECT_EQ(LoginManagerErrorResult("org.freedesktop.DBus.Error.ServiceUnknown"),
            PowerOffResult::kUnreachable);
  EXPECT_EQ(LoginManagerErrorResult("org.freedesktop.DBus.Error.NoReply"), PowerOffResult::kUnreachable);
  EXPECT_EQ(LoginManagerErrorResult("org.freedesktop.DBus.Error.AccessDenied"), PowerOffResult::kRefused);
  EXPECT_EQ(LoginManagerErrorResult("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"),
            PowerOffResult::kRefused);
  EXPECT_EQ(LoginManagerErrorResult("org.freedesktop.login1.OperationInProgress"), PowerOffResult::kRefused);
  EXPECT_EQ(LoginManagerErrorResult(""), PowerOffResult::kRefused);
}

}  // namespace
}  // namespace lumiread
