// Marks in the player on the sample book: a bookmark of the page shown appears in the marks
// tab and leads back to its page, the page's selected text becomes a marked passage, and both
// are there again after a restart; a damaged marks file is kept aside and the tab says so.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/book_stores.h"
#include "folders/user_folders.h"
#include "marks/marks_store.h"
#include "support/event_waits.h"
#include "support/player_on_book.h"
#include "ui/commands/menu_model.h"
#include "ui/marks/marks_controller.h"
#include "ui/page/page_controller.h"
#include "ui/views/book_trees.h"
#include "ui/views/content_view.h"
#include "ui/views/page_pane.h"
#include "ui/web/html_view.h"

namespace lumiread {
namespace {

constexpr int kWaitMs = 30000;
constexpr char16_t kCountPage[] = u"/Счёт/Считаем до десяти";
constexpr char16_t kCoverPage[] = u"/Обложка";

class MarksPlayerTest : public testing::PlayerOnBook {
 protected:
  MarksPlayerTest() : PlayerOnBook(SAMPLE_BOOK, "lumiread-marks-player") {}

  QWebEnginePage* page() const { return frame()->page_pane()->html_view()->page(); }
  MarksTree* tree() const { return frame()->content_view()->marks_tree(); }

  // The page's own selection of its first paragraph, as the reader's drag would make it. The
  // engine tells the view of a selection a script made without a signal: each round trip to the
  // page lets the news arrive.
  QString SelectParagraph() {
    const QDeadlineTimer deadline(kWaitMs);
    testing::EvaluateScript(
        page(), QStringLiteral("window.getSelection().selectAllChildren(document.querySelector('p'))"),
        kWaitMs);
    while (page()->selectedText().isEmpty() && !deadline.hasExpired()) {
      testing::EvaluateScript(page(), QStringLiteral("0"), static_cast<int>(deadline.remainingTime()));
    }
    return page()->selectedText();
  }
};

TEST_F(MarksPlayerTest, BookmarkAndPassageShowInTheTabLeadBackAndSurviveARestart) {
  Start(kCountPage);
  ASSERT_TRUE(WaitForPage(kCountPage));

  frame()->commands().Run(CommandId::kMark);
  EXPECT_TRUE(frame()->session().marks().marks.empty()) << "nothing selected, nothing marked";

  frame()->commands().Run(CommandId::kBookmark);
  const QString selected = SelectParagraph();
  ASSERT_EQ(selected, QStringLiteral("Посчитай груши. Сколько их? Их больше пяти или меньше?"));
  frame()->commands().Run(CommandId::kMark);
  frame()->commands().Run(CommandId::kBookmark);  // a second bookmark of the same page adds nothing

  const BookMarks marks = frame()->session().marks();
  ASSERT_EQ(marks.marks.size(), 2u);
  EXPECT_EQ(marks.marks[0].kind, MarkKind::kBookmark);
  EXPECT_EQ(marks.marks[0].path, kCountPage);
  EXPECT_EQ(marks.marks[0].title, u"Считаем до десяти");
  EXPECT_EQ(marks.marks[1].kind, MarkKind::kPassage);
  EXPECT_EQ(marks.marks[1].text, selected.toStdU16String());
  QTreeWidgetItem* bookmark = tree()->ItemOf(0);
  ASSERT_NE(bookmark, nullptr);
  EXPECT_EQ(bookmark->text(0), QStringLiteral("Считаем до десяти"));
  ASSERT_NE(tree()->ItemOf(1), nullptr);
  EXPECT_EQ(tree()->ItemOf(1)->text(0), QStringLiteral("«%1»").arg(selected));

  // Elsewhere in the book, choosing the bookmark goes back to its page.
  frame()->content_view()->contents_tree()->setCurrentItem(
      static_cast<QTreeWidgetItem*>(frame()->session().contents().Find(kCoverPage)->tree_item));
  ASSERT_TRUE(WaitForPage(kCoverPage));
  tree()->setCurrentItem(bookmark);
  ASSERT_TRUE(WaitForPage(kCountPage));

  // The marks are the book's: the next run shows them again.
  Start(kCoverPage);
  EXPECT_EQ(frame()->session().marks(), marks);
  EXPECT_NE(tree()->ItemOf(1), nullptr);
  EXPECT_TRUE(std::filesystem::exists(MarksPath(GetDataFolder(), BookFileStem())));
}

TEST_F(MarksPlayerTest, MarksSaveToAFileAndLoadIntoAnotherRun) {
  Start(kCountPage);
  ASSERT_TRUE(WaitForPage(kCountPage));
  frame()->commands().Run(CommandId::kBookmark);
  const std::string file = home_ / "saved.json";
  ASSERT_TRUE(frame()->marks().SaveMarksTo(QString::fromStdString(file)));
  const BookMarks saved = frame()->session().marks();

  // A reader elsewhere: no marks of their own, then the file's.
  std::filesystem::remove(MarksPath(GetDataFolder(), BookFileStem()));
  Start(kCoverPage);
  ASSERT_TRUE(frame()->session().marks().empty());
  EXPECT_FALSE(frame()->marks().LoadMarksFrom(QString::fromStdString(home_ / "missing.json")));
  ASSERT_TRUE(frame()->marks().LoadMarksFrom(QString::fromStdString(file)));
  EXPECT_EQ(frame()->session().marks(), saved);
  EXPECT_NE(tree()->ItemOf(0), nullptr);
}

TEST_F(MarksPlayerTest, ADamagedMarksFileIsKeptAsideAndTheTabSaysSo) {
  Start(kCoverPage);
  const std::string path = MarksPath(GetDataFolder(), BookFileStem());
  std::ofstream(path) << "{\"format\": \"lumiread-marks\", \"version\": 1, \"marks\": [";
  Start(kCoverPage);
  EXPECT_TRUE(frame()->session().marks().empty());
  EXPECT_TRUE(std::filesystem::exists(path + ".old"));
  ASSERT_GT(tree()->topLevelItemCount(), 0);
  EXPECT_TRUE(tree()->topLevelItem(0)->text(0).startsWith(QStringLiteral("Прежний файл пометок повреждён")))
      << tree()->topLevelItem(0)->text(0).toStdString();
}

}  // namespace
}  // namespace lumiread
