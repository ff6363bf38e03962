/*
 * Builds the start dialog from a RecentBooks copy: a welcome label, the recent books whose files
 * still exist (or a note that there are none), and Open, Browse and Cancel buttons. Opening a
 * listed book and picking a file both end in Choose, which stores the path, emits BookChosen and
 * accepts. ChooseBookToOpen runs the dialog modally and returns that path or nullopt.
 */
#include "ui/open/open_book_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <utility>

#include "ui/report/file_dialog.h"
#include "ui/report/plain_text.h"

namespace lumiread {

OpenBookDialog::OpenBookDialog(RecentBooks recent, QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Lumiread — открыть книгу"));
  auto* layout = new QVBoxLayout(this);
  // A start without a book is the usual start of a program opened from the desktop: a welcome,
  // not an error.
  auto* intro = new QLabel(tr("<b>Здравствуйте!</b><br>Выберите книгу, чтобы начать чтение: одну из недавних "
                              "или файл книги на диске."),
                           this);
  intro->setTextFormat(Qt::RichText);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  // Dropped before listing, so every row and browse_folder_ come from files that exist as the
  // dialog opens.
  recent.DropMissing();
  auto* heading = new QLabel(tr("Недавние книги"), this);
  layout->addWidget(heading);
  recent_list_ = new QListWidget(this);
  recent_list_->setSpacing(2);  // each book's two lines apart from the next book's
  heading->setBuddy(recent_list_);
  for (const std::string& path : recent.paths()) {
    const RecentBookLine line = DescribeRecentBook(path);
    const QString file =
        tr("%1 — %2").arg(QString::fromStdString(line.file_name), QString::fromStdString(line.folder));
    const QString title = QString::fromStdString(recent.TitleOf(path));
    // By its title, with its file beside; a book recorded before titles were kept by its file.
    auto* item = new QListWidgetItem(title.isEmpty() ? file : tr("%1\n%2").arg(title, file), recent_list_);
    // The full path rides on the item under Qt::UserRole, and OnOpenRecent reads it back from
    // there rather than from the shown text.
    item->setData(Qt::UserRole, QString::fromStdString(path));
    item->setToolTip(PlainToolTip(QString::fromStdString(path)));
  }
  layout->addWidget(recent_list_);
  no_recent_ = new QLabel(tr("Недавних книг нет."), this);
  layout->addWidget(no_recent_);
  // With no rows the list hides and the note shows instead; Open stays disabled and Browse becomes
  // the default button.
  const bool any = recent_list_->count() > 0;
  recent_list_->setVisible(any);
  no_recent_->setVisible(!any);
  if (any) {
    recent_list_->setCurrentRow(0);
    // paths() is not empty here, since the list got one row per path; for
    // "/home/reader/Books/a.vfs" the file dialog starts in "/home/reader/Books".
    browse_folder_ = DescribeRecentBook(recent.paths().front()).folder;
  }

  auto* buttons = new QDialogButtonBox(this);
  open_ = buttons->addButton(tr("Открыть"), QDialogButtonBox::AcceptRole);
  browse_ = buttons->addButton(tr("Открыть книгу..."), QDialogButtonBox::ActionRole);
  buttons->addButton(tr("Отмена"), QDialogButtonBox::RejectRole);
  open_->setEnabled(any);
  open_->setDefault(any);
  browse_->setDefault(!any);
  layout->addWidget(buttons);

  connect(recent_list_, &QListWidget::currentRowChanged, this,
          [this](int row) { open_->setEnabled(row >= 0); });
  connect(recent_list_, &QListWidget::itemActivated, this, [this] { OnOpenRecent(); });
  connect(open_, &QPushButton::clicked, this, [this] { OnOpenRecent(); });
  connect(browse_, &QPushButton::clicked, this, [this] { OnBrowse(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  resize(560, sizeHint().height());
}

void OpenBookDialog::OnOpenRecent() {
  const QListWidgetItem* item = recent_list_->currentItem();
  // With no current item, Enter or Open does nothing and the dialog stays open.
  if (item != nullptr) Choose(item->data(Qt::UserRole).toString());
}

void OpenBookDialog::OnBrowse() {
  QStringList patterns;
  for (std::string_view pattern : kBookFilePatterns)
    patterns << QString::fromUtf8(pattern.data(), pattern.size());
  // Starts in the newest book's folder, or in the home folder when no recent book was listed.
  QFileDialog* dialog =
      NewFileDialog(this, tr("Открыть книгу"),
                    browse_folder_.empty() ? QDir::homePath() : QString::fromStdString(browse_folder_), {},
                    FileDialogMode::kOpen);
  // The first filter joins kBookFilePatterns with spaces: "*.vfs *.lumiread *.exe".
  dialog->setNameFilters({tr("Книги (%1)").arg(patterns.join(QLatin1Char(' '))), tr("Все файлы (*)")});
  connect(dialog, &QFileDialog::fileSelected, this, &OpenBookDialog::Choose);
  // The start dialog waits for the reader anyway; the file dialog deletes itself as it ends.
  dialog->exec();
}

void OpenBookDialog::Choose(const QString& path) {
  chosen_ = path.toStdString();
  // BookChosen is emitted before accept, while the dialog is still running.
  emit BookChosen(path);
  accept();
}

std::optional<std::string> ChooseBookToOpen(const std::string& recent_books_path) {
  OpenBookDialog dialog(LoadRecentBooks(recent_books_path));
  // Rejected (Cancel, Escape, closing the window) gives nullopt; otherwise chosen_ holds the path
  // Choose stored.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.chosen();
}

}  // namespace lumiread
