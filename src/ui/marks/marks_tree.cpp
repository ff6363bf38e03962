/*
 * Fills a tree with an optional notice line and two group items, bookmarks then passages, whose
 * children are the marks in list order. Each mark item keeps its index into marks.marks under
 * kMarkRole. Notice and group items keep none, so MarkOf yields nothing for them and they raise no
 * signals. Choices and note or delete requests go out as that index; the tree never edits marks.
 */
#include "ui/marks/marks_tree.h"

#include <QMenu>

#include "marks/mark_items.h"
#include "ui/report/plain_text.h"

namespace lumiread {
namespace {

constexpr int kMarkRole = Qt::UserRole;

}  // namespace

MarksTree::MarksTree(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setFrameShape(QFrame::NoFrame);
  setContextMenuPolicy(Qt::CustomContextMenu);
  // Moving the current item to a mark opens its page; moving it to a group or to the notice emits
  // nothing.
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (const std::optional<size_t> mark = MarkOf(item)) emit MarkChosen(*mark);
  });
  // A click on the current item again goes back to its page.
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    // currentItemChanged does not fire for the item that is already current, so this re-emits for
    // it; a click on any other item is left to the handler above.
    if (item == currentItem()) {
      if (const std::optional<size_t> mark = MarkOf(item)) emit MarkChosen(*mark);
    }
  });
  connect(this, &QWidget::customContextMenuRequested, this, &MarksTree::ShowContextMenu);
}

void MarksTree::ShowMarks(const BookMarks& marks) {
  // The index chosen before clear is restored by index, not by mark. After deleting mark 1 of
  // marks 0 to 3, index 1 now shows what was mark 2; an index past the end leaves no item current.
  const std::optional<size_t> chosen = chosen_mark();
  // Filling the tree is no choice of the reader's.
  const QSignalBlocker block(this);
  clear();
  if (!notice_.isEmpty()) {
    auto* notice = new QTreeWidgetItem(this, {notice_});
    // Not selectable, and it carries no mark data, so choosing it emits nothing.
    notice->setFlags(Qt::ItemIsEnabled);
    notice->setToolTip(0, PlainToolTip(notice_));
  }
  for (const MarkKind kind : {MarkKind::kBookmark, MarkKind::kPassage}) {
    auto* group =
        new QTreeWidgetItem(this, {QString::fromStdU16String(std::u16string(MarkGroupLabel(kind)))});
    group->setFlags(Qt::ItemIsEnabled);
    for (size_t i = 0; i < marks.marks.size(); ++i) {
      const Mark& mark = marks.marks[i];
      if (mark.kind != kind) continue;
      auto* item = new QTreeWidgetItem(group, {QString::fromStdU16String(MarkItemLabel(mark))});
      // A mark's passage and note come from a page or a marks file: shown as written.
      item->setToolTip(0, PlainToolTip(QString::fromStdU16String(MarkItemTip(mark))));
      // The index into marks.marks, not the position in the group, because both kinds share one
      // list.
      item->setData(0, kMarkRole, QVariant::fromValue<qulonglong>(i));
    }
    group->setExpanded(true);
  }
  if (chosen) setCurrentItem(ItemOf(*chosen));
}

void MarksTree::SetNotice(const QString& notice) { notice_ = notice; }

std::optional<size_t> MarksTree::chosen_mark() const { return MarkOf(currentItem()); }

QTreeWidgetItem* MarksTree::ItemOf(size_t index) const {
  // Searches only one level below the top items, where the loop above puts every mark.
  for (int g = 0; g < topLevelItemCount(); ++g) {
    QTreeWidgetItem* group = topLevelItem(g);
    for (int i = 0; i < group->childCount(); ++i) {
      if (MarkOf(group->child(i)) == index) return group->child(i);
    }
  }
  return nullptr;
}

std::optional<size_t> MarksTree::MarkOf(const QTreeWidgetItem* item) {
  if (item == nullptr) return std::nullopt;
  const QVariant mark = item->data(0, kMarkRole);
  // Group and notice items hold no data under kMarkRole.
  if (!mark.isValid()) return std::nullopt;
  return static_cast<size_t>(mark.toULongLong());
}

void MarksTree::ShowContextMenu(const QPoint& position) {
  const std::optional<size_t> mark = MarkOf(itemAt(position));
  if (!mark) return;
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Captured by value, as it stood when the menu opened.
  const size_t index = *mark;
  menu->addAction(tr("Заметка..."), this, [this, index] { emit NoteRequested(index); });
  menu->addAction(tr("Удалить пометку"), this, [this, index] { emit DeleteRequested(index); });
  menu->popup(viewport()->mapToGlobal(position));
}

}  // namespace lumiread
