/*
 * Decisions for the kiosk that use no toolkit types: which adult actions need the password, a
 * wrong-password pause that doubles, rounding dialog units to pixels, the order of power-off
 * attempts and the arguments for an elevated restart. PasswordAttempts holds the only state; its
 * owner reports each check's result and asks WaitMs before the next.
 */
#include "ui/kiosk/kiosk_rules.h"

#include <algorithm>

namespace lumiread {

bool NeedsAdultPassword(AdultAction action, bool password_set, bool turn_off_mode) {
  if (!password_set) return false;
  // With a password set, every action but exit asks; exit asks only in turn-off mode.
  if (action == AdultAction::kExit) return turn_off_mode;
  return true;
}

bool RefusedWithoutPassword(AdultAction action, bool password_set, bool turn_off_mode) {
  // Only the disk action is ever refused, and only in turn-off mode with no password to unlock it.
  return action == AdultAction::kDisk && turn_off_mode && !password_set;
}

int64_t PasswordAttempts::WaitMs(int64_t now_ms) const { return std::max<int64_t>(0, next_try_ms_ - now_ms); }

void PasswordAttempts::OnWrong(int64_t now_ms) {
  ++wrong_in_a_row_;
  if (wrong_in_a_row_ < kFreeTries) return;
  int64_t wait = kFirstWaitMs;
  // Doubles once per wrong try past the third and stops at the cap: third wrong 30 s, fourth 60 s,
  // eighth 960 s clipped to 900 s.
  for (int i = kFreeTries; i < wrong_in_a_row_ && wait < kLongestWaitMs; ++i) wait *= 2;
  next_try_ms_ = now_ms + std::min(wait, kLongestWaitMs);
}

void PasswordAttempts::OnRight() {
  wrong_in_a_row_ = 0;
  next_try_ms_ = 0;
}

PasswordChange DecidePasswordChange(std::u16string_view entered, std::u16string_view repeated) {
  if (entered != repeated) return PasswordChange::kMismatch;
  return entered.empty() ? PasswordChange::kRemove : PasswordChange::kSet;
}

namespace {

// a × b / c rounded half away from zero, as dialog templates are mapped.
int MulDiv(int a, int b, int c) {
  const int64_t product = int64_t{a} * b;
  const int64_t half = c / 2;
  // Adding or subtracting half of c before the truncating division rounds halves away from zero:
  // 7×6/4 = 10.5 gives 11, −10.5 gives −11; callers pass c as 4 or 8.
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

DialogBaseUnits DialogBaseUnitsOf(int alphabet_width, int font_height) {
  // alphabet_width/26 is twice the average letter width, so (x+1)/2 halves it rounding up: 338
  // gives 13, then 7.
  return {std::max(1, (alphabet_width / 26 + 1) / 2), std::max(1, font_height)};
}

Rect DialogUnitsToPixels(const Rect& units, DialogBaseUnits base) {
  const int left = MulDiv(units.x, base.x, 4);
  const int top = MulDiv(units.y, base.y, 8);
  // Width and height are the rounded right and bottom edges minus left and top: base x 7, x 15 and
  // width 90 give left 26, right 184, width 158.
  return {left, top, MulDiv(units.x + units.width, base.x, 4) - left,
          MulDiv(units.y + units.height, base.y, 8) - top};
}

Size DialogUnitsToPixels(const Size& units, DialogBaseUnits base) {
  return {MulDiv(units.width, base.x, 4), MulDiv(units.height, base.y, 8)};
}

PowerOffAnswer PowerOffComputer(PowerSwitch& power) {
  PowerOffAnswer answer = power.AskLoginManager();
  if (answer.result != PowerOffResult::kUnreachable) return answer;
  return power.RunPowerOffCommand();
}

PowerOffResult LoginManagerErrorResult(std::string_view error_name) {
  static constexpr std::string_view kAway[] = {
      "org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
      "org.freedesktop.DBus.Error.NoServer",       "org.freedesktop.DBus.Error.Disconnected",
      "org.freedesktop.DBus.Error.NoReply",        "org.freedesktop.DBus.Error.Timeout",
      "org.freedesktop.DBus.Error.TimedOut",       "org.freedesktop.DBus.Error.UnknownMethod",
      "org.freedesktop.DBus.Error.UnknownObject",  "org.freedesktop.DBus.Error.UnknownInterface",
  };
  for (const std::string_view name : kAway) {
    if (error_name == name) return PowerOffResult::kUnreachable;
  }
  return PowerOffResult::kRefused;
}

std::vector<std::string> ElevatedRestartArguments(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  const std::string& display, const std::string& xauthority) {
  std::vector<std::string> out = {"env", "DISPLAY=" + display, "XAUTHORITY=" + xauthority, program};
  out.insert(out.end(), arguments.begin(), arguments.end());
  return out;
}

}  // namespace lumiread
