#include <gtest/gtest.h>

#include <QComboBox>
#include <QTabBar>
#include <QTest>
#include <vector>

#include "app/settings_store.h"
#include "ui/views/colour_text.h"
#include "ui/views/content_view.h"
#include "ui/views/frame_command.h"
#include "ui/views/page_view.h"
#include "ui/views/search_view.h"

namespace lumiread {
namespace {

TEST(ReadColourText, HexDigitsInOrderOthersSkipped) {
  struct Case {
    std::u16string_view text;
    uint32_t rgb;
  };
  const Case cases[] = {
      {u"#FFF8E7", 0xFFF8E7},
      {u"FFF8E7", 0xFFF8E7},
      {u"# ff f8 e7", 0xFFF8E7},
      {u"#12345678", 0x123456},
      {u"zz", 0},
      {u"#ABC", 0xABC000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadColourText(c.text), c.rgb)
        << QString::fromUtf16(c.text.data(), c.text.size()).toStdString();
}

// Records the frame commands a view sends to its owner.
class CommandRecorder : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() != FrameCommandEvent::Type()) return QObject::event(event);
    codes.push_back(static_cast<FrameCommandEvent*>(event)->code());
    return true;
  }
  std::vector<FrameCmd> codes;
};

TEST(ContentView, TabsFollowTheBookSwitches) {
  ContentViewSettings settings;
  settings.marks = false;
  settings.statistics = true;
  CContentView view(settings);
  view.resize(300, 400);
  view.show();
  ASSERT_EQ(view.tabBar()->count(), 3);
  EXPECT_EQ(view.tabBar()->tabText(1), QStringLiteral("Поиск"));
  EXPECT_EQ(view.tabPages(),
            (std::vector<CContentView::Page>{CContentView::kContentsPage, CContentView::kSearchPage,
                                             CContentView::kStatisticsPage}));
  view.tabBar()->setCurrentIndex(2);
  EXPECT_TRUE(view.statisticsTree()->isVisible());
  EXPECT_FALSE(view.contentsTree()->isVisible());
  // The trees start 4 pixels below the tab row and, with the form hidden, reach the bottom.
  EXPECT_EQ(view.statisticsTree()->geometry().top(), view.tabBar()->height() + 4);
  EXPECT_EQ(view.statisticsTree()->geometry().bottom(), 399);

  SetSearchFormVisible(true);
  view.Relayout();
  EXPECT_TRUE(view.searchView()->isVisible());
  EXPECT_EQ(view.searchView()->geometry(),
            QRect(0, 400 - CSearchView::kFormHeight, 300, CSearchView::kFormHeight));
  EXPECT_EQ(view.searchView()->queryBox()->width(), 300 - 2 * view.searchView()->queryBox()->x());
  SetSearchFormVisible(false);
}

TEST(ContentView, WithoutTabsOnlyTheContentsShow) {
  ContentViewSettings settings;
  settings.tabs = false;
  CContentView view(settings);
  view.resize(300, 400);
  view.show();
  EXPECT_FALSE(view.tabBar()->isVisible());
  EXPECT_TRUE(view.contentsTree()->isVisible());
  EXPECT_EQ(view.contentsTree()->geometry().top(), 4);
}

TEST(ContentView, SelectionsArePostedWithTheirEntry) {
  CContentView view(ContentViewSettings{});
  CommandRecorder owner;
  view.SetOwner(&owner);
  ContentNode node;
  ContentTreeItem item = view.contentsTree()->InsertItem(nullptr, u"Page", &node);
  view.contentsTree()->setCurrentItem(static_cast<QTreeWidgetItem*>(item));
  EXPECT_TRUE(owner.codes.empty()) << "posted, not called";
  QCoreApplication::processEvents();
  EXPECT_EQ(owner.codes, std::vector<FrameCmd>{FrameCmd::kContentsSelection});
}

TEST(PageView, TheThreeCornerHoldPostsTheMenuCommand) {
  SettingsStore bookInfo;
  CPageView view(bookInfo);
  CommandRecorder owner;
  view.SetOwner(&owner);
  view.SetHoldSeconds(0);
  view.resize(800, 600);
  view.show();
  const QPoint topLeft(10, 10), topRight(790, 10), rightSide(790, 500);
  for (const QPoint& p : {topLeft, topRight}) {
    QTest::mousePress(&view, Qt::LeftButton, {}, p);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, p);
  }
  QTest::mousePress(&view, Qt::LeftButton, {}, rightSide);
  QCoreApplication::processEvents();
  EXPECT_TRUE(owner.codes.empty());
  QTest::mouseRelease(&view, Qt::LeftButton, {}, rightSide);
  QCoreApplication::processEvents();
  EXPECT_EQ(owner.codes, std::vector<FrameCmd>{FrameCmd::kToggleHiddenMenu});
}

}  // namespace
}  // namespace lumiread
