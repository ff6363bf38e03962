#include "ui/views/search_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <atomic>

namespace lumiread {
namespace {

std::atomic<bool> search_form_visible{false};

// The controls below the query box keep their place; only the group and the query box
// follow the form's width.
constexpr int kMargin = 12;
constexpr int kRow = 22;

}  // namespace

bool SearchFormVisible() { return search_form_visible; }
void SetSearchFormVisible(bool visible) { search_form_visible = visible; }

SearchView::SearchView(QWidget* parent)
    : QWidget(parent), group_(new QGroupBox(tr("Поиск"), this)), query_(new QComboBox(this)) {
  query_->setEditable(true);
  query_->setGeometry(kMargin, 24, 200, kRow);
  int y = 24 + kRow + 4;
  auto* colour_label = new QLabel(tr("Цвет маркировки"), this);
  colour_label->setGeometry(kMargin, y, 110, kRow);
  (new QPushButton(tr("Color"), this))->setGeometry(kMargin + 114, y, 60, kRow);
  y += kRow + 2;
  int x = kMargin;
  for (const QString& scope : {tr("По странице"), tr("По разделу"), tr("По книге")}) {
    auto* radio = new QRadioButton(scope, this);
    radio->setGeometry(x, y, 100, kRow);
    x += 100;
  }
  y += kRow;
  (new QCheckBox(tr("Слово целиком"), this))->setGeometry(kMargin, y, 130, kRow);
  (new QCheckBox(tr("С учетом регистра"), this))->setGeometry(kMargin + 134, y, 150, kRow);
  y += kRow + 2;
  (new QPushButton(tr("Поиск"), this))->setGeometry(kMargin, y, 80, kRow + 2);
  group_->lower();
}

void SearchView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  group_->setGeometry(3, 3, width() - 6, height() - 6);
  const QRect q = query_->geometry();
  query_->setGeometry(q.x(), q.y(), std::max(0, width() - 2 * q.x()), q.height());
}

}  // namespace lumiread
