// The reader's way back and forward in the player on the sample book: pages opened by links,
// scripts and the tree go into the history; the keys, the mouse's side buttons, the menu items
// and the page's own history.back() move through it, enabled exactly when there is somewhere to
// go (the items follow: tests/ui/commands); Backspace on a page moves nothing.
#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <functional>

#include "support/event_waits.h"
#include "support/player_on_book.h"
#include "ui/page/history_controller.h"
#include "ui/page/page_controller.h"
#include "ui/views/content_view.h"
#include "ui/views/page_pane.h"
#include "ui/web/run_folder_scheme.h"

namespace lumiread {
namespace {

constexpr int kTimeoutMs = 60000;

const std::u16string kCover = u"/Обложка";
const std::u16string kCount = u"/Счёт";
const std::u16string kShapes = u"/Геометрия";
const std::u16string kQuiz = u"/Мультфильмы/Найди квадрат";

class HistoryTest : public testing::PlayerOnBook {
 protected:
  HistoryTest() : PlayerOnBook(SAMPLE_BOOK, "lumiread-history") {}

  void StartActive(const std::u16string& page) {
    Start(page);
    WaitUntilActive(kTimeoutMs);
  }

  std::string Current() const {
    return QString::fromStdU16String(frame()->session().contents().GetTitlePath()).toStdString();
  }
  // Waits until the page of entry title_path is assembled and shown (its document, or its
  // movie's first frame).
  void WaitForPage(const std::u16string& title_path) {
    const ContentNode* entry = frame()->session().contents().Find(title_path);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(testing::SignalWait()
                    .On(&frame()->page(), &PageController::DocumentShown)
                    .On(frame()->page_pane()->main_movie(), &MovieWindow::FrameShown)
                    .Until(
                        [&] {
                          if (frame()->page().assembled_entry() != entry) return false;
                          if (!frame()->session().page().is_html_page)
                            return frame()->page_pane()->main_movie()->IsPlaying();
                          return frame()->page().page_document_shown() &&
                                 frame()->page_pane()->html_view()->url() ==
                                     RunFolderUrl(frame()->session().page().page_path);
                        },
                        kTimeoutMs))
        << Current();
  }
  void RunScript(const QString& script) { frame()->page_pane()->html_view()->page()->runJavaScript(script); }
  void Select(const std::u16string& title_path) {
    frame()->content_view()->contents_tree()->setCurrentItem(
        static_cast<QTreeWidgetItem*>(frame()->session().contents().Find(title_path)->tree_item));
  }
  // A key pressed where the keyboard is.
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : frame(), key, modifiers);
  }
  void ExpectMoves(bool back, bool forward) {
    EXPECT_EQ(frame()->commands().IsEnabled(CommandId::kBack), back);
    EXPECT_EQ(frame()->commands().IsEnabled(CommandId::kForward), forward);
  }
};

TEST_F(HistoryTest, BackAndForwardThroughThePagesOpened) {
  StartActive(kCover);
  WaitForPage(kCover);
  ExpectMoves(false, false);
  // A link, a script, the tree.
  RunScript(QStringLiteral("document.querySelector('a[href=\"go://next/\"]').click()"));
  WaitForPage(kCount);
  ExpectMoves(true, false);
  RunScript(QStringLiteral("location.href = 'inner://Геометрия'"));
  WaitForPage(kShapes);
  Select(kQuiz);
  WaitForPage(kQuiz);

  // The keys, wherever the keyboard is: in the movie now.
  frame()->page_pane()->FocusPage();
  Press(Qt::Key_Left, Qt::ControlModifier);
  WaitForPage(kShapes);
  ExpectMoves(true, true);
  // The tree follows the page, as after a click.
  EXPECT_EQ(frame()->content_view()->contents_tree()->currentItem(),
            frame()->session().contents().Find(kShapes)->tree_item);
  Press(Qt::Key_Left, Qt::AltModifier);
  WaitForPage(kCount);
  Press(Qt::Key_Right, Qt::ControlModifier);
  WaitForPage(kShapes);
  Press(Qt::Key_Right, Qt::AltModifier);
  WaitForPage(kQuiz);
  ExpectMoves(true, false);

  // The command as the menu's item runs it.
  frame()->commands().Run(CommandId::kBack);
  WaitForPage(kShapes);
  ExpectMoves(true, true);
}

TEST_F(HistoryTest, MouseButtonsAndThePagesOwnHistory) {
  StartActive(kCover);
  WaitForPage(kCover);
  RunScript(QStringLiteral("location.href = 'go://next/'"));
  WaitForPage(kCount);
  RunScript(QStringLiteral("location.href = 'inner://Геометрия'"));
  WaitForPage(kShapes);

  // The page's own history.back() and history.forward() are the reader's.
  RunScript(QStringLiteral("history.back()"));
  WaitForPage(kCount);
  RunScript(QStringLiteral("history.go(-1)"));
  WaitForPage(kCover);
  ExpectMoves(false, true);
  RunScript(QStringLiteral("history.forward()"));
  WaitForPage(kCount);

  // The mouse's side buttons over the contents and over the page.
  QWidget* tree = frame()->content_view()->contents_tree()->viewport();
  QTest::mouseClick(tree, Qt::BackButton, {}, QPoint(5, 5));
  WaitForPage(kCover);
  QWidget* page = frame()->page_pane()->html_view()->focusProxy();
  ASSERT_NE(page, nullptr);
  QTest::mouseClick(page, Qt::ForwardButton, {}, QPoint(20, 20));
  WaitForPage(kCount);
  QTest::mouseClick(page, Qt::ForwardButton, {}, QPoint(20, 20));
  WaitForPage(kShapes);
  ExpectMoves(true, false);

  // Backspace on the page, outside a text field, goes nowhere (books' exercises use it).
  frame()->page_pane()->FocusPage();
  Press(Qt::Key_Backspace);
  testing::RunEventLoopFor(300);  // a move would be taken within the selection delay
  EXPECT_EQ(frame()->session().contents().GetTitlePath(), kShapes);
  ExpectMoves(true, false);

  // A page opened anew after going back drops the pages ahead.
  Press(Qt::Key_Left, Qt::AltModifier);
  WaitForPage(kCount);
  Select(kCover);
  WaitForPage(kCover);
  ExpectMoves(true, false);
  EXPECT_EQ(frame()->page().history().history().size(), 3u);
}

}  // namespace
}  // namespace lumiread
