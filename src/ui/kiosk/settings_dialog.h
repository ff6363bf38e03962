// The adults' settings dialog ("Настройки"): change the adults' password, the classroom's
// settings, open the file manager, switch the computer off, switch reading aloud on or off, the
// window's scale ("Масштаб"), close. The dialog only reports the buttons; the main window does
// what they ask, the switch-off after its confirmation, and the reading feature keeps its own
// box and the window's layout its scale's choice (disabled until then).
#pragma once

#include <QDialog>

#include "ui/kiosk/kiosk_rules.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace lumiread {

class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // Laid out in dialog units of the dialog's font; shown window-modal with open().
  explicit SettingsDialog(QWidget* parent);

  QPushButton* button(SettingsControl control) const;
  QCheckBox* read_aloud_box() const { return read_aloud_; }
  QComboBox* scale() const { return scale_; }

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
  QPushButton* class_ = nullptr;
  QCheckBox* read_aloud_ = nullptr;
  QComboBox* scale_ = nullptr;
};

}  // namespace lumiread
