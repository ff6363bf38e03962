// The kiosk in the window: the adults' password (asked before what waits for it, one question
// at a time, with the wrong-password wait), the adults' settings dialog with the file manager
// and the shut-down, the guarded close of a turn-off mode window, the restart as the
// administrator, and the machine's own description ("hardinfo").
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>

#include "parental/adult_password.h"
#include "ui/commands/command_dispatcher.h"
#include "ui/kiosk/kiosk_rules.h"
#include "ui/kiosk/system_power_switch.h"

class QWidget;

namespace lumiread {

class PasswordDialog;
class SettingsDialog;
class Reporter;

struct KioskSettings {
  bool turn_off_mode = false;  // the "/turnoffmode" option
  std::string password_path;   // the adults' password file (AdultPasswordPath)
  std::string program_path;    // what the restart as administrator starts
  std::string program_folder;  // where "hardinfo" lies
  std::string data_folder;     // the reader's files: what the file-manager button opens
};

// The desktop file of the desktop's program for folders (its file manager, as "xdg-mime query
// default inode/directory" names it); empty when there is none, or no xdg-mime.
QString FindFolderProgram();

class KioskController : public QObject, public AdultGate {
  Q_OBJECT

 public:
  // Dialogs and questions are owned by window; registers the kiosk's commands.
  KioskController(QWidget& window, const KioskSettings& settings, Reporter& reporter,
                  CommandDispatcher& commands);

  void RunAsAdult(AdultAction action, std::function<void()> then) override;

  // Whether a close the reader asked for (the window manager's button, Alt+F4) may go through
  // now. When it must wait for the password, the question opens and the window is closed again
  // once it is answered.
  bool MayClose();

  AdultPassword& adult_password() { return adult_password_; }
  // Where the shut-down goes; the system's own unless a test gives another. The switch must
  // outlive the controller.
  void SetPowerSwitch(PowerSwitch& power) { power_ = &power; }

 signals:
  // The elevated copy of the player started: this run ends.
  void ElevatedCopyStarted();
  // The adults' settings dialog opened: the features with a setting there show it.
  void SettingsDialogOpened(SettingsDialog* dialog);
  // The adults' settings dialog (owner) asked for the classroom's settings.
  void ClassSettingsRequested(QWidget* owner);

 private:
  void OpenSettingsDialog();
  // The data folder in the desktop's file manager (xdg-open); when the desktop names no program
  // for folders, a box owned by owner says so.
  void OpenFileManager(QWidget* owner);
  // "Выключить компьютер?" owned by owner; on Yes the power switch is asked.
  void ConfirmShutDown(QWidget* owner);
  // A refusal is reported in a box owned by owner; the player keeps running.
  void PowerOff(QWidget* owner);
  void RestartAsAdministrator();
  void ShowHardwareInfo();

  QWidget& window_;
  KioskSettings settings_;
  Reporter& reporter_;
  AdultPassword adult_password_;
  PasswordAttempts password_attempts_;
  QPointer<PasswordDialog> password_dialog_;  // the open password question, if any
  SystemPowerSwitch system_power_;
  PowerSwitch* power_ = &system_power_;
  // The adult allowed the close that waited for the password.
  bool close_allowed_ = false;
};

}  // namespace lumiread
