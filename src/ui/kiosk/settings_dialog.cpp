/*
 * Builds the adults' settings dialog from the kSettingsDialogControls table. The dialog font's
 * letter widths and height give the base units, every rectangle in the table is turned into
 * pixels, and the dialog takes a fixed size from kSettingsDialogUnits. The buttons only emit
 * signals. The scale box is filled here but left disabled for the window to bind, and button()
 * hands out the push buttons by table entry.
 */
#include "ui/kiosk/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace lumiread {

SettingsDialog::SettingsDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Настройки"));
  const QFontMetrics metrics(font());
  // All 52 letters are measured at once, as DialogBaseUnitsOf expects.
  const DialogBaseUnits base = DialogBaseUnitsOf(
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")),
      metrics.height());
  const Size size = DialogUnitsToPixels(kSettingsDialogUnits, base);
  setFixedSize(size.width, size.height);

  // The frame first, so that the buttons lie above it.
  QWidget* group = nullptr;
  for (const DialogControl& control : kSettingsDialogControls) {
    QWidget* widget = nullptr;
    // Every SettingsControl value has a case, so widget is never left null for setGeometry below.
    switch (control.control) {
      case SettingsControl::kGroup:
        widget = group = new QGroupBox(this);
        break;
      case SettingsControl::kClose:
        widget = close_ = new QPushButton(tr("Закрыть"), this);
        break;
      case SettingsControl::kChangePassword:
        widget = change_password_ = new QPushButton(tr("Изменить пароль..."), this);
        break;
      case SettingsControl::kFileManager:
        // The desktop's file manager at the reader's data folder.
        widget = file_manager_ = new QPushButton(tr("Открыть папку данных"), this);
        break;
      case SettingsControl::kShutDown:
        widget = shut_down_ = new QPushButton(tr("Выключить компьютер"), this);
        break;
      case SettingsControl::kReadAloud:
        widget = read_aloud_ = new QCheckBox(tr("Чтение вслух"), this);
        break;
      case SettingsControl::kClass:
        widget = class_ = new QPushButton(tr("Класс..."), this);
        break;
      case SettingsControl::kScaleLabel:
        widget = new QLabel(tr("Масштаб:"), this);
        break;
      case SettingsControl::kScale:
        widget = scale_ = new QComboBox(this);
        break;
      case SettingsControl::kScaleNote:
        widget = new QLabel(tr("Новый масштаб — со следующего запуска."), this);
        break;
    }
    const Rect pixels = DialogUnitsToPixels(control.units, base);
    widget->setGeometry(pixels.x, pixels.y, pixels.width, pixels.height);
  }
  connect(class_, &QPushButton::clicked, this, &SettingsDialog::ClassRequested);
  // The group box comes after some buttons in the table and would cover them; lowering it puts it
  // beneath every sibling.
  if (group != nullptr) group->lower();
  // Close is the default button, so Enter closes the dialog.
  close_->setDefault(true);
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
  connect(change_password_, &QPushButton::clicked, this, &SettingsDialog::ChangePasswordRequested);
  connect(file_manager_, &QPushButton::clicked, this, &SettingsDialog::FileManagerRequested);
  connect(shut_down_, &QPushButton::clicked, this, &SettingsDialog::ShutDownRequested);

  for (const int choice : kScaleChoices)
    scale_->addItem(choice == kAutomaticScale ? tr("Автоматически") : tr("%1 %").arg(choice), choice);
  scale_->setEnabled(false);  // until the window binds it to its setting
}

QPushButton* SettingsDialog::button(SettingsControl control) const {
  switch (control) {
    case SettingsControl::kClose:
      return close_;
    case SettingsControl::kChangePassword:
      return change_password_;
    case SettingsControl::kFileManager:
      return file_manager_;
    case SettingsControl::kShutDown:
      return shut_down_;
    case SettingsControl::kClass:
      return class_;
    case SettingsControl::kReadAloud:
    case SettingsControl::kGroup:
    case SettingsControl::kScaleLabel:
    case SettingsControl::kScale:
    case SettingsControl::kScaleNote:
      break;
  }
  // The read-aloud box, the frame, the label, the scale box and the note are not push buttons and
  // give null.
  return nullptr;
}

}  // namespace lumiread
