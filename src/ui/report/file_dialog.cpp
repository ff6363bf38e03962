#include "ui/report/file_dialog.h"

#include <QDir>
#include <QStandardPaths>

namespace lumiread {

QString DocumentsFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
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
  dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!default_suffix.isEmpty()) dialog->setDefaultSuffix(default_suffix);
  return dialog;
}

}  // namespace lumiread
