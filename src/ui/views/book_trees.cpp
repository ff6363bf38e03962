/*
 * Implements the two tree sinks on QTreeWidget. Insert adds an item either at top level or under
 * the opaque parent handle. It stores the model pointer as an integer in column 0's UserRole.
 * DataOf reads that integer back, so NodeOf and EntryOf recover the model object from any item a
 * tree signal reports. Item handles are cast straight back to QTreeWidgetItem, so they must come
 * from InsertItem. Progress marks are icons painted in code at two sizes.
 */
#include "ui/views/book_trees.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <functional>

namespace lumiread {
namespace {

// A null parent makes a top-level item of tree; otherwise parent is taken to be a QTreeWidgetItem.
QTreeWidgetItem* Insert(QTreeWidget* tree, void* parent, const std::u16string& label, const void* data) {
  auto* item = parent == nullptr ? new QTreeWidgetItem(tree)
                                 : new QTreeWidgetItem(static_cast<QTreeWidgetItem*>(parent));
  item->setText(0, QString::fromStdU16String(label));
  // The pointer travels as quintptr because QVariant holds no untyped pointer; the item does not
  // own what it points to.
  item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(data)));
  return item;
}

const void* DataOf(const QTreeWidgetItem* item) {
  // A null item gives null, and so does an item without UserRole data, since an empty QVariant
  // converts to 0.
  return item == nullptr ? nullptr
                         : reinterpret_cast<const void*>(item->data(0, Qt::UserRole).value<quintptr>());
}

void Configure(QTreeWidget* tree) {
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  tree->setFrameShape(QFrame::NoFrame);
}

// A disc of colour with a white rim and the symbol drawn by draw in white on it; drawn rather
// than taken from the style, so that every style shows the same mark.
QIcon ProgressIcon(const QColor& colour, const std::function<void(QPainter&)>& draw) {
  QIcon icon;
  // Both sizes go into one icon so Qt can pick the sharper one on dense screens. The scale maps
  // the 16-unit drawing onto each size, e.g. factor 2.0 for 32 pixels.
  for (const int size : {16, 32}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 16.0, size / 16.0);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(colour);
    // The disc spans 1 to 15, so the 1.5-wide rim stays inside the 16-unit square.
    painter.drawEllipse(QRectF(1, 1, 14, 14));
    // The symbol's white round-capped pen is set here, so each draw callback gives only geometry.
    painter.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    draw(painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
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

void ContentsTree::MarkProgress(ContentTreeItem item, Progress progress) {
  if (item == nullptr) return;
  // Built on the first call only, then shared by every tree.
  static const QIcon kSolved = ProgressIcon(QColor(0x2E, 0x7D, 0x32), [](QPainter& painter) {
    // A tick in 16-unit space: down from the left to (7, 10.7), then up to the right.
    painter.drawPolyline(QPolygonF({QPointF(4.5, 8.2), QPointF(7, 10.7), QPointF(11.5, 5.5)}));
  });
  static const QIcon kTriedWrong = ProgressIcon(QColor(0xE6, 0x5C, 0x00), [](QPainter& painter) {
    // A vertical stroke with a dot below it forms an exclamation mark centred at x = 8.
    painter.drawLine(QPointF(8, 4.5), QPointF(8, 8.8));
    painter.drawPoint(QPointF(8, 11.5));
  });
  auto* tree_item = static_cast<QTreeWidgetItem*>(item);
  switch (progress) {
    case Progress::kNone:
      // Clearing both icon and tooltip ensures that no mark from an earlier state stays behind.
      tree_item->setIcon(0, QIcon());
      tree_item->setToolTip(0, QString());
      break;
    case Progress::kSolved:
      tree_item->setIcon(0, kSolved);
      tree_item->setToolTip(0, tr("Решено"));
      break;
    case Progress::kTriedWrong:
      tree_item->setIcon(0, kTriedWrong);
      tree_item->setToolTip(0, tr("Были ошибки, ещё не решено"));
      break;
  }
}

ContentNode* ContentsTree::NodeOf(const QTreeWidgetItem* item) {
  // The const is cast away because DataOf returns const void*, while the contents model stores
  // non-const nodes.
  return static_cast<ContentNode*>(const_cast<void*>(DataOf(item)));
}

StatisticsTree::StatisticsTree(QWidget* parent) : QTreeWidget(parent) { Configure(this); }

AnswerTreeItem StatisticsTree::InsertItem(AnswerTreeItem parent, const std::u16string& label,
                                          const AnswerEntry* entry) {
  return Insert(this, parent, label, entry);
}

void StatisticsTree::Show(const std::vector<const AnswerLog*>& logs) {
  // clear() deletes every earlier item, so handles from an earlier rendering must not be used
  // again.
  clear();
  for (const AnswerLog* log : logs) RenderAnswerLog(*log, *this);
  // Expanded only after all logs are in, so every branch opens, including the deepest.
  expandAll();
}

const AnswerEntry* StatisticsTree::EntryOf(const QTreeWidgetItem* item) {
  return static_cast<const AnswerEntry*>(DataOf(item));
}

}  // namespace lumiread
