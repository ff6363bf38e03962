// The kiosk's decisions without a toolkit: which actions wait for the adults' password,
// how wrong passwords slow down the next try, the layout of the adults' settings dialog and the
// window scales it offers, how
// the computer is asked to switch off, and what starts the player again as the administrator.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/commands/adult_action.h"
#include "ui/geometry/geometry.h"

namespace lumiread {

// Whether the action waits for the adults' password. Without a password nothing does;
// closing the window asks only in turn-off mode (the program's own ends, such as a
// termination request, are never asked about).
bool NeedsAdultPassword(AdultAction action, bool password_set, bool turn_off_mode = false);

// Whether the action is refused outright: a dialog that reaches the disk in turn-off mode
// while no password is set, when there is no adult to ask.
bool RefusedWithoutPassword(AdultAction action, bool password_set, bool turn_off_mode);

// Wrong passwords in a row: from the third on, each one makes the next try wait, 30 s
// after the third and twice as long after every further one, at most 15 minutes. A right
// password starts over. Times are milliseconds of a clock that does not go back.
class PasswordAttempts {
 public:
  static constexpr int kFreeTries = 3;
  static constexpr int64_t kFirstWaitMs = 30'000;
  static constexpr int64_t kLongestWaitMs = 15 * 60'000;

  // Milliseconds until the next try may be made; 0 when it may be made now.
  int64_t WaitMs(int64_t now_ms) const;
  void OnWrong(int64_t now_ms);
  void OnRight();
  int wrong_in_a_row() const { return wrong_in_a_row_; }

 private:
  int wrong_in_a_row_ = 0;
  int64_t next_try_ms_ = 0;
};

// The new-password form: both fields empty take the password away.
// The longest password the dialogs take: longer input is no password anyone typed, and it
// would only make each check slower.
inline constexpr int kMaxPasswordLength = 256;

enum class PasswordChange { kSet, kRemove, kMismatch };
PasswordChange DecidePasswordChange(std::u16string_view entered, std::u16string_view repeated);

// The adults' settings dialog ("Настройки"), in dialog units: a quarter of the font's
// average character width across, an eighth of its height down.
enum class SettingsControl {
  kClose,
  kChangePassword,
  kFileManager,
  kShutDown,
  kReadAloud,
  kClass,
  kGroup,
  kScaleLabel,  // "Масштаб:", the scale's choice beside it and a note under them
  kScale,
  kScaleNote,
};
struct DialogControl {
  SettingsControl control;
  Rect units;
};
// The classroom's row ("Класс...") is the player's own, below the dialog's first two; the
// window's scale under the frame.
inline constexpr Size kSettingsDialogUnits{220, 145};
inline constexpr std::array<DialogControl, 10> kSettingsDialogControls{{
    {SettingsControl::kClose, {85, 124, 50, 14}},
    {SettingsControl::kChangePassword, {15, 13, 90, 14}},
    {SettingsControl::kReadAloud, {115, 13, 90, 14}},
    {SettingsControl::kFileManager, {15, 32, 90, 28}},
    {SettingsControl::kShutDown, {115, 32, 90, 28}},
    {SettingsControl::kClass, {15, 65, 90, 14}},
    {SettingsControl::kGroup, {7, 3, 206, 84}},
    {SettingsControl::kScaleLabel, {15, 94, 45, 10}},
    {SettingsControl::kScale, {60, 92, 90, 14}},
    {SettingsControl::kScaleNote, {15, 109, 190, 8}},
}};

// The window's scale the dialog offers: automatic (0), else a percentage.
inline constexpr int kAutomaticScale = 0;
inline constexpr std::array<int, 6> kScaleChoices{kAutomaticScale, 100, 125, 150, 200, 300};

// The pixels of one dialog unit times 4 across and times 8 down.
struct DialogBaseUnits {
  int x = 0;
  int y = 0;
  friend bool operator==(const DialogBaseUnits&, const DialogBaseUnits&) = default;
};
// From the width of the 52 letters "A"…"Z", "a"…"z" in the dialog's font and its height.
DialogBaseUnits DialogBaseUnitsOf(int alphabet_width, int font_height);
// A rectangle in dialog units in pixels; each edge is rounded on its own, so that
// neighbouring controls keep their spacing.
Rect DialogUnitsToPixels(const Rect& units, DialogBaseUnits base);
Size DialogUnitsToPixels(const Size& units, DialogBaseUnits base);

// Switching the computer off: the login manager is asked first; only when it cannot be
// reached at all is the system's power-off command run. A refusal by either is final.
enum class PowerOffResult {
  kRequested,    // the system accepted; it closes the player as it shuts down
  kRefused,      // the system said no (not allowed, blocked by another user)
  kUnreachable,  // no answer: no system bus, no login manager, no command
};
struct PowerOffAnswer {
  PowerOffResult result = PowerOffResult::kUnreachable;
  std::string detail;  // the system's reason, for the reader and the log; may be empty
};

class PowerSwitch {
 public:
  virtual ~PowerSwitch() = default;
  // The login manager's power-off, without asking anyone for a password: an
  // authentication window could open behind a topmost kiosk and never be seen.
  virtual PowerOffAnswer AskLoginManager() = 0;
  // The system's power-off command.
  virtual PowerOffAnswer RunPowerOffCommand() = 0;
};

PowerOffAnswer PowerOffComputer(PowerSwitch& power);

// The login manager's error reply by its D-Bus error name: no bus, no login manager on it,
// no answer in time or no such method is kUnreachable; any other error is the system's
// refusal.
PowerOffResult LoginManagerErrorResult(std::string_view error_name);

// What pkexec is given to start program with arguments as the administrator: pkexec clears
// the environment, so "env" passes the display on ("DISPLAY=...", "XAUTHORITY=...") and then
// starts the program.
std::vector<std::string> ElevatedRestartArguments(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  const std::string& display, const std::string& xauthority);

}  // namespace lumiread
