// The adults' settings dialog ("Настройки"): change the adults' password, open the file
// manager, switch the computer off, the window's scale ("Масштаб"), close. The dialog only
// reports the buttons; the main window does what they ask, the switch-off after its
// confirmation. The scale goes straight to the window's ScaleSetting (scale_setting.h); without
// one the choice is disabled.
#pragma once

#include <QDialog>

#include "ui/kiosk/kiosk_rules.h"

class QComboBox;
class QPushButton;

namespace lumiread {

class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // Laid out in dialog units of the dialog's font; shown window-modal with open().
  explicit SettingsDialog(QWidget* parent);

  QPushButton* button(SettingsControl control) const;
  QComboBox* scale() const { return scale_; }

 signals:
  void ChangePasswordRequested();
  void FileManagerRequested();
  void ShutDownRequested();

 private:
  QPushButton* close_ = nullptr;
  QPushButton* change_password_ = nullptr;
  QPushButton* file_manager_ = nullptr;
  QPushButton* shut_down_ = nullptr;
  QComboBox* scale_ = nullptr;
};

}  // namespace lumiread
