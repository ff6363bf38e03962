// Book search in the contents pane: SearchPane is the page of the "Поиск" tab (a query field,
// the indexing progress, the hits as title path and snippet); SearchView is the form the reader
// can show at the bottom of the pane, whose query goes to the pane.
#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

#include "search/book_search.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace lumiread {

class SearchView : public QWidget {
  Q_OBJECT

 public:
  explicit SearchView(QWidget* parent = nullptr);

  // The height the contents pane gives the form.
  static constexpr int kFormHeight = 150;

  QComboBox* query_box() const { return query_; }

 signals:
  // The reader asked for the query: Enter in the query box, or the "Поиск" button.
  void QueryEntered(const QString& query);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void EnterQuery();

  QGroupBox* group_;
  QComboBox* query_;
};

class SearchPane : public QWidget {
  Q_OBJECT

 public:
  explicit SearchPane(QWidget* parent = nullptr);
  // Stops indexing before the widgets go.
  ~SearchPane() override;

  // Starts searching this book: its index is taken from cache_folder or built in the background
  // (the progress shows meanwhile). archive and tree must outlive the pane or the next Attach;
  // book_info is copied.
  void Attach(VfsArchive& archive, ContentTree& tree, const SettingsStore& book_info,
              const std::string& cache_folder);
  // The form's query comes here.
  void ConnectForm(SearchView* form);

  QLineEdit* query_field() const { return query_; }
  QTreeWidget* results_tree() const { return results_; }
  QProgressBar* progress_bar() const { return progress_; }
  // "Ничего не найдено." and the index's failures.
  QLabel* status_label() const { return status_; }

 public slots:
  // Ctrl+F: the query field (the form's, while it shows) takes the keyboard with its text
  // selected.
  void FocusQuery();
  // Shows the query in the field and searches at once.
  void SetQuery(const QString& query);

 signals:
  // The reader chose a hit: the entry to open and the words to highlight on its page, as the
  // page spells them.
  void ResultChosen(ContentNode* entry, const QStringList& words);
  // Indexing ended: ready, or no index could be had (the pane says why).
  void IndexFinished(bool ready);
  // The query was emptied: what the last hit highlighted on its page goes too.
  void QueryCleared();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnProgress(const IndexProgress& progress);
  void RunQuery();
  void Choose(QTreeWidgetItem* item);
  ContentNode* EntryAt(int32_t index) const;

  QLineEdit* query_;
  QProgressBar* progress_;
  QLabel* status_;
  QTreeWidget* results_;
  // Typing waits this long for the next key before searching.
  QTimer typing_timer_;
  ContentTree* tree_ = nullptr;
  std::unique_ptr<BookSearch> search_;
  SearchView* form_ = nullptr;  // the form whose query comes here, if any
  bool indexing_ = false;
  bool failed_ = false;  // no index: the status says why
};

}  // namespace lumiread
