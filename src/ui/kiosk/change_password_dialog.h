// "Изменить пароль...": the new adults' password typed twice; both fields left empty take
// the password away. The dialog closes once the password is stored or removed, and stays
// open with the reason when it cannot be.
#pragma once

#include <QDialog>

#include "parental/adult_password.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace lumiread {

class ChangePasswordDialog : public QDialog {
  Q_OBJECT

 public:
  ChangePasswordDialog(AdultPassword& password, QWidget* parent);

  QLineEdit* entry() const { return entry_; }
  QLineEdit* repeat() const { return repeat_; }
  QPushButton* ok_button() const { return ok_; }
  QString status() const;

 private:
  void OnOk();

  AdultPassword& password_;
  QLineEdit* entry_ = nullptr;
  QLineEdit* repeat_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace lumiread
