/*
 * Builds the player's file dialogs and the box offered after a failed write; each opens without a
 * loop of its own and deletes itself when closed, so callers keep no pointer past closing.
 */
#include "ui/report/file_dialog.h"

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <utility>

namespace lumiread {

QString DocumentsFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // An empty documents location, or one that does not exist, falls back to the home folder.
  return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

QFileDialog* NewFileDialog(QWidget* parent, const QString& caption, const QString& start,
                           const QString& filter, FileDialogMode mode, const QString& default_suffix) {
  auto* dialog = new QFileDialog(parent, caption, start, filter);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
  dialog->setWindowModality(Qt::WindowModal);
  const bool save = mode == FileDialogMode::kSave;
  dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // An open dialog accepts only an existing file; a save dialog accepts any name.
  dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!default_suffix.isEmpty()) dialog->setDefaultSuffix(default_suffix);
  return dialog;
}

void OfferAnotherPlace(QWidget* parent, const QString& caption, const QString& text,
                       std::function<void()> again) {
  auto* box = new QMessageBox(QMessageBox::Warning, caption, text, QMessageBox::Cancel, parent);
  QPushButton* choose = box->addButton(QObject::tr("Выбрать другое место..."), QMessageBox::AcceptRole);
  box->setDefaultButton(choose);
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // The box is the context, so the connection goes with it; Cancel only closes the box, and again
  // runs only for the added button.
  QObject::connect(box, &QMessageBox::buttonClicked, box,
                   [choose, again = std::move(again)](QAbstractButton* button) {
                     if (button == choose) again();
                   });
  // open() returns at once; the reader's answer comes through buttonClicked.
  box->open();
}

}  // namespace lumiread
