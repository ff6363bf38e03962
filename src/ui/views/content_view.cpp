#include "ui/views/content_view.h"

#include <QPainter>
#include <QTabBar>

#include "app/settings_store.h"
#include "ui/model/content_font.h"
#include "ui/views/colour_text.h"
#include "ui/views/frame_command.h"
#include "ui/views/search_view.h"

namespace lumiread {
namespace {

// The trees start this far below the tab row; the band is painted in their colour.
constexpr int kTreeGap = 4;
constexpr int kStripHeight = 6;

}  // namespace

ContentViewSettings ContentViewSettingsFrom(const SettingsStore& bookInfo) {
  ContentViewSettings settings;
  settings.background = QColor::fromRgb(ReadColourText(bookInfo.GetString(u"bgcontent", u"#FFFFFF")));
  settings.tabs = bookInfo.GetBool(u"tabs", true);
  settings.marks = bookInfo.GetBool(u"select", true);
  settings.search = bookInfo.GetBool(u"search", true);
  settings.statistics = bookInfo.GetBool(u"statistic", false);
  return settings;
}

CContentView::CContentView(const ContentViewSettings& settings, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      tabBar_(new QTabBar(this)),
      contents_(new ContentsTree(this)),
      marks_(new QTreeWidget(this)),
      searchTree_(new QTreeWidget(this)),
      statistics_(new StatisticsTree(this)) {
  tabBar_->hide();
  for (QTreeWidget* tree : {marks_, searchTree_}) {
    tree->setHeaderHidden(true);
    tree->setFrameShape(QFrame::NoFrame);
  }
  if (settings_.search) search_ = new CSearchView(this);
  connect(contents_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // The entry, not the item: it stays valid however the tree changes before the frame acts.
    if (item != nullptr) PostFrameCommand(owner_, FrameCmd::kContentsSelection, ContentsTree::NodeOf(item));
  });
  connect(statistics_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (item != nullptr) {
      PostFrameCommand(owner_, FrameCmd::kStatisticsSelection,
                       const_cast<AnswerEntry*>(StatisticsTree::EntryOf(item)));
    }
  });
  connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) {
    if (index >= 0 && static_cast<size_t>(index) < tabPages_.size()) ShowPage(tabPages_[index]);
  });
  ShowPage(kContentsPage);
}

void CContentView::ApplyContentFont(const std::u16string& faceName, int sizeFactor) {
  QFont font = contents_->font();
  const ContentFont decided = DecideContentFont(QFontInfo(font).pixelSize(), faceName, sizeFactor);
  if (decided.face) font.setFamily(QString::fromStdU16String(*decided.face));
  font.setPixelSize(decided.pixelHeight);
  contents_->setFont(font);
}

void CContentView::ShowPage(Page page) {
  const std::array<std::pair<Page, QWidget*>, 4> pages{{{kContentsPage, contents_},
                                                        {kMarksPage, marks_},
                                                        {kSearchPage, searchTree_},
                                                        {kStatisticsPage, statistics_}}};
  for (const auto& [p, tree] : pages) tree->setVisible(p == page);
}

void CContentView::FirstLayout() {
  laidOut_ = true;
  if (settings_.tabs) {
    struct Tab {
      bool wanted;
      const char16_t* label;
      Page page;
    };
    const Tab tabs[] = {{true, u"Содержание", kContentsPage},
                        {settings_.marks, u"Пометки", kMarksPage},
                        {settings_.search, u"Поиск", kSearchPage},
                        {settings_.statistics, u"Статистика", kStatisticsPage}};
    QSignalBlocker block(tabBar_);
    for (const Tab& tab : tabs) {
      if (!tab.wanted) continue;
      tabBar_->addTab(QString::fromUtf16(tab.label));
      tabPages_.push_back(tab.page);
    }
    tabBar_->show();
  }
  for (QTreeWidget* tree :
       {static_cast<QTreeWidget*>(contents_), marks_, searchTree_, static_cast<QTreeWidget*>(statistics_)}) {
    QPalette palette = tree->palette();
    palette.setColor(QPalette::Base, settings_.background);
    tree->setPalette(palette);
  }
  ShowPage(kContentsPage);
}

void CContentView::Relayout() {
  const int w = width();
  const int h = height();
  const int tabHeight = settings_.tabs ? tabBar_->sizeHint().height() : 0;
  if (settings_.tabs) tabBar_->setGeometry(0, 0, w, tabHeight);
  int searchHeight = 0;
  if (search_ != nullptr) {
    search_->setVisible(SearchFormVisible());
    if (SearchFormVisible()) {
      searchHeight = CSearchView::kFormHeight;
      search_->setGeometry(0, h - searchHeight, w, searchHeight);
    }
  }
  const int top = tabHeight + kTreeGap;
  // The trees end at the form's top, so that no row hides under it.
  const int treeHeight = std::max(0, h - searchHeight - top);
  for (QWidget* tree : {static_cast<QWidget*>(contents_), static_cast<QWidget*>(marks_),
                        static_cast<QWidget*>(searchTree_), static_cast<QWidget*>(statistics_)}) {
    tree->setGeometry(0, top, w, treeHeight);
  }
}

void CContentView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!laidOut_) FirstLayout();
  Relayout();
}

void CContentView::paintEvent(QPaintEvent*) {
  const int tabHeight = settings_.tabs ? tabBar_->height() : 0;
  QPainter(this).fillRect(0, tabHeight + kTreeGap - kStripHeight, width(), kStripHeight,
                          settings_.background);
}

}  // namespace lumiread
