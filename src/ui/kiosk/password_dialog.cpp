/*
 * A password prompt that checks the typed text against AdultPassword and reports each result to a
 * shared PasswordAttempts, so the pause carries over from one dialog to the next. A one-second
 * QTimer drives UpdateWait, which keeps OK disabled and counts down until WaitMs reaches zero.
 */
#include "ui/kiosk/password_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>

namespace lumiread {
namespace {

constexpr int kCountdownMs = 1000;

}  // namespace

int64_t PasswordClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

PasswordDialog::PasswordDialog(const AdultPassword& password, PasswordAttempts& attempts, QWidget* parent)
    : QDialog(parent), password_(password), attempts_(attempts) {
  setWindowTitle(tr("Пароль"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Введите пароль взрослых:"), this));
  entry_ = new QLineEdit(this);
  entry_->setEchoMode(QLineEdit::Password);
  entry_->setMaxLength(kMaxPasswordLength);
  layout->addWidget(entry_);
  status_ = new QLabel(this);
  status_->setTextFormat(Qt::PlainText);  // may name the password file by its path
  status_->setWordWrap(true);
  layout->addWidget(status_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &PasswordDialog::OnOk);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  wait_timer_.setInterval(kCountdownMs);
  connect(&wait_timer_, &QTimer::timeout, this, &PasswordDialog::UpdateWait);
  // Called here so a dialog opened during a pause starts with OK disabled and the countdown
  // running.
  UpdateWait();
}

QString PasswordDialog::status() const { return status_->text(); }

void PasswordDialog::OnOk() {
  // Ignores an accept that arrives while the pause still runs.
  if (attempts_.WaitMs(PasswordClockMs()) > 0) return;
  const QByteArray typed = entry_->text().toUtf8();
  // Cleared before the check so the typed text never stays in the field, whatever the result.
  entry_->clear();
  ParentalError error = ParentalError::kNone;
  if (password_.Check(std::string_view(typed.constData(), static_cast<size_t>(typed.size())), &error)) {
    attempts_.OnRight();
    accept();
    return;
  }
  const QString path = QString::fromStdString(password_.path());
  switch (error) {
    case ParentalError::kWrongPassword:
      // Only a wrong password counts toward the pause; a damaged, unreadable or memory-short check
      // leaves the count alone.
      attempts_.OnWrong(PasswordClockMs());
      status_->setText(tr("Неверный пароль."));
      // Below the third wrong try WaitMs is 0 and the timer idle, so the wrong-password line
      // stays.
      UpdateWait();
      break;
    case ParentalError::kDamaged:
      status_->setText(tr("Файл пароля повреждён: %1. Удалите его, чтобы снять пароль.").arg(path));
      break;
    case ParentalError::kNoMemory:
      status_->setText(tr("Не хватает памяти, чтобы проверить пароль."));
      break;
    default:
      status_->setText(tr("Файл пароля не читается: %1.").arg(path));
      break;
  }
}

void PasswordDialog::UpdateWait() {
  const int64_t wait = attempts_.WaitMs(PasswordClockMs());
  ok_->setEnabled(wait == 0);
  if (wait == 0) {
    // The countdown is over: its last second must not stay on the screen.
    if (wait_timer_.isActive()) status_->setText(tr("Можно попробовать ещё раз."));
    wait_timer_.stop();
    return;
  }
  // Rounded up to whole seconds: 1500 ms shows 2, 1000 ms shows 1.
  const int seconds = static_cast<int>((wait + 999) / 1000);
  status_->setText(tr("Неверный пароль. Следующая попытка через %n с.", nullptr, seconds));
  // Started only when idle, so the ticks keep their one-second spacing.
  if (!wait_timer_.isActive()) wait_timer_.start();
}

}  // namespace lumiread
