#include "ui/views/search_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "ui/report/plain_text.h"

namespace lumiread {
namespace {

// The controls below the query box keep their place; only the group and the query box
// follow the form's width.
constexpr int kMargin = 12;
constexpr int kRow = 22;
constexpr int kGap = 8;

constexpr int kTypingPauseMs = 250;
constexpr int kEntryRole = Qt::UserRole;
constexpr int kWordsRole = Qt::UserRole + 1;

QString ToQString(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

SearchView::SearchView(QWidget* parent)
    : QWidget(parent), group_(new QGroupBox(tr("Поиск"), this)), query_(new QComboBox(this)) {
  query_->setEditable(true);
  query_->setGeometry(kMargin, 24, 200, kRow);
  int y = 24 + kRow + 4;
  // Each control as wide as its own text needs, so that none runs into the next.
  const auto place = [](QWidget* widget, int x, int y) {
    widget->setGeometry(x, y, widget->sizeHint().width(), kRow);
    return x + widget->sizeHint().width() + kGap;
  };
  // The index finds words by their stems in the whole book, whatever their letter case: the
  // colour, scope and matching choices of the form have nothing to change, so they are shown
  // as they work and cannot be changed.
  auto* colour_label = new QLabel(tr("Цвет маркировки"), this);
  auto* colour = new QPushButton(this);
  colour->setToolTip(tr("Найденное слово выделяется этим цветом"));
  colour->setStyleSheet(QStringLiteral("background-color: #FFFF00; border: 1px solid #808080;"));
  colour->setFixedSize(kRow * 2, kRow - 4);
  colour->move(place(colour_label, kMargin, y), y + 2);
  colour->setEnabled(false);
  y += kRow + 2;
  int x = kMargin;
  for (const QString& scope : {tr("По странице"), tr("По разделу"), tr("По книге")}) {
    auto* radio = new QRadioButton(scope, this);
    x = place(radio, x, y);
    radio->setChecked(scope == tr("По книге"));
    radio->setEnabled(false);
  }
  y += kRow;
  auto* whole_word = new QCheckBox(tr("Слово целиком"), this);
  auto* match_case = new QCheckBox(tr("С учетом регистра"), this);
  place(match_case, place(whole_word, kMargin, y), y);
  for (QCheckBox* box : {whole_word, match_case}) box->setEnabled(false);
  y += kRow + 2;
  auto* search = new QPushButton(tr("Поиск"), this);
  search->setGeometry(kMargin, y, std::max(80, search->sizeHint().width()), kRow + 2);
  group_->lower();
  connect(search, &QPushButton::clicked, this, &SearchView::EnterQuery);
  connect(query_->lineEdit(), &QLineEdit::returnPressed, this, &SearchView::EnterQuery);
}

void SearchView::EnterQuery() {
  const QString query = query_->currentText().trimmed();
  if (!query.isEmpty()) emit QueryEntered(query);
}

void SearchView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  group_->setGeometry(3, 3, width() - 6, height() - 6);
  const QRect q = query_->geometry();
  query_->setGeometry(q.x(), q.y(), std::max(0, width() - 2 * q.x()), q.height());
}

SearchPane::SearchPane(QWidget* parent)
    : QWidget(parent),
      query_(new QLineEdit(this)),
      progress_(new QProgressBar(this)),
      status_(new QLabel(this)),
      results_(new QTreeWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(query_);
  layout->addWidget(progress_);
  layout->addWidget(status_);
  layout->addWidget(results_, 1);
  query_->setPlaceholderText(tr("Слова для поиска"));
  query_->setClearButtonEnabled(true);
  progress_->setFormat(tr("Книга индексируется: %p%"));
  progress_->hide();
  status_->setWordWrap(true);
  status_->hide();
  results_->setHeaderHidden(true);
  results_->setFrameShape(QFrame::NoFrame);
  results_->setWordWrap(true);
  typing_timer_.setSingleShot(true);
  typing_timer_.setInterval(kTypingPauseMs);
  connect(&typing_timer_, &QTimer::timeout, this, &SearchPane::RunQuery);
  connect(query_, &QLineEdit::textEdited, &typing_timer_, qOverload<>(&QTimer::start));
  // Emptied by the clear button or by deleting: the hits and the page's highlight go at once.
  connect(query_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!text.trimmed().isEmpty()) return;
    RunQuery();
    emit QueryCleared();
  });
  connect(query_, &QLineEdit::returnPressed, this, &SearchPane::RunQuery);
  connect(results_, &QTreeWidget::itemClicked, this, &SearchPane::Choose);
  connect(results_, &QTreeWidget::itemActivated, this, &SearchPane::Choose);
}

SearchPane::~SearchPane() {
  // The indexing thread reports to this object until it has stopped.
  search_.reset();
}

