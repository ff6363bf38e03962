/*
 * Shows the summary entries as a list, with buttons to copy the whole summary text and to ask for
 * the current entry's deletion. Deletion is only requested, with the current row; the owner edits
 * the marks and calls ShowSummary again.
 */
#include "ui/marks/summary_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "marks/mark_items.h"

namespace lumiread {

SummaryDialog::SummaryDialog(QWidget* parent) : QDialog(parent), entries_(new QListWidget(this)) {
  setWindowTitle(tr("Конспект"));
  entries_->setWordWrap(true);
  entries_->setAlternatingRowColors(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  QPushButton* copy = buttons->addButton(tr("Копировать всё"), QDialogButtonBox::ActionRole);
  delete_ = buttons->addButton(tr("Удалить"), QDialogButtonBox::ActionRole);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(text_); });
  connect(delete_, &QPushButton::clicked, this, [this] {
    const int row = entries_->currentRow();
    if (row >= 0) emit EntryDeleteRequested(static_cast<size_t>(row));
  });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(entries_);
  layout->addWidget(buttons);
  resize(520, 420);
}

void SummaryDialog::ShowSummary(const BookMarks& marks) {
  const int row = entries_->currentRow();
  entries_->clear();
  for (const SummaryEntry& entry : marks.summary)
    entries_->addItem(QString::fromStdU16String(SummaryEntryLabel(entry)));
  // Keeps the row, clamped to the new end: with row 4 current and the last of 5 entries deleted,
  // row 3 is chosen; an empty list gives -1.
  entries_->setCurrentRow(std::min(row, entries_->count() - 1));
  delete_->setEnabled(entries_->count() > 0);
  text_ = QString::fromStdU16String(SummaryText(marks));
}

}  // namespace lumiread
