/*
 * Builds the contents pane's four pages at construction. The tab row and the tree colours wait
 * until FirstLayout runs on the first resize. Relayout places the tabs, trees and search form on
 * every resize. The tab bar's index maps to a Page through tab_pages_, so a tab's index and its
 * Page value differ once tabs are left out. Tree selections become EntrySelected and
 * AnswerSelected, carrying the model object stored in the item.
 */
#include "ui/views/content_view.h"

#include <QPainter>
#include <QTabBar>
#include <algorithm>

#include "app/settings_store.h"
#include "ui/views/colour_text.h"
#include "ui/views/content_font.h"
#include "ui/views/search_view.h"

namespace lumiread {
namespace {

// The trees start this far below the tab row; the band is painted in their colour.
constexpr int kTreeGap = 4;
// The band is 6 high while the gap is 4, so it runs from tab_height − 2 to tab_height + 4.
constexpr int kStripHeight = 6;

}  // namespace

ContentViewSettings ContentViewSettingsFrom(const SettingsStore& book_info) {
  ContentViewSettings settings;
  // A missing key gives white. fromRgb sets full alpha for the 0xRRGGBB value.
  settings.background = QColor::fromRgb(ReadColourText(book_info.GetString(u"bgcontent", u"#FFFFFF")));
  settings.tabs = book_info.GetBool(u"tabs", true);
  settings.marks = book_info.GetBool(u"select", true);
  settings.search = book_info.GetBool(u"search", true);
  settings.statistics = book_info.GetBool(u"statistic", false);
  return settings;
}

ContentView::ContentView(const ContentViewSettings& settings, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      tab_bar_(new QTabBar(this)),
      contents_(new ContentsTree(this)),
      marks_(new MarksTree(this)),
      search_pane_(new SearchPane(this)),
      statistics_(new StatisticsTree(this)) {
  // The tab bar stays hidden until FirstLayout knows which tabs exist.
  tab_bar_->hide();
  if (settings_.search) {
    // search_ exists only when search is on, so Relayout checks it for null.
    search_ = new SearchView(this);
    search_pane_->ConnectForm(search_);
  }
  connect(contents_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // currentItemChanged also reports null, for instance when the tree is cleared; that case is
    // skipped.
    if (item != nullptr) emit EntrySelected(ContentsTree::NodeOf(item));
  });
  connect(statistics_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (item != nullptr) emit AnswerSelected(StatisticsTree::EntryOf(item));
  });
  connect(tab_bar_, &QTabBar::currentChanged, this, [this](int index) {
    // Index −1 (no tab), or an index beyond tab_pages_, is ignored.
    if (index >= 0 && static_cast<size_t>(index) < tab_pages_.size()) ShowPage(tab_pages_[index]);
  });
  ShowPage(kContentsPage);
}

void ContentView::ApplyContentFont(const std::u16string& face_name, int size_factor) {
  QFont font = contents_->font();
  // QFontInfo gives the resolved pixel size even when the font was set in points.
  const ContentFont decided = DecideContentFont(QFontInfo(font).pixelSize(), face_name, size_factor);
  if (decided.face) font.setFamily(QString::fromStdU16String(*decided.face));
  font.setPixelSize(decided.pixel_height);
  contents_->setFont(font);
}

void ContentView::ShowPage(Page page) {
  const std::array<std::pair<Page, QWidget*>, 4> pages{{{kContentsPage, contents_},
                                                        {kMarksPage, marks_},
                                                        {kSearchPage, search_pane_},
                                                        {kStatisticsPage, statistics_}}};
  // Afterwards exactly one of the four pages is visible.
  for (const auto& [p, tree] : pages) tree->setVisible(p == page);
}

void ContentView::FirstLayout() {
  // Set first, so later resizes run only Relayout.
  laid_out_ = true;
  if (settings_.tabs) {
    struct Tab {
      bool wanted;
      QString label;
      Page page;
    };
    const Tab tabs[] = {{true, tr("Содержание"), kContentsPage},
                        {settings_.marks, tr("Пометки"), kMarksPage},
                        {settings_.search, tr("Поиск"), kSearchPage},
                        {settings_.statistics, tr("Статистика"), kStatisticsPage}};
    // Adding the first tab makes it current and would emit currentChanged; the blocker silences
    // that, and ShowPage below shows the contents instead.
    QSignalBlocker block(tab_bar_);
    for (const Tab& tab : tabs) {
      if (!tab.wanted) continue;
      tab_bar_->addTab(tab.label);
      // tab_pages_[i] is tab i's page. With marks off, for example, tab 1 is the search page.
      tab_pages_.push_back(tab.page);
    }
    tab_bar_->show();
  }
  // The search pane's results tree gets the colour, not the pane itself.
  for (QTreeWidget* tree : {static_cast<QTreeWidget*>(contents_), static_cast<QTreeWidget*>(marks_),
                            search_pane_->results_tree(), static_cast<QTreeWidget*>(statistics_)}) {
    QPalette palette = tree->palette();
    palette.setColor(QPalette::Base, settings_.background);
    tree->setPalette(palette);
  }
  ShowPage(kContentsPage);
}

void ContentView::Relayout() {
  const int w = width();
  const int h = height();
  // Without tabs the trees start at kTreeGap.
  const int tab_height = settings_.tabs ? tab_bar_->sizeHint().height() : 0;
  if (settings_.tabs) tab_bar_->setGeometry(0, 0, w, tab_height);
  int search_height = 0;
  if (search_ != nullptr) {
    search_->setVisible(search_form_visible_);
    if (search_form_visible_) {
      search_height = SearchView::kFormHeight;
      search_->setGeometry(0, h - search_height, w, search_height);
    }
  }
  const int top = tab_height + kTreeGap;
  // The trees end at the form's top, so that no row hides under it.
  const int tree_height = std::max(0, h - search_height - top);
  for (QWidget* tree : {static_cast<QWidget*>(contents_), static_cast<QWidget*>(marks_),
                        static_cast<QWidget*>(search_pane_), static_cast<QWidget*>(statistics_)}) {
    tree->setGeometry(0, top, w, tree_height);
  }
}

void ContentView::ToggleSearchForm() {
  search_form_visible_ = !search_form_visible_;
  Relayout();
  // The search tab comes forward even when this toggle hid the form.
  ShowSearchTab();
}

void ContentView::ShowSearchTab() {
  ShowTab(kSearchPage);
  search_pane_->FocusQuery();
}

void ContentView::FocusContents() {
  ShowTab(kContentsPage);
  contents_->setFocus(Qt::ShortcutFocusReason);
}

void ContentView::ShowTab(Page page) {
  const auto tab = std::find(tab_pages_.begin(), tab_pages_.end(), page);
  if (tab != tab_pages_.end()) {
    tab_bar_->setCurrentIndex(static_cast<int>(tab - tab_pages_.begin()));
  } else {
    ShowPage(page);
  }
}

void ContentView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!laid_out_) FirstLayout();
  // Runs after FirstLayout on the first resize, so the tab row exists when its height is read.
  Relayout();
}

void ContentView::paintEvent(QPaintEvent*) {
  const int tab_height = settings_.tabs ? tab_bar_->height() : 0;
  // With a 30-pixel tab row the band spans y 28 to 34. Its top two rows lie under the tab bar,
  // which paints over its parent.
  QPainter(this).fillRect(0, tab_height + kTreeGap - kStripHeight, width(), kStripHeight,
                          settings_.background);
}

}  // namespace lumiread
