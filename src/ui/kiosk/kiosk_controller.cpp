/*
 * Connects the kiosk commands to dialogs and actions, and serves as the dispatcher's adult gate.
 * RunAsAdult either refuses an action, runs it at once, or opens a single password question whose
 * acceptance runs it. MayClose sends a requested close through the same gate and relies on
 * close_allowed_ so that the repeated close passes. The settings dialog forwards its requests to
 * the file manager, the shut-down question and the class-settings signal. Power-off goes through
 * the replaceable power_ switch.
 */
#include "ui/kiosk/kiosk_controller.h"

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QWidget>
#include <string_view>

#include "folders/whole_file.h"
#include "platform/open_file.h"
#include "platform/process.h"
#include "ui/kiosk/change_password_dialog.h"
#include "ui/kiosk/elevated_restart.h"
#include "ui/kiosk/hardware_info.h"
#include "ui/kiosk/password_dialog.h"
#include "ui/kiosk/settings_dialog.h"
#include "ui/report/reporter.h"

namespace lumiread {
namespace {

// How long the desktop may take to name its program for folders.
constexpr int kFolderProgramQueryMs = 3000;

}  // namespace

QString FindFolderProgram() {
  QProcess query;
  query.setStandardErrorFile(QProcess::nullDevice());
  // Asks xdg-mime for the default handler of directories. Standard error is discarded, so only the
  // handler's name is read from standard output.
  query.start(QStringLiteral("xdg-mime"),
              {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("inode/directory")});
  // A query still running after 3 seconds is killed and then waited for, so the QProcess is not
  // destroyed while its process still runs.
  if (!query.waitForFinished(kFolderProgramQueryMs)) {
    query.kill();
    query.waitForFinished();
    return {};
  }
  if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) return {};
  return QString::fromUtf8(query.readAllStandardOutput()).trimmed();
}

KioskController::KioskController(QWidget& window, const KioskSettings& settings, Reporter& reporter,
                                 CommandDispatcher& commands)
    : window_(window), settings_(settings), reporter_(reporter), adult_password_(settings.password_path) {
  commands.SetAdultGate(this);
  // The table makes these wait for the password where they must.
  commands.On(CommandId::kOptions, [this] { OpenSettingsDialog(); });
  commands.On(CommandId::kTurnOff, [this] { ConfirmShutDown(&window_); });
  commands.On(CommandId::kExit, [this] {
    // This is set before the close so that MayClose lets the close through without asking again.
    close_allowed_ = true;
    window_.close();
  });
  commands.On(CommandId::kParentOptions, [this] { OpenSettingsDialog(); });
  commands.On(CommandId::kRestartAdmin, [this] { RestartAsAdministrator(); });
  commands.On(CommandId::kHardware, [this] { ShowHardwareInfo(); });
}

void KioskController::RunAsAdult(AdultAction action, std::function<void()> then) {
  // Refusal is checked before need, so an action that RefusedWithoutPassword rejects never reaches
  // the password question.
  if (RefusedWithoutPassword(action, adult_password_.IsSet(), settings_.turn_off_mode)) {
    reporter_.Tell(tr("Нужен пароль взрослых"),
                   tr("Здесь это можно сделать только с паролем взрослых. Взрослые задают его в настройках: "
                      "«Изменить пароль...»."));
    return;
  }
  if (!NeedsAdultPassword(action, adult_password_.IsSet(), settings_.turn_off_mode)) {
    then();
    return;
  }
  // One question at a time: a second gesture or command while it is open asks nothing more.
  if (password_dialog_ != nullptr && password_dialog_->isVisible()) {
    password_dialog_->raise();
    return;
  }
  // The callback runs only on accepted, so a cancelled question drops it. WA_DeleteOnClose frees
  // the dialog, after which the QPointer reads as null and the next request opens a new question.
  password_dialog_ = new PasswordDialog(adult_password_, password_attempts_, &window_);
  password_dialog_->setAttribute(Qt::WA_DeleteOnClose);
  connect(password_dialog_, &QDialog::accepted, this, std::move(then));
  password_dialog_->open();
}

bool KioskController::MayClose() {
  // A close that is already allowed, or one that needs no password, passes. Otherwise the question
  // opens and this close is refused, and the accepted callback closes the window again.
  if (close_allowed_ ||
      !NeedsAdultPassword(AdultAction::kExit, adult_password_.IsSet(), settings_.turn_off_mode))
    return true;
  RunAsAdult(AdultAction::kExit, [this] {
    close_allowed_ = true;
    window_.close();
  });
  return false;
}

