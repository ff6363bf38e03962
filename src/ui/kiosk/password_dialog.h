// Asks for the adults' password before a guarded action. The wrong tries in a row are
// counted across dialogs (PasswordAttempts, kept by the window); from the third on, the
// OK button waits out the pause with a countdown. Accepted only on the right password.
#pragma once

#include <QDialog>
#include <QTimer>

#include "parental/adult_password.h"
#include "ui/kiosk/kiosk_rules.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace lumiread {

class PasswordDialog : public QDialog {
  Q_OBJECT

 public:
  PasswordDialog(const AdultPassword& password, PasswordAttempts& attempts, QWidget* parent);

  QLineEdit* entry() const { return entry_; }
  QPushButton* ok_button() const { return ok_; }
  // The line under the entry: a wrong password, the wait, a damaged file.
  QString status() const;

 private:
  void OnOk();
  // Enables OK once the wait is over and shows the seconds left until then.
  void UpdateWait();

  const AdultPassword& password_;
  PasswordAttempts& attempts_;
  QLineEdit* entry_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* ok_ = nullptr;
  QTimer wait_timer_;
};

// Milliseconds of the steady clock the attempts count in.
int64_t PasswordClockMs();

}  // namespace lumiread
