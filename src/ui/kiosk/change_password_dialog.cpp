/*
 * Builds a dialog with two masked entries, a plain-text status label and OK and Cancel buttons. On
 * OK, DecidePasswordChange chooses between a mismatch, removing the password and setting it,
 * through the AdultPassword the dialog was given. Success closes the dialog with accept(); a
 * failure leaves it open with the reason in the status label.
 */
#include "ui/kiosk/change_password_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/kiosk/kiosk_rules.h"

namespace lumiread {
namespace {

QLineEdit* PasswordEntry(QWidget* parent) {
  auto* entry = new QLineEdit(parent);
  entry->setEchoMode(QLineEdit::Password);
  // Both fields share the length limit from kiosk_rules.h, so a longer password cannot be typed
  // into either.
  entry->setMaxLength(kMaxPasswordLength);
  return entry;
}

}  // namespace

ChangePasswordDialog::ChangePasswordDialog(AdultPassword& password, QWidget* parent)
    : QDialog(parent), password_(password) {
  setWindowTitle(tr("Изменить пароль"));
  auto* layout = new QFormLayout(this);
  auto* hint = new QLabel(tr("Пароль спрашивается перед настройками, выключением, выходом и показом "
                             "скрытого меню. Оставьте оба поля пустыми, чтобы снять пароль."),
                          this);
  hint->setWordWrap(true);
  layout->addRow(hint);
  entry_ = PasswordEntry(this);
  repeat_ = PasswordEntry(this);
  layout->addRow(tr("Новый пароль:"), entry_);
  layout->addRow(tr("Ещё раз:"), repeat_);
  status_ = new QLabel(this);
  status_->setTextFormat(Qt::PlainText);  // may name the password file by its path
  status_->setWordWrap(true);
  layout->addRow(status_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  layout->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &ChangePasswordDialog::OnOk);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString ChangePasswordDialog::status() const { return status_->text(); }

void ChangePasswordDialog::OnOk() {
  const QString entered = entry_->text();
  ParentalError error = ParentalError::kNone;
  bool done = false;
  bool removing = false;
  // Both texts are compared as UTF-16. A mismatch clears only the repeat field and returns before
  // the stored password is touched.
  switch (DecidePasswordChange(entered.toStdU16String(), repeat_->text().toStdU16String())) {
    case PasswordChange::kMismatch:
      status_->setText(tr("Пароли не совпадают."));
      repeat_->clear();
      return;
    case PasswordChange::kRemove:
      removing = true;
      done = password_.Remove(&error);
      break;
    case PasswordChange::kSet: {
      // Set receives the password as UTF-8 bytes, with the length taken from the QByteArray rather
      // than from a terminating zero.
      const QByteArray bytes = entered.toUtf8();
      done = password_.Set(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &error);
      break;
    }
  }
  if (done) {
    accept();
    return;
  }
  // A failed removal always names the file. A failed set gets its own message for kNoMemory, and
  // any other error names the file.
  const QString path = QString::fromStdString(password_.path());
  if (removing) {
    status_->setText(tr("Пароль не снят: файл %1 не удаляется.").arg(path));
  } else if (error == ParentalError::kNoMemory) {
    status_->setText(tr("Не хватает памяти, чтобы сохранить пароль."));
  } else {
    status_->setText(tr("Пароль не сохранён: файл %1 не записывается.").arg(path));
  }
}

}  // namespace lumiread