void KioskController::OpenSettingsDialog() {
  auto* dialog = new SettingsDialog(&window_);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &SettingsDialog::ChangePasswordRequested, this, [this, dialog] {
    // The change dialog is owned by the settings dialog, so it stacks over that dialog and is
    // freed with it at the latest.
    auto* change = new ChangePasswordDialog(adult_password_, dialog);
    change->setAttribute(Qt::WA_DeleteOnClose);
    change->open();
  });
  connect(dialog, &SettingsDialog::FileManagerRequested, this, [this, dialog] { OpenFileManager(dialog); });
  connect(dialog, &SettingsDialog::ShutDownRequested, this, [this, dialog] { ConfirmShutDown(dialog); });
  connect(dialog, &SettingsDialog::ClassRequested, this,
          [this, dialog] { emit ClassSettingsRequested(dialog); });
  emit SettingsDialogOpened(dialog);
  dialog->open();
}

void KioskController::OpenFileManager(QWidget* owner) {
  const QString folder =
      settings_.data_folder.empty() ? QDir::homePath() : QString::fromStdString(settings_.data_folder);
  // An empty data folder falls back to the home directory. The folder is opened only when the
  // desktop names a folder program; an empty answer or a failed open falls through to the warning.
  if (!FindFolderProgram().isEmpty() && OpenWithDefaultProgram(folder.toStdString())) return;
  reporter_.Tell(tr("Файлы"),
                 tr("Папку «%1» открыть не удалось: на этом компьютере нет программы для просмотра папок "
                    "(файлового менеджера).")
                     .arg(folder),
                 QMessageBox::Warning, owner);
}

void KioskController::ConfirmShutDown(QWidget* owner) {
  // In a non-interactive run the question is never shown and nothing is shut down.
  if (!reporter_.Interactive()) {
    reporter_.Tell(tr("Выключение"), QStringLiteral("the computer is not shut down in a headless run"));
    return;
  }
  auto* box = new QMessageBox(QMessageBox::Warning, tr("Подтверждение"), tr("Выключить компьютер?"),
                              QMessageBox::Yes | QMessageBox::No, owner);
  box->setAttribute(Qt::WA_DeleteOnClose);
  connect(box, &QMessageBox::buttonClicked, this, [this, box](QAbstractButton* button) {
    // The owner of a failure box is the question's parent, which is the window or the settings
    // dialog that asked.
    if (box->standardButton(button) == QMessageBox::Yes) PowerOff(box->parentWidget());
  });
  box->open();
}

void KioskController::PowerOff(QWidget* owner) {
  // Only kRequested returns quietly. Any other result is reported with its detail, or with a
  // general reason when the detail is empty.
  const PowerOffAnswer answer = PowerOffComputer(*power_);
  // Accepted: the system closes the player as it shuts down.
  if (answer.result == PowerOffResult::kRequested) return;
  const QString reason =
      answer.detail.empty() ? tr("система не ответила или отказала") : QString::fromStdString(answer.detail);
  // Owned by the owner of the question: a box of the main window would be blocked while the
  // settings dialog is open.
  reporter_.Tell(tr("Выключение"), tr("Компьютер не выключен (%1). Программа продолжает работу.").arg(reason),
                 QMessageBox::Warning, owner);
}

void KioskController::RestartAsAdministrator() {
  // The checks run in order: already administrator, then no pkexec, then pkexec failing to start.
  // Each stops with a message, and only a successful start emits ElevatedCopyStarted.
  if (IsAdministrator()) {
    reporter_.Tell(tr("Информация"), tr("Программа уже запущена от имени администратора"));
    return;
  }
  const QString pkexec = FindPkexec();
  if (pkexec.isEmpty()) {
    reporter_.Tell(tr("Информация"),
                   tr("Перезапуск от имени администратора невозможен: в системе нет программы pkexec."));
    return;
  }
  if (!StartElevatedCopy(pkexec, settings_.program_path, {"/admin", "/nosplash"})) {
    reporter_.Tell(tr("Информация"), tr("Не удалось запустить pkexec."));
    return;
  }
  emit ElevatedCopyStarted();
}

void KioskController::ShowHardwareInfo() {
  // A missing file gives an empty text.
  const FileBuffer bytes = ReadWholeFile(HardwareInfoPath(settings_.program_folder));
  // The file's bytes are viewed as characters, without copying, for HardwareInfoText to decode.
  const std::u16string text =
      HardwareInfoText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  reporter_.Tell(tr("Информация об оборудовании"), QString::fromStdU16String(text));
}

}  // namespace lumiread
