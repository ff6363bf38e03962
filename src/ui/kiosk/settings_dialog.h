// The adults' settings dialog ("Настройки"): change the adults' password, the classroom's
// settings, open the file manager, switch the computer off, close. The dialog only reports the buttons; the main
// window does what they ask, the switch-off after its confirmation.
#pragma once

#include <QDialog>

#include "ui/kiosk/kiosk_rules.h"

class QPushButton;

namespace lumiread {

class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // Laid out in dialog units of the dialog's font; shown window-modal with open().
  explicit SettingsDialog(QWidget* parent);

  QPushButton* button(SettingsControl control) const;

 signals:
  void ChangePasswordRequested();
  void FileManagerRequested();
  void ShutDownRequested();
  void ClassRequested();

 private:
  QPushButton* close_ = nullptr;
  QPushButton* change_password_ = nullptr;
  QPushButton* file_manager_ = nullptr;
  QPushButton* shut_down_ = nullptr;
};

}  // namespace lumiread
