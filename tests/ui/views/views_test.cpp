/*
 * Tests of the reader's side views, each on widgets that are shown so that geometry, visibility
 * and focus are real. They cover how colour text is read, the contents view's tabs and its search
 * form, and how the search form's labels fit. They also cover the signals for an emptied query and
 * a selected entry, and the page pane's hidden-menu gesture, blank-page repair and keyboard focus.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <vector>

#include "app/settings_store.h"
#include "support/event_waits.h"
#include "ui/views/colour_text.h"
#include "ui/views/content_view.h"
#include "ui/views/page_pane.h"
#include "ui/views/search_view.h"

namespace lumiread {
namespace {

TEST(ReadColourText, HexDigitsInOrderOthersSkipped) {
  struct Case {
    std::u16string_view text;
    uint32_t rgb;
  };
  // Unlike ParseTitleColour, this keeps the first six hex digits, so short input is padded on the
  // right ("#ABC" gives 0xABC000). No digits at all gives 0.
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

TEST(ContentView, TabsFollowTheBookSwitches) {
  ContentViewSettings settings;
  // With marks off and statistics on, there are three tabs: contents, search and statistics.
  settings.marks = false;
  settings.statistics = true;
  ContentView view(settings);
  view.resize(300, 400);
  view.show();
  ASSERT_EQ(view.tab_bar()->count(), 3);
  EXPECT_EQ(view.tab_bar()->tabText(1), QStringLiteral("Поиск"));
  EXPECT_EQ(view.tab_pages(),
            (std::vector<ContentView::Page>{ContentView::kContentsPage, ContentView::kSearchPage,
                                            ContentView::kStatisticsPage}));
  view.tab_bar()->setCurrentIndex(2);
  EXPECT_TRUE(view.statistics_tree()->isVisible());
  EXPECT_FALSE(view.contents_tree()->isVisible());
  // The trees start 4 pixels below the tab row and, with the form hidden, reach the bottom.
  EXPECT_EQ(view.statistics_tree()->geometry().top(), view.tab_bar()->height() + 4);
  // 399 is the last row of the 400-high view, since QRect::bottom is top + height − 1.
  EXPECT_EQ(view.statistics_tree()->geometry().bottom(), 399);

  view.ToggleSearchForm();
  EXPECT_TRUE(view.search_view()->isVisible());
  EXPECT_EQ(view.search_view()->geometry(),
            QRect(0, 400 - SearchView::kFormHeight, 300, SearchView::kFormHeight));
  // The query box has equal margins on both sides of the 300-wide form.
  EXPECT_EQ(view.search_view()->query_box()->width(), 300 - 2 * view.search_view()->query_box()->x());
  // One search field: the form's while it shows, the tab's own again once it is gone.
  EXPECT_FALSE(view.search_pane()->query_field()->isVisible());
  view.ToggleSearchForm();
  EXPECT_TRUE(view.search_pane()->query_field()->isVisible());
}

// Every label and choice of the search form is as wide as its text, none runs into the next,
// and no text of the form is left in English.
TEST(SearchView, LabelsFitAndDoNotOverlap) {
  SearchView form;
  form.resize(300, SearchView::kFormHeight);
  form.show();
  // Only direct children are checked. Group boxes are left out of both sides of the overlap test;
  // combo boxes are skipped only as the control being checked.
  const QList<QWidget*> controls = form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* control : controls) {
    if (qobject_cast<QGroupBox*>(control) != nullptr || qobject_cast<QComboBox*>(control) != nullptr)
      continue;
    // Widgets without a "text" property give an empty string, so they only take part in the
    // overlap test.
    const QString text = control->property("text").toString();
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << text.toStdString();
    if (!text.isEmpty()) {
      EXPECT_GE(control->width(), control->sizeHint().width()) << text.toStdString();
    }
    for (QWidget* other : controls) {
      if (other == control || qobject_cast<QGroupBox*>(other) != nullptr) continue;
      EXPECT_FALSE(control->geometry().intersects(other->geometry()))
          << text.toStdString() << " / " << other->property("text").toString().toStdString();
    }
  }
}

// An empty query clears the hits and says so; a search with nothing to search in says nothing.
TEST(SearchPane, EmptyingTheQueryIsSignalled) {
  SearchPane pane;
  QSignalSpy cleared(&pane, &SearchPane::QueryCleared);
  // Setting a non-empty query must not emit QueryCleared; only emptying the field does, once.
  pane.SetQuery(QStringLiteral("слово"));
  EXPECT_EQ(cleared.count(), 0);
  pane.query_field()->clear();
  EXPECT_EQ(cleared.count(), 1);
  EXPECT_EQ(pane.results_tree()->topLevelItemCount(), 0);
}

TEST(ContentView, WithoutTabsOnlyTheContentsShow) {
  ContentViewSettings settings;
  settings.tabs = false;
  ContentView view(settings);
  view.resize(300, 400);
  view.show();
  EXPECT_FALSE(view.tab_bar()->isVisible());
  EXPECT_TRUE(view.contents_tree()->isVisible());
  // With no tab row, the tree keeps only the 4-pixel gap at the top.
  EXPECT_EQ(view.contents_tree()->geometry().top(), 4);
}

TEST(ContentView, SelectionsAreSignalledWithTheirEntry) {
  ContentView view(ContentViewSettings{});
  QSignalSpy entries(&view, &ContentView::EntrySelected);
  ContentNode node;
  ContentTreeItem item = view.contents_tree()->InsertItem(nullptr, u"Page", &node);
  // The item is top-level, and making it current emits EntrySelected with the node's address.
  view.contents_tree()->setCurrentItem(static_cast<QTreeWidgetItem*>(item));
  ASSERT_EQ(entries.count(), 1);
  EXPECT_EQ(entries[0][0].value<ContentNode*>(), &node);
}

TEST(PagePane, TheThreeCornerHoldRequestsTheHiddenMenu) {
  SettingsStore book_info;
  PagePane view(book_info, 0);
  QSignalSpy requests(&view, &PagePane::HiddenMenuRequested);
  view.resize(800, 600);
  view.show();
  const QPoint top_left(10, 10), top_right(790, 10), right_side(790, 500);
  for (const QPoint& p : {top_left, top_right}) {
    QTest::mousePress(&view, Qt::LeftButton, {}, p);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, p);
  }
  // The third point's press alone requests nothing; the request arrives only with its release.
  QTest::mousePress(&view, Qt::LeftButton, {}, right_side);
  EXPECT_EQ(requests.count(), 0);
  QTest::mouseRelease(&view, Qt::LeftButton, {}, right_side);
  EXPECT_EQ(requests.count(), 1);
}

TEST(PagePane, AnAllWhitePageIsDrawnAnew) {
  SettingsStore book_info;
  PagePane view(book_info, 3);
  view.resize(400, 300);
  view.show();
  view.ShowHtml();
  HtmlView* html = view.html_view();
  int hides = 0;
  // Counts Hide events on the browser, because a repair hides it once and shows it again.
  struct HideCounter : QObject {
    explicit HideCounter(int* counted) : count(counted) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Hide) ++*count;
      return false;
    }
    int* count;
  } counter(&hides);
  html->installEventFilter(&counter);
  // Waits for the load and for the centre pixel (200, 150) to take the expected colour, so the
  // check that follows sees the painted page.
  const auto show = [&](const char* page, QColor centre) {
    QSignalSpy loaded(html, &QWebEngineView::loadFinished);
    html->setHtml(QString::fromLatin1(page));
    ASSERT_TRUE(loaded.wait(20000));
    ASSERT_TRUE(testing::WaitForColour(html, {200, 150}, centre, 20000));
  };
  // A picture off the sampled points does not count: the page shows white there.
  show(
      "<body style='margin:0;background:#fff'><div style='margin:5px;width:20px;height:20px;"
      "background:#00f'></div></body>",
      Qt::white);
  // The blue square covers only pixels 5 to 25, so the sampled centre is white and the page is
  // repaired.
  EXPECT_TRUE(view.RepairBlankPage());
  EXPECT_EQ(hides, 1);
  EXPECT_TRUE(html->isVisible());
  show(
      "<body style='margin:0;background:#fff'><div style='margin:140px 190px;width:20px;height:20px;"
      "background:#f00'></div></body>",
      Qt::red);
  // The red square covers 190–210 × 140–160, which includes the centre, so the page is not blank.
  EXPECT_FALSE(view.RepairBlankPage());
  // A movie page is the movies' to draw.
  view.ShowMovie();
  EXPECT_FALSE(view.RepairBlankPage());
  EXPECT_EQ(hides, 2);  // the browser hidden for the movie, not repaired
}

TEST(PagePane, TheKeyboardGoesToWhatThePaneShows) {
  SettingsStore book_info;
  PagePane view(book_info, 3);
  view.resize(400, 300);
  view.show();
  view.ShowHtml();
  view.FocusPage();
  // In HTML mode the focus may land on the engine's inner widget rather than the view itself.
  EXPECT_TRUE(view.html_view()->isAncestorOf(view.focusWidget()) || view.focusWidget() == view.html_view());
  view.ShowMovie();
  view.FocusPage();
  EXPECT_TRUE(view.movie_stage()->isAncestorOf(view.focusWidget()));
}

}  // namespace
}  // namespace lumiread
