// Keys that move the focus in the player on the sample book, pressed where the keyboard is as the
// reader presses them: a movie keeps the keys it plays with, Tab and Shift+Tab leave it and come
// back, Escape gives the focus to the contents tree, and Ctrl+F to the search field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QTest>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <functional>

#include "support/event_waits.h"
#include "support/player_on_book.h"
#include "ui/page/page_controller.h"
#include "ui/views/content_view.h"
#include "ui/views/page_pane.h"
#include "ui/views/search_view.h"

namespace lumiread {
namespace {

constexpr int kTimeoutMs = 60000;

const std::u16string kCover = u"/Обложка";  // it shows the contents, which stay
const std::u16string kQuiz = u"/Мультфильмы/Найди квадрат";
const std::u16string kShapes = u"/Геометрия";

class FocusTest : public testing::PlayerOnBook {
 protected:
  FocusTest() : PlayerOnBook(SAMPLE_BOOK, "lumiread-focus") {}

  // Starts at the cover, waits until the window is active, and opens page from the tree.
  void StartShown(const std::u16string& page) {
    Start(kCover);
    WaitUntilActive(kTimeoutMs);
    WaitForPage(kCover);
    WaitForPage(page);
  }
  // Opens page from the tree (unless it is the current one) and waits until it shows: its
  // document, or its movie's first frame.
  void WaitForPage(const std::u16string& page) {
    const ContentNode* entry = frame()->session().contents().Find(page);
    MovieWindow* movie = frame()->page_pane()->main_movie();
    bool frame_shown = false;
    const QMetaObject::Connection shown =
        QObject::connect(movie, &MovieWindow::FrameShown, [&] { frame_shown = true; });
    if (frame()->session().contents().current() != entry)
      frame()->content_view()->contents_tree()->setCurrentItem(
          static_cast<QTreeWidgetItem*>(entry->tree_item));
    EXPECT_TRUE(testing::SignalWait()
                    .On(&frame()->page(), &PageController::DocumentShown)
                    .On(movie, &MovieWindow::FrameShown)
                    .Until(
                        [&] {
                          if (frame()->page().assembled_entry() != entry) return false;
                          return frame()->session().page().is_html_page
                                     ? frame()->page().page_document_shown()
                                     : frame_shown && movie->IsVisible();
                        },
                        kTimeoutMs));
    QObject::disconnect(shown);
  }

  QWidget* stage() const { return frame()->page_pane()->movie_stage(); }
  bool InMovie() const { return stage()->isAncestorOf(QApplication::focusWidget()); }
  // A key pressed where the keyboard is.
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
  }
  // The keys the movie's page has heard, as the engine names them.
  QString KeysHeard() {
    const std::optional<QVariant> keys =
        testing::EvaluateScript(frame()->page_pane()->main_movie()->page(),
                                QStringLiteral("(window.__keys || []).join(' ')"), kTimeoutMs);
    return keys ? keys->toString() : QStringLiteral("no answer");
  }
  // The same once they are what is expected (the engine hands them on in its own time); what it
  // heard when the time is up.
  QString KeysHeard(const QString& expected) {
    QString heard;
    const QDeadlineTimer deadline(kTimeoutMs);
    do {
      heard = KeysHeard();
    } while (heard != expected && !deadline.hasExpired());
    return heard;
  }
  // Gives the keyboard to the movie, as a click on it would, and waits until its page has it.
  void FocusMovie() {
    frame()->page_pane()->FocusPage();
    ASSERT_TRUE(InMovie());
    QWebEnginePage* page = frame()->page_pane()->main_movie()->page();
    ASSERT_TRUE(
        testing::EvaluateScript(page,
                                QStringLiteral("window.__keys = []; window.addEventListener('keydown', "
                                               "e => window.__keys.push(e.key), true); true"),
                                kTimeoutMs));
    const QDeadlineTimer deadline(kTimeoutMs);
    std::optional<QVariant> focused;
    do {
      focused = testing::EvaluateScript(
          page, QStringLiteral("document.hasFocus() && document.activeElement.tagName === 'RUFFLE-PLAYER'"),
          kTimeoutMs);
    } while (!(focused && focused->toBool()) && !deadline.hasExpired());
    ASSERT_TRUE(focused && focused->toBool()) << "the movie's page did not take the keyboard";
  }
};

TEST_F(FocusTest, TabLeavesAMovieThatKeepsItsOtherKeys) {
  StartShown(kQuiz);
  FocusMovie();
  for (const Qt::Key key : {Qt::Key_A, Qt::Key_5, Qt::Key_Space, Qt::Key_Left, Qt::Key_Down, Qt::Key_Return})
    Press(key);
  EXPECT_TRUE(InMovie());
  const QString played = QStringLiteral("a 5   ArrowLeft ArrowDown Enter");
  EXPECT_EQ(KeysHeard(played).toStdString(), played.toStdString());

  // Tab goes on to the window's other parts, and round to the movie again.
  Press(Qt::Key_Tab);
  EXPECT_FALSE(InMovie());
  int presses = 1;
  for (; presses < 30 && !InMovie(); ++presses) Press(Qt::Key_Tab);
  EXPECT_TRUE(InMovie()) << presses << " presses";
  // Shift+Tab the other way.
  Press(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_FALSE(InMovie());
  for (presses = 1; presses < 30 && !InMovie(); ++presses) Press(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_TRUE(InMovie()) << presses << " presses";
  // No Tab reached the movie (Shift going down for Shift+Tab did).
  const QString heard = played + QStringLiteral(" Shift");
  EXPECT_EQ(KeysHeard(heard).toStdString(), heard.toStdString());
}

TEST_F(FocusTest, EscapeGivesTheFocusToTheContents) {
  StartShown(kQuiz);
  FocusMovie();
  frame()->content_view()->ShowSearchTab();  // the tree behind another tab comes forward
  frame()->page_pane()->FocusPage();
  Press(Qt::Key_Escape);
  EXPECT_EQ(QApplication::focusWidget(), frame()->content_view()->contents_tree());
  EXPECT_TRUE(frame()->content_view()->contents_tree()->isVisible());

  WaitForPage(kShapes);
  frame()->page_pane()->FocusPage();
  ASSERT_TRUE(frame()->page_pane()->html_view()->isAncestorOf(QApplication::focusWidget()));
  Press(Qt::Key_Escape);
  EXPECT_EQ(QApplication::focusWidget(), frame()->content_view()->contents_tree());
}

TEST_F(FocusTest, CtrlFFocusesTheSearchField) {
  StartShown(kQuiz);
  FocusMovie();
  Press(Qt::Key_F, Qt::ControlModifier);
  // The search form shows with its query box, which is then the search field.
  QComboBox* field = frame()->content_view()->search_view()->query_box();
  ASSERT_TRUE(testing::SignalWait().Until([&] { return QApplication::focusWidget() == field; }, 1000))
      << (QApplication::focusWidget() != nullptr ? QApplication::focusWidget()->metaObject()->className()
                                                 : "none");
  // Typed text goes into it, not to the movie (which may have heard Ctrl go down before the
  // field took the keyboard), by the time the engine has handed on what it had.
  Press(Qt::Key_B);
  EXPECT_EQ(field->currentText(), QStringLiteral("b"));
  testing::RunEventLoopFor(300);
  EXPECT_FALSE(KeysHeard().contains(u'b', Qt::CaseInsensitive)) << KeysHeard().toStdString();
}

}  // namespace
}  // namespace lumiread
