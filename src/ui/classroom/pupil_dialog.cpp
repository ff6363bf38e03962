/*
 * Shows the account's pupils to choose from and lets a new name be added. pupils_ and the list
 * rows are filled in the same order and grow together, so chosen() maps the current row back into
 * pupils_. OnAdd checks the typed name and asks the adults' password through a PasswordDialog when
 * NeedsAdultPassword requires it. AddTypedName then appends the name, selects it and emits
 * PupilAdded. ChoosePupil runs the dialog modally, saves each added name through that signal, and
 * returns the chosen pupil with a folder it made, otherwise the account's own pupil.
 */
#include "ui/classroom/pupil_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/settings_store.h"
#include "classroom/pupils.h"
#include "parental/adult_password.h"
#include "ui/kiosk/password_dialog.h"
#include "ui/report/reporter.h"

namespace lumiread {

PupilDialog::PupilDialog(std::vector<std::string> pupils, const AdultPassword& password, QWidget* parent)
    : QDialog(parent),
      pupils_(std::move(pupils)),
      password_(password),
      list_(new QListWidget(this)),
      new_name_(new QLineEdit(this)),
      add_(new QPushButton(tr("Добавить"), this)) {
  setWindowTitle(tr("Кто занимается?"));
  for (const std::string& name : pupils_) list_->addItem(QString::fromStdString(name));
  new_name_->setPlaceholderText(tr("Новое имя"));
  // Integer division halves kMaxPupilName, rounding an odd value down.
  new_name_->setMaxLength(static_cast<int>(kMaxPupilName) / 2);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  // OK starts disabled and then follows currentRow: -1, no selection, disables it.
  ok_->setEnabled(false);
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { ok_->setEnabled(row >= 0); });
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  add_->setEnabled(false);
  // Add is enabled only while the trimmed text is a valid pupil name not yet in pupils_.
  connect(new_name_, &QLineEdit::textChanged, this, [this] { add_->setEnabled(NewNameFits()); });
  connect(add_, &QPushButton::clicked, this, &PupilDialog::OnAdd);
  // Return reaches OnAdd even while Add is disabled, which is why OnAdd checks the name again.
  connect(new_name_, &QLineEdit::returnPressed, this, &PupilDialog::OnAdd);

  auto* adding = new QHBoxLayout();
  adding->addWidget(new_name_, 1);
  adding->addWidget(add_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Выбери своё имя:"), this));
  layout->addWidget(list_, 1);
  layout->addLayout(adding);
  layout->addWidget(buttons);
}

std::string PupilDialog::chosen() const {
  const int row = list_->currentRow();
  // Row -1 gives an empty string. Any other row indexes pupils_ because both grow only together.
  return row >= 0 ? pupils_[static_cast<size_t>(row)] : std::string();
}

bool PupilDialog::NewNameFits() const {
  const std::string name = new_name_->text().trimmed().toStdString();
  // Compared after trimming, so "Аня " matches an existing "Аня" and cannot be added.
  return IsPupilName(name) && std::find(pupils_.begin(), pupils_.end(), name) == pupils_.end();
}

void PupilDialog::OnAdd() {
  if (!NewNameFits()) return;
  if (!NeedsAdultPassword(AdultAction::kSettings, password_.IsSet())) {
    AddTypedName();
    return;
  }
  // Every question this dialog asks is given the same attempts_ member.
  auto* question = new PasswordDialog(password_, attempts_, this);
  question->setAttribute(Qt::WA_DeleteOnClose);
  // The name is added only when the password is accepted, and the field's text is read at that
  // moment.
  connect(question, &QDialog::accepted, this, &PupilDialog::AddTypedName);
  question->open();
}

void PupilDialog::AddTypedName() {
  const QString name = new_name_->text().trimmed();
  pupils_.push_back(name.toStdString());
  list_->addItem(name);
  // Selecting the new row fires currentRowChanged, which enables OK.
  list_->setCurrentRow(list_->count() - 1);
  new_name_->clear();
  emit PupilAdded(name);
}

PupilChoice ChoosePupil(const std::string& data_folder, const SettingsStore& book_info, SettingsStore& config,
                        const std::function<void()>& save_config, Reporter& reporter) {
  const PupilChoice own{AccountPupilName(), data_folder};
  // Without the question, or with nobody able to answer, the account's own pupil is used.
  if (!AsksForPupil(book_info, config) || !reporter.Interactive()) return own;
  const AdultPassword password(AdultPasswordPath(data_folder));
  PupilDialog dialog(ReadPupils(config), password);
  // The lambda captures config and save_config by reference, which holds because the dialog lives
  // only inside this call. Each name is saved at once, so it stays even if the dialog is then
  // cancelled.
  QObject::connect(&dialog, &PupilDialog::PupilAdded, [&](const QString& name) {
    AddPupil(config, name.toStdString());
    save_config();
  });
  // Before the window exists nothing else is to be done until the pupil is known.
  if (dialog.exec() != QDialog::Accepted || dialog.chosen().empty()) return own;
  PupilChoice choice{dialog.chosen(), PupilFolder(data_folder, dialog.chosen())};
  // If the folder cannot be made, a warning is logged and the account's own pupil is returned.
  if (MakePupilFolder(choice.folder)) return choice;
  reporter.Warn(QStringLiteral("cannot make %1; the account's own folder is used")
                    .arg(QString::fromStdString(choice.folder)));
  return own;
}

}  // namespace lumiread
