#include "ui/views/book_trees.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace lumiread {
namespace {

QTreeWidgetItem* Insert(QTreeWidget* tree, void* parent, const std::u16string& label, const void* data) {
  auto* item = parent == nullptr ? new QTreeWidgetItem(tree)
                                 : new QTreeWidgetItem(static_cast<QTreeWidgetItem*>(parent));
  item->setText(0, QString::fromStdU16String(label));
  item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(data)));
  return item;
}

const void* DataOf(const QTreeWidgetItem* item) {
  return item == nullptr ? nullptr
                         : reinterpret_cast<const void*>(item->data(0, Qt::UserRole).value<quintptr>());
}

void Configure(QTreeWidget* tree) {
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  tree->setFrameShape(QFrame::NoFrame);
}

}  // namespace

ContentsTree::ContentsTree(QWidget* parent) : QTreeWidget(parent) { Configure(this); }

ContentTreeItem ContentsTree::InsertItem(ContentTreeItem parent, const std::u16string& title,
                                         ContentNode* node) {
  return Insert(this, parent, title, node);
}

void ContentsTree::Expand(ContentTreeItem item) {
  if (item != nullptr) static_cast<QTreeWidgetItem*>(item)->setExpanded(true);
}

void ContentsTree::SelectItem(ContentTreeItem item) {
  if (item != nullptr) setCurrentItem(static_cast<QTreeWidgetItem*>(item));
}

void ContentsTree::EnsureVisible(ContentTreeItem item) {
  if (item != nullptr) scrollToItem(static_cast<QTreeWidgetItem*>(item));
}

void ContentsTree::MarkAnsweredRight(ContentTreeItem item, bool right) {
  if (item == nullptr) return;
  // Drawn rather than taken from the style, so that every style shows the same mark.
  static const QIcon kCheck = [] {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x2E, 0x7D, 0x32), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
    return QIcon(pixmap);
  }();
  static_cast<QTreeWidgetItem*>(item)->setIcon(0, right ? kCheck : QIcon());
}

ContentNode* ContentsTree::NodeOf(const QTreeWidgetItem* item) {
  return static_cast<ContentNode*>(const_cast<void*>(DataOf(item)));
}

StatisticsTree::StatisticsTree(QWidget* parent) : QTreeWidget(parent) { Configure(this); }

AnswerTreeItem StatisticsTree::InsertItem(AnswerTreeItem parent, const std::u16string& label,
                                          const AnswerEntry* entry) {
  return Insert(this, parent, label, entry);
}

void StatisticsTree::Show(const std::vector<const AnswerLog*>& logs) {
  clear();
  for (const AnswerLog* log : logs) RenderAnswerLog(*log, *this);
  expandAll();
}

const AnswerEntry* StatisticsTree::EntryOf(const QTreeWidgetItem* item) {
  return static_cast<const AnswerEntry*>(DataOf(item));
}

}  // namespace lumiread
