/*
 * Edits the class server connection, this computer's class and machine names, and the pupil list
 * of this account; all state lives in the widgets, and the caller reads settings(), password(),
 * ask_pupil() and pupils() once the dialog is accepted. The saved password is never shown:
 * password() tells apart keep it (none), forget it (empty) and replace it (the text typed). A
 * pupil can be added only when the trimmed name passes IsPupilName and is not already listed;
 * remove acts on the current row.
 */
#include "ui/classroom/class_settings_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "classroom/pupils.h"

namespace lumiread {
namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }
// Every text field except the password is trimmed of surrounding blanks.
std::string Text(const QLineEdit* field) { return field->text().trimmed().toStdString(); }

}  // namespace

ClassSettingsDialog::ClassSettingsDialog(const ClassSettings& settings, bool has_password, bool ask_pupil,
                                         const std::vector<std::string>& pupils, QWidget* parent)
    : QDialog(parent),
      has_password_(has_password),
      host_(new QLineEdit(Text(settings.host), this)),
      port_(new QSpinBox(this)),
      database_(new QLineEdit(Text(settings.database), this)),
      user_(new QLineEdit(Text(settings.user), this)),
      password_(new QLineEdit(this)),
      forget_password_(new QCheckBox(tr("Забыть сохранённый пароль"), this)),
      class_name_(new QLineEdit(Text(settings.class_name), this)),
      machine_(new QLineEdit(Text(settings.machine), this)),
      ask_(new QCheckBox(tr("Спрашивать при запуске, кто занимается"), this)),
      pupil_list_(new QListWidget(this)),
      new_pupil_(new QLineEdit(this)),
      add_pupil_(new QPushButton(tr("Добавить"), this)),
      remove_pupil_(new QPushButton(tr("Удалить"), this)) {
  setWindowTitle(tr("Класс"));
  // The range of TCP port numbers, so settings() cannot return 0.
  port_->setRange(1, 65535);
  port_->setValue(settings.port);
  host_->setPlaceholderText(tr("этот компьютер"));
  database_->setPlaceholderText(tr("пусто: ответы не отправляются"));
  user_->setPlaceholderText(tr("имя входа в систему"));
  password_->setEchoMode(QLineEdit::Password);
  // The placeholder tells apart a stored password, which empty text keeps, from none at all.
  password_->setPlaceholderText(has_password ? tr("сохранён; пусто: не менять") : tr("из ~/.pgpass"));
  // Forgetting makes sense only when a password is stored.
  forget_password_->setVisible(has_password);
  // The placeholder shows what MachineName gives for an empty argument.
  machine_->setPlaceholderText(Text(MachineName({})));
  ask_->setChecked(ask_pupil);
  for (const std::string& name : pupils) pupil_list_->addItem(Text(name));
  new_pupil_->setPlaceholderText(tr("Новое имя"));

  auto* server = new QGroupBox(tr("Сервер класса (PostgreSQL)"), this);
  auto* server_form = new QFormLayout(server);
  server_form->addRow(tr("Адрес:"), host_);
  server_form->addRow(tr("Порт:"), port_);
  server_form->addRow(tr("База данных:"), database_);
  server_form->addRow(tr("Пользователь:"), user_);
  server_form->addRow(tr("Пароль:"), password_);
  server_form->addRow(QString(), forget_password_);
  auto* names = new QGroupBox(tr("Этот компьютер"), this);
  auto* names_form = new QFormLayout(names);
  names_form->addRow(tr("Класс:"), class_name_);
  names_form->addRow(tr("Компьютер:"), machine_);
  auto* pupils_box = new QGroupBox(tr("Ученики этой учётной записи"), this);
  auto* adding = new QHBoxLayout();
  adding->addWidget(new_pupil_, 1);
  adding->addWidget(add_pupil_);
  adding->addWidget(remove_pupil_);
  auto* pupils_layout = new QVBoxLayout(pupils_box);
  pupils_layout->addWidget(ask_);
  pupils_layout->addWidget(pupil_list_);
  pupils_layout->addLayout(adding);

  const auto name_fits = [this] {
    const std::string name = Text(new_pupil_);
    // MatchExactly compares case-sensitively, so two names differing only in case can both be
    // listed.
    return IsPupilName(name) && pupil_list_->findItems(Text(name), Qt::MatchExactly).isEmpty();
  };
  // Add waits for a fitting name and remove for a current row.
  add_pupil_->setEnabled(false);
  remove_pupil_->setEnabled(false);
  connect(new_pupil_, &QLineEdit::textChanged, this,
          [this, name_fits] { add_pupil_->setEnabled(name_fits()); });
  connect(add_pupil_, &QPushButton::clicked, this, [this, name_fits] {
    // Checked again on click so that a duplicate or invalid name is never added even if the button
    // state lags.
    if (!name_fits()) return;
    pupil_list_->addItem(new_pupil_->text().trimmed());
    // Clearing the field emits textChanged, which re-runs the check for the add button.
    new_pupil_->clear();
  });
  connect(pupil_list_, &QListWidget::currentRowChanged, this,
          [this](int row) { remove_pupil_->setEnabled(row >= 0); });
  connect(remove_pupil_, &QPushButton::clicked, this, [this] { delete pupil_list_->currentItem(); });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(server);
  layout->addWidget(names);
  layout->addWidget(pupils_box, 1);
  layout->addWidget(buttons);
}

ClassSettings ClassSettingsDialog::settings() const {
  // Fields not named keep their defaults; the password goes through password() instead.
  return {.host = Text(host_),
          .port = port_->value(),
          .database = Text(database_),
          .user = Text(user_),
          .class_name = Text(class_name_),
          .machine = Text(machine_)};
}

std::optional<std::string> ClassSettingsDialog::password() const {
  // Forget wins over anything typed in the password field.
  if (has_password_ && forget_password_->isChecked()) return std::string();
  // A password may begin or end with blanks: it is taken as typed.
  if (password_->text().isEmpty()) return std::nullopt;
  return password_->text().toStdString();
}

bool ClassSettingsDialog::ask_pupil() const { return ask_->isChecked(); }

std::vector<std::string> ClassSettingsDialog::pupils() const {
  std::vector<std::string> names;
  for (int row = 0; row < pupil_list_->count(); ++row)
    names.push_back(pupil_list_->item(row)->text().toStdString());
  return names;
}

}  // namespace lumiread
