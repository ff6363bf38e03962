/*
 * Checks the kiosk's adult rules as plain functions: which adult actions wait for the password,
 * the growing wait after wrong passwords, the new-password form, the settings dialog's pixel
 * geometry from dialog units, and power-off. PowerOffComputer is driven through a fake PowerSwitch
 * that records each call in order, so a test can see whether the fallback command ran after the
 * login manager answered. The last two tests fix how login manager error names map to results and
 * how an elevated restart's argument list is built.
 */
#include "ui/kiosk/kiosk_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/geometry_printers.h"

namespace lumiread {
namespace {

// With a password set, every listed action asks for it except kExit outside turn-off mode; without
// a password, no action asks.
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
      {AdultAction::kExit, true, true, true},        {AdultAction::kDisk, true, false, true},
      {AdultAction::kRestart, true, false, true},    {AdultAction::kStatistics, true, false, true},
      {AdultAction::kDisk, false, false, false},     {AdultAction::kRestart, false, true, false},
  };
  for (const Case& c : cases) {
    // The streamed action number and the two flags name the failing row.
    EXPECT_EQ(NeedsAdultPassword(c.action, c.password_set, c.turn_off_mode), c.asks)
        << static_cast<int>(c.action) << c.password_set << c.turn_off_mode;
  }
  // Without a password a turned-off kiosk has no adult to ask: the disk stays closed.
  EXPECT_TRUE(RefusedWithoutPassword(AdultAction::kDisk, false, true));
  // A set password turns the refusal into a prompt, as the kDisk row of the table shows; outside
  // turn-off mode nothing is refused, and kSettings is not refused even in turn-off mode.
  EXPECT_FALSE(RefusedWithoutPassword(AdultAction::kDisk, true, true));
  EXPECT_FALSE(RefusedWithoutPassword(AdultAction::kDisk, false, false));
  EXPECT_FALSE(RefusedWithoutPassword(AdultAction::kSettings, false, true));
}

