// The "Пометки" tab: the book's bookmarks and marked passages under two group items, each
// with its note. It signals the reader's choices by the mark's index; it changes no marks.
#pragma once

#include <QTreeWidget>
#include <cstddef>
#include <optional>

#include "marks/book_marks.h"

namespace lumiread {

class MarksTree : public QTreeWidget {
  Q_OBJECT

 public:
  explicit MarksTree(QWidget* parent = nullptr);

  // Shows the marks anew; the mark that was current stays current while its index is shown.
  void ShowMarks(const BookMarks& marks);
  // A line shown above the marks (empty: none), such as why the earlier marks file was set aside.
  void SetNotice(const QString& notice);

  // The mark of the current item; none for a group item or no item.
  std::optional<size_t> chosen_mark() const;
  // The item showing the mark at index; null when there is none.
  QTreeWidgetItem* ItemOf(size_t index) const;
  static std::optional<size_t> MarkOf(const QTreeWidgetItem* item);

 signals:
  // The reader chose a mark: its page should open.
  void MarkChosen(size_t index);
  // The reader asked to edit the mark's note, or to delete the mark (the item's context menu).
  void NoteRequested(size_t index);
  void DeleteRequested(size_t index);

 private:
  void ShowContextMenu(const QPoint& position);

  QString notice_;
};

}  // namespace lumiread