void SearchPane::Attach(VfsArchive& archive, ContentTree& tree, const SettingsStore& book_info,
                        const std::string& cache_folder) {
  search_.reset();
  results_->clear();
  tree_ = &tree;
  indexing_ = true;
  failed_ = false;
  progress_->setValue(0);
  progress_->show();
  status_->hide();
  // Reports come from the indexing thread: the pane takes them in its own.
  search_ =
      std::make_unique<BookSearch>(archive, tree, book_info, cache_folder, [this](const IndexProgress& p) {
        QMetaObject::invokeMethod(
            this, [this, p] { OnProgress(p); }, Qt::QueuedConnection);
      });
}

void SearchPane::ConnectForm(SearchView* form) {
  form_ = form;
  connect(form, &SearchView::QueryEntered, this, &SearchPane::SetQuery);
  // One search field at a time: while the form shows, its query box is the field.
  form->installEventFilter(this);
}

bool SearchPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form_ && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
    query_->setVisible(event->type() == QEvent::HideToParent);
  return QWidget::eventFilter(watched, event);
}

void SearchPane::FocusQuery() {
  if (form_ != nullptr && form_->isVisibleTo(form_->parentWidget())) {
    form_->query_box()->setFocus(Qt::ShortcutFocusReason);
    form_->query_box()->lineEdit()->selectAll();
    return;
  }
  query_->setFocus(Qt::ShortcutFocusReason);
  query_->selectAll();
}

void SearchPane::SetQuery(const QString& query) {
  query_->setText(query);
  RunQuery();
}

void SearchPane::OnProgress(const IndexProgress& progress) {
  using Stage = IndexProgress::Stage;
  progress_->setVisible(progress.stage != Stage::kReady && progress.stage != Stage::kFailed);
  progress_->setMaximum(static_cast<int>(std::max<size_t>(progress.pages_total, 1)));
  progress_->setValue(static_cast<int>(progress.pages_done));
  failed_ = progress.stage == Stage::kFailed;
  indexing_ = progress.stage != Stage::kReady && !failed_;
  if (failed_) {
    status_->setText(progress.error == SearchError::kNoMemory
                         ? tr("Поиск недоступен: не хватает памяти.")
                         : tr("Поиск недоступен: указатель книги нельзя записать."));
  }
  status_->setVisible(failed_);
  // More of the book is searchable: the hits shown may grow.
  if (!query_->text().trimmed().isEmpty()) RunQuery();
  if (progress.stage == Stage::kReady || progress.stage == Stage::kFailed)
    emit IndexFinished(progress.stage == Stage::kReady);
}

void SearchPane::RunQuery() {
  typing_timer_.stop();
  results_->clear();
  const QString query = query_->text().trimmed();
  if (!failed_) status_->hide();
  if (search_ == nullptr || query.isEmpty()) return;
  const std::vector<SearchHit> hits = search_->Search(query.toStdU16String());
  if (hits.empty() && !failed_) {
    status_->setText(indexing_ ? tr("Пока ничего не найдено: книга ещё индексируется.")
                               : tr("Ничего не найдено."));
    status_->show();
  }
  for (const SearchHit& hit : hits) {
    QStringList words;
    for (const std::u16string& word : hit.words) words << ToQString(word);
    auto* item = new QTreeWidgetItem(results_, QStringList(ToQString(hit.title_path)));
    QFont bold = item->font(0);
    bold.setBold(true);
    item->setFont(0, bold);
    QList<QTreeWidgetItem*> rows{item};
    if (!hit.snippet.empty()) rows << new QTreeWidgetItem(item, QStringList(ToQString(hit.snippet)));
    for (QTreeWidgetItem* row : rows) {
      row->setData(0, kEntryRole, hit.entry_index);
      row->setData(0, kWordsRole, words);
      row->setToolTip(0, PlainToolTip(ToQString(hit.snippet)));  // the page's text, as written
    }
    item->setExpanded(true);
  }
}

void SearchPane::Choose(QTreeWidgetItem* item) {
  if (item == nullptr) return;
  ContentNode* entry = EntryAt(item->data(0, kEntryRole).toInt());
  if (entry != nullptr) emit ResultChosen(entry, item->data(0, kWordsRole).toStringList());
}

ContentNode* SearchPane::EntryAt(int32_t index) const {
  if (tree_ == nullptr) return nullptr;
  // The entries in file order, walked from the top: the same order as their running numbers.
  ContentNode* node = tree_->root();
  while (node != nullptr && node->index != index) {
    if (node->first_child != nullptr) {
      node = node->first_child;
      continue;
    }
    while (node != nullptr && node->next == nullptr) node = node->parent;
    if (node != nullptr) node = node->next;
  }
  return node;
}

}  // namespace lumiread
