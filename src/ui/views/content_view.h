// The contents pane: the table of contents under an optional tab row that switches to
// the marks, search and statistics trees, and the search form at its bottom. It signals
// the reader's selections; it never selects pages itself.
#pragma once

#include <QColor>
#include <QWidget>
#include <array>
#include <vector>

#include "ui/marks/marks_tree.h"
#include "ui/views/book_trees.h"

class QTabBar;
class QTreeWidget;

namespace lumiread {

class SettingsStore;
class SearchPane;
class SearchView;

// BookInfo keys the pane reads at creation.
struct ContentViewSettings {
  QColor background{Qt::white};  // "bgcontent" ("#FFFFFF")
  bool tabs = true;              // "tabs"
  bool marks = true;             // "select": the marks tab
  bool search = true;            // "search": the search tab and the search form
  bool statistics = false;       // "statistic": the statistics tab
};
ContentViewSettings ContentViewSettingsFrom(const SettingsStore& book_info);

class ContentView : public QWidget {
  Q_OBJECT

 public:
  enum Page { kContentsPage = 0, kMarksPage = 1, kSearchPage = 2, kStatisticsPage = 3 };

  explicit ContentView(const ContentViewSettings& settings, QWidget* parent = nullptr);

  ContentsTree* contents_tree() const { return contents_; }
  // The "Пометки" tab's page: the book's bookmarks and marked passages.
  MarksTree* marks_tree() const { return marks_; }
  StatisticsTree* statistics_tree() const { return statistics_; }
  SearchView* search_view() const { return search_; }
  // The "Поиск" tab's page: the query, the indexing progress and the hits.
  SearchPane* search_pane() const { return search_pane_; }
  QTabBar* tab_bar() const { return tab_bar_; }

  // The book's contents font: "content-font-name" and the size factor "content-font-size".
  void ApplyContentFont(const std::u16string& face_name, int size_factor);

  // Places tabs, trees and the search form again.
  void Relayout();
  // The search command: the search form at the bottom shows or hides, the search tab comes
  // forward with its query field focused.
  void ToggleSearchForm();
  // Ctrl+F: the search tab comes forward with its query field focused.
  void ShowSearchTab();
  // The contents tab comes forward with the tree focused.
  void FocusContents();
  bool search_form_visible() const { return search_form_visible_; }

  // The pages of the tabs, in tab order.
  const std::vector<Page>& tab_pages() const { return tab_pages_; }
  void ShowPage(Page page);

 signals:
  // The reader selected an entry of the table of contents (the entry, not the tree item:
  // it stays valid however the tree changes before the receiver acts).
  void EntrySelected(ContentNode* entry);
  // The reader selected an item of the statistics tree: its answer entry, null for the top,
  // category and fixed items.
  void AnswerSelected(const AnswerEntry* entry);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void FirstLayout();
  // Brings the page's tab forward (or the page alone, without tabs).
  void ShowTab(Page page);

  ContentViewSettings settings_;
  QTabBar* tab_bar_;
  ContentsTree* contents_;
  MarksTree* marks_;
  SearchPane* search_pane_;
  StatisticsTree* statistics_;
  SearchView* search_ = nullptr;
  std::vector<Page> tab_pages_;
  bool laid_out_ = false;
  bool search_form_visible_ = false;
};

}  // namespace lumiread
