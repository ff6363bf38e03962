// The "Конспект" dialog: the passages the reader added to the summary, in order, with their
// pages; one can be deleted, all copied. It changes no marks itself: it signals the request.
#pragma once

#include <QDialog>
#include <cstddef>

#include "marks/book_marks.h"

class QListWidget;
class QPushButton;

namespace lumiread {

class SummaryDialog : public QDialog {
  Q_OBJECT

 public:
  explicit SummaryDialog(QWidget* parent = nullptr);

  // Shows the summary anew.
  void ShowSummary(const BookMarks& marks);

  QListWidget* entries() const { return entries_; }

 signals:
  void EntryDeleteRequested(size_t index);

 private:
  QListWidget* entries_;
  QPushButton* delete_;
  QString text_;  // the whole summary as copied
};

}  // namespace lumiread
