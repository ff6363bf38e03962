// The two tree controls the book model fills: the table of contents and the parents'
// statistics. Items are QTreeWidgetItem pointers; the model's data rides in the item.
#pragma once

#include <QTreeWidget>
#include <vector>

#include "book/content_tree.h"
#include "stats/answer_log.h"
#include "stats/answer_tree.h"

namespace lumiread {

class ContentsTree : public QTreeWidget, public ContentTreeSink {
  Q_OBJECT

 public:
  explicit ContentsTree(QWidget* parent = nullptr);

  ContentTreeItem InsertItem(ContentTreeItem parent, const std::u16string& title, ContentNode* node) override;
  void Expand(ContentTreeItem item) override;
  void SelectItem(ContentTreeItem item) override;
  void EnsureVisible(ContentTreeItem item) override;

  // What the reader did with an entry's exercise, as its mark shows it.
  enum class Progress { kNone, kSolved, kTriedWrong };
  // Puts the mark of the progress before an entry (a check on green for solved, an
  // exclamation on orange for answered only wrongly), or takes it away; each mark is a disc
  // with a white rim, so that it reads on every row colour, the selection's included.
  static void MarkProgress(ContentTreeItem item, Progress progress);

  // The entry an item stands for; null for none.
  static ContentNode* NodeOf(const QTreeWidgetItem* item);
};

class StatisticsTree : public QTreeWidget, public AnswerTreeSink {
  Q_OBJECT

 public:
  explicit StatisticsTree(QWidget* parent = nullptr);

  AnswerTreeItem InsertItem(AnswerTreeItem parent, const std::u16string& label,
                            const AnswerEntry* entry) override;

  // Shows the logs anew, one top item each (the tree keeps no item of an earlier rendering).
  void Show(const std::vector<const AnswerLog*>& logs);

  // The entry an item shows; null for top, category and fixed items.
  static const AnswerEntry* EntryOf(const QTreeWidgetItem* item);
};

}  // namespace lumiread
