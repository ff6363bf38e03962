// The contents pane: the table of contents under an optional tab row that switches to
// the marks, search and statistics trees, and the search form at its bottom. It turns
// the reader's selections into frame commands; it never selects pages itself.
#pragma once

#include <QColor>
#include <QWidget>
#include <array>
#include <vector>

#include "ui/views/book_trees.h"

class QTabBar;
class QTreeWidget;

namespace lumiread {

class SettingsStore;
class CSearchView;

// BookInfo keys the pane reads at creation.
struct ContentViewSettings {
  QColor background{Qt::white};  // "bgcontent" ("#FFFFFF")
  bool tabs = true;              // "tabs"
  bool marks = true;             // "select": the "Пометки" tab
  bool search = true;            // "search": the "Поиск" tab and the search form
  bool statistics = false;       // "statistic": the "Статистика" tab
};
ContentViewSettings ContentViewSettingsFrom(const SettingsStore& bookInfo);

class CContentView : public QWidget {
  Q_OBJECT

 public:
  enum Page { kContentsPage = 0, kMarksPage = 1, kSearchPage = 2, kStatisticsPage = 3 };

  explicit CContentView(const ContentViewSettings& settings, QWidget* parent = nullptr);

  // The window that receives the frame commands (1 with the selected entry, 6 with the
  // selected answer entry).
  void SetOwner(QObject* owner) { owner_ = owner; }

  ContentsTree* contentsTree() const { return contents_; }
  StatisticsTree* statisticsTree() const { return statistics_; }
  CSearchView* searchView() const { return search_; }
  QTabBar* tabBar() const { return tabBar_; }

  // The book's contents font: "content-font-name" and the size factor "content-font-size".
  void ApplyContentFont(const std::u16string& faceName, int sizeFactor);

  // Places tabs, trees and the search form again (after the search form was toggled).
  void Relayout();

  // The pages of the tabs, in tab order.
  const std::vector<Page>& tabPages() const { return tabPages_; }
  void ShowPage(Page page);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void FirstLayout();

  ContentViewSettings settings_;
  QObject* owner_ = nullptr;
  QTabBar* tabBar_;
  ContentsTree* contents_;
  QTreeWidget* marks_;
  QTreeWidget* searchTree_;
  StatisticsTree* statistics_;
  CSearchView* search_ = nullptr;
  std::vector<Page> tabPages_;
  bool laidOut_ = false;
};

}  // namespace lumiread