TEST(KioskTest, WrongPasswordsInARowWaitLongerAndLonger) {
  PasswordAttempts attempts;
  // Times are milliseconds; the start value only has to leave room for the additions below.
  int64_t now = 1'000'000;
  attempts.OnWrong(now);
  attempts.OnWrong(now);
  EXPECT_EQ(attempts.WaitMs(now), 0) << "two wrong tries are free";
  attempts.OnWrong(now);
  // The third wrong try in a row starts a 30 000 ms wait, counted from the time passed to OnWrong.
  EXPECT_EQ(attempts.WaitMs(now), 30'000);
  // The wait counts down with the clock: 29 999 ms later, 1 ms is left.
  EXPECT_EQ(attempts.WaitMs(now + 29'999), 1);
  now += 30'000;
  EXPECT_EQ(attempts.WaitMs(now), 0);
  attempts.OnWrong(now);
  // Each further wrong try doubles the wait: the fourth gives 60 000 ms and the fifth 120 000 ms.
  EXPECT_EQ(attempts.WaitMs(now), 60'000);
  now += 60'000;
  attempts.OnWrong(now);
  EXPECT_EQ(attempts.WaitMs(now), 120'000);
  // Forty more tries would double the wait far beyond any integer, yet WaitMs stops at the cap
  // while the count keeps rising: 5 + 40 = 45.
  for (int i = 0; i < 40; ++i) attempts.OnWrong(now);
  EXPECT_EQ(attempts.WaitMs(now), PasswordAttempts::kLongestWaitMs) << "the wait never overflows";
  EXPECT_EQ(attempts.wrong_in_a_row(), 45);

  // The right password starts over: two more wrong ones are free again.
  attempts.OnRight();
  // OnRight clears both the count and the pending wait.
  EXPECT_EQ(attempts.WaitMs(now), 0);
  attempts.OnWrong(now);
  attempts.OnWrong(now);
  EXPECT_EQ(attempts.WaitMs(now), 0);
}

// The first argument is the new password and the second its repeat. Two equal non-empty strings
// set it, any difference is a mismatch, and only two empty fields remove it.
TEST(KioskTest, NewPasswordForm) {
  EXPECT_EQ(DecidePasswordChange(u"мама", u"мама"), PasswordChange::kSet);
  // These two strings look alike but differ in one code unit, so the comparison goes by code
  // units, not appearance.
  EXPECT_EQ(DecidePasswordChange(u"мама", u"мамa"), PasswordChange::kMismatch);
  EXPECT_EQ(DecidePasswordChange(u"мама", u""), PasswordChange::kMismatch);
  EXPECT_EQ(DecidePasswordChange(u"", u""), PasswordChange::kRemove);
}

TEST(KioskTest, SettingsDialogInDialogUnits) {
  // The classic 8-point dialog font: 6 × 13 pixels per base unit.
  const DialogBaseUnits base = DialogBaseUnitsOf(6 * 52 + 10, 13);
  // A width of 6 × 52 + 10 = 322 and a height of 13 still give 6 × 13 base units.
  EXPECT_EQ(base, (DialogBaseUnits{6, 13}));
  EXPECT_EQ(DialogUnitsToPixels(kSettingsDialogUnits, base), (Size{330, 236}));
  const Rect pixels[] = {{128, 202, 75, 22}, {23, 21, 135, 23},  {173, 21, 135, 23}, {23, 52, 135, 46},
                         {173, 52, 135, 46}, {23, 106, 135, 22}, {11, 5, 309, 136},  {23, 153, 67, 16},
                         {90, 150, 135, 22}, {23, 177, 285, 13}};
  // This is asserted first so the loop below never reads past the expected array.
  ASSERT_EQ(std::size(pixels), kSettingsDialogControls.size());
  for (size_t i = 0; i < kSettingsDialogControls.size(); ++i) {
    EXPECT_EQ(DialogUnitsToPixels(kSettingsDialogControls[i].units, base), pixels[i]) << i;
  }
  // A font that measures nothing still gives a usable unit.
  EXPECT_EQ(DialogBaseUnitsOf(0, 0), (DialogBaseUnits{1, 1}));
}

// Returns the preset answer of each step and logs the steps in call order; an answer not set stays
// at its default.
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
  // An accepted request ends the sequence, so the command is never run.
  EXPECT_EQ(PowerOffComputer(accepted).result, PowerOffResult::kRequested);
  EXPECT_EQ(accepted.calls, (std::vector<std::string>{"login manager"}));

  FakePowerSwitch refused;
  refused.login_manager = {PowerOffResult::kRefused, "Access denied"};
  const PowerOffAnswer answer = PowerOffComputer(refused);
  EXPECT_EQ(answer.result, PowerOffResult::kRefused);
  EXPECT_EQ(answer.detail, "Access denied");
  EXPECT_EQ(refused.calls, (std::vector<std::string>{"login manager"})) << "a refusal is final";

  // The login manager's answer is left at its default, which PowerOffComputer takes as nobody
  // answering, so it runs the command and returns the command's answer.
  FakePowerSwitch away;
  away.command = {PowerOffResult::kRefused, "exit status 1"};
  EXPECT_EQ(PowerOffComputer(away).result, PowerOffResult::kRefused);
  EXPECT_EQ(away.calls, (std::vector<std::string>{"login manager", "command"}));
}

// Only ServiceUnknown and NoReply count as unreachable, which lets the command be tried; every
// other name, the empty one included, is a refusal.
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

TEST(KioskTest, ElevatedRestartPassesTheDisplayOn) {
  // The display variables go in front through env; the program path follows, and the remaining
  // arguments are passed unchanged, so "a b.vfs" stays one argument with its space.
  EXPECT_EQ(ElevatedRestartArguments("/opt/l/lumiread", {"/admin", "a b.vfs"}, ":0", "/x/.Xauthority"),
            (std::vector<std::string>{"env", "DISPLAY=:0", "XAUTHORITY=/x/.Xauthority", "/opt/l/lumiread",
                                      "/admin", "a b.vfs"}));
}

}  // namespace
}  // namespace lumiread
