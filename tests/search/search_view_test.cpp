// The "Поиск" tab on the sample book: progress while the index is built, hits as title path and
// snippet, a chosen hit signalled with its entry and the words to highlight, the form's query.
#include "ui/views/search_view.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTest>
#include <QTreeWidget>

#include "search/search_book.h"
#include "support/temp_folder.h"

namespace lumiread {
namespace {

TEST(SearchPaneTest, ShowsProgressThenHitsAndSignalsTheChosenEntry) {
  auto book = search_test::OpenBook(SAMPLE_BOOK);
  ASSERT_NE(book, nullptr);
  testing::TempFolder cache{"lumiread-search-pane"};
  SearchPane pane;
  pane.resize(300, 400);
  pane.show();
  QSignalSpy finished(&pane, &SearchPane::IndexFinished);
  pane.Attach(*book->archive, book->tree, book->info, cache.dir());
  EXPECT_TRUE(pane.progress_bar()->isVisible());
  ASSERT_TRUE(finished.wait(20000));
  EXPECT_TRUE(finished.front().front().toBool());
  EXPECT_FALSE(pane.progress_bar()->isVisible());

  pane.SetQuery(QStringLiteral("задачи"));
  QTreeWidget* results = pane.results_tree();
  ASSERT_EQ(results->topLevelItemCount(), 1);
  QTreeWidgetItem* hit = results->topLevelItem(0);
  EXPECT_EQ(hit->text(0), QStringLiteral("/Геометрия/Задача на смекалку"));
  ASSERT_EQ(hit->childCount(), 1);
  EXPECT_TRUE(hit->child(0)->text(0).contains(QStringLiteral("У Маши три яблока")));
  // The tip shows the page's text as written, never as markup (a page may write "<img ...>").
  QTextDocument tip;
  tip.setHtml(hit->toolTip(0));
  EXPECT_EQ(tip.toPlainText(), hit->child(0)->text(0));
  EXPECT_TRUE(hit->toolTip(0).startsWith(QStringLiteral("<p")));

  QSignalSpy chosen(&pane, &SearchPane::ResultChosen);
  QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, results->visualItemRect(hit->child(0)).center());
  ASSERT_EQ(chosen.size(), 1);
  const auto* entry = chosen.front()[0].value<ContentNode*>();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(book->tree.GetTitlePath(entry), u"/Геометрия/Задача на смекалку");
  EXPECT_EQ(chosen.front()[1].toStringList(), QStringList(QStringLiteral("Задача")));

  // The form's query, entered with Enter, is searched by the tab.
  SearchView form;
  pane.ConnectForm(&form);
  form.query_box()->setEditText(QStringLiteral("треугольники"));
  QTest::keyClick(form.query_box()->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(pane.query_field()->text(), QStringLiteral("треугольники"));
  EXPECT_EQ(results->topLevelItemCount(), 2);
}

}  // namespace
}  // namespace lumiread
