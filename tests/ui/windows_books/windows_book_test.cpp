// The second example book, written the way books for Windows were, in the player in process:
// names in any case and with backslashes, pages and frames in windows-1251, scripts that open
// Cyrillic titles, links the page cancels, window.navigate, an answer typed into a text field, a
// movie whose flashvars carry Cyrillic and one that opens a Cyrillic address with a blank.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/book_stores.h"
#include "app/command_line.h"
#include "folders/user_folders.h"
#include "support/event_waits.h"
#include "support/player_on_book.h"
#include "support/temp_folder.h"
#include "ui/movie/player_requests.h"
#include "ui/page/page_controller.h"
#include "ui/player/player_app.h"
#include "ui/stats/stats_controller.h"
#include "ui/views/content_view.h"
#include "ui/views/page_pane.h"
#include "ui/web/run_folder_scheme.h"

namespace lumiread {
namespace {

constexpr int kTimeoutMs = 60000;  // the movie's page compiles the player's WebAssembly

class WindowsBookTest : public testing::PlayerOnBook {
 protected:
  WindowsBookTest() : PlayerOnBook(WINDOWS_BOOK, "lumiread-windows-book") {}

  QWebEnginePage* page() const { return frame()->page_pane()->html_view()->page(); }
  std::string Current() const {
    return QString::fromStdU16String(frame()->session().contents().GetTitlePath()).toStdString();
  }

  // Runs the event loop until done() holds, asking again whenever a page is shown.
  bool WaitForShown(const std::function<bool()>& done) {
    return testing::SignalWait()
        .On(&frame()->page(), &PageController::DocumentShown)
        .On(frame()->page_pane()->main_movie(), &MovieWindow::FrameShown)
        .On(frame()->page_pane()->main_movie(), &MovieWindow::CommandSent)
        .Until(done, kTimeoutMs);
  }
  // Waits for the HTML page of entry title_path to be assembled and loaded.
  void WaitForPage(const std::u16string& title_path) {
    ASSERT_TRUE(WaitForShown([&] {
      const ContentNode* entry = frame()->session().contents().Find(title_path);
      return entry != nullptr && frame()->page().assembled_entry() == entry &&
             frame()->page().page_document_shown() &&
             frame()->page_pane()->html_view()->url() == RunFolderUrl(frame()->session().page().page_path);
    })) << Current();
  }

  // The page's answer to a script expression once it is not empty (a promise is awaited), asked
  // again as soon as each answer comes; empty when the time is up first.
  QString Answer(const QString& expression) {
    page()->runJavaScript(QStringLiteral("window.__answer = ''; Promise.resolve().then(() => %1)"
                                         ".then(v => window.__answer = String(v), e => window.__answer = "
                                         "'error: ' + e);")
                              .arg(expression));
    const QDeadlineTimer deadline(kTimeoutMs);
    while (!deadline.hasExpired()) {
      const std::optional<QVariant> v = testing::EvaluateScript(page(), QStringLiteral("window.__answer"),
                                                                static_cast<int>(deadline.remainingTime()));
      if (v && !v->toString().isEmpty()) return v->toString();
    }
    return {};
  }
  void RunScript(const QString& script) { page()->runJavaScript(script); }

  // The page and the entry stay what they were after the page has handled everything sent so far.
  void ExpectStayed(const std::u16string& title_path, const QUrl& url) {
    EXPECT_EQ(Answer(QStringLiteral("new Promise(r => setTimeout(() => r('settled'), 0))")), "settled");
    testing::RunEventLoopFor(300);  // a navigation offered would be taken within the selection delay
    EXPECT_EQ(frame()->session().contents().GetTitlePath(), title_path) << Current();
    EXPECT_EQ(frame()->page_pane()->html_view()->url(), url);
  }
};

// Picture and frame names in another case than the book stores them, and a backslash, as Windows
// read them. (Matched by the run-folder scheme's case-insensitive lookup.)
TEST_F(WindowsBookTest, EveryPictureAndFrameOfAPageShows) {
  Start(u"/Начало");
  WaitForPage(u"/Начало");
  // The frame the page names in the case the book stores it shows its windows-1251 text.
  EXPECT_EQ(Answer("document.getElementById('frame').contentDocument.getElementById('text').textContent"),
            QStringLiteral("Это рамка в windows-1251."));
  EXPECT_EQ(Answer("Array.from(document.images).map(i => i.id + ':' + (i.complete && i.naturalWidth > 0))"
                   ".join(' ')"),
            "pic:true star:true arrow:true");
  // The page's load ended when its frames' did.
  EXPECT_EQ(Answer("(f => { const t = f.contentDocument && f.contentDocument.getElementById('text');"
                   " return t ? t.textContent : 'no page'; })(document.getElementById('mixed'))"),
            QStringLiteral("Имя этой рамки написано большими буквами."));
}

TEST_F(WindowsBookTest, ALinkThePageCancelsLeavesTheEntry) {
  Start(u"/Начало");
  WaitForPage(u"/Начало");
  const QUrl url = frame()->page_pane()->html_view()->url();
  // The reader declines the page's question.
  int questions = 0;
  struct Decliner : QObject {
    explicit Decliner(int* counted) : count(counted) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (auto* box = qobject_cast<QDialog*>(watched); box != nullptr && event->type() == QEvent::Show) {
        ++*count;
        QTimer::singleShot(0, box, &QDialog::reject);
      }
      return false;
    }
    int* count;
  } decliner(&questions);
  qApp->installEventFilter(&decliner);
  RunScript(QStringLiteral("document.getElementById('cancel').click()"));
  RunScript(QStringLiteral("document.getElementById('ask').click()"));
  ExpectStayed(u"/Начало", url);
  qApp->removeEventFilter(&decliner);
  EXPECT_EQ(questions, 1);
  // window.navigate turns the page.
  RunScript(QStringLiteral("document.getElementById('navigate').click()"));
  WaitForPage(u"/Глава 1");
}

TEST_F(WindowsBookTest, AScriptOpensACyrillicTitle) {
  Start(u"/Начало");
  WaitForPage(u"/Начало");
  RunScript(QStringLiteral("document.getElementById('script').click()"));
  WaitForPage(u"/Глава 1/Задача");
}

TEST_F(WindowsBookTest, AFrameOpensItsPagesInItself) {
  Start(u"/Начало");
  WaitForPage(u"/Начало");
  const QUrl url = frame()->page_pane()->html_view()->url();
  EXPECT_EQ(Answer("new Promise(r => { const f = document.getElementById('frame');"
                   " f.onload = () => r(f.contentDocument.getElementById('text').textContent);"
                   " f.contentDocument.getElementById('inframe').click(); })"),
            QStringLiteral("Вторая рамка."));
  // Its way back is written for a new window: it opens in the frame, the page stays.
  EXPECT_EQ(Answer("new Promise(r => { const f = document.getElementById('frame');"
                   " f.onload = () => r(f.contentDocument.getElementById('text').textContent);"
                   " f.contentDocument.getElementById('back').click(); })"),
            QStringLiteral("Это рамка в windows-1251."));
  ExpectStayed(u"/Начало", url);
  EXPECT_EQ(Answer("document.querySelector('h1').textContent.trim()"), QStringLiteral("Книга для Windows"));
}

TEST_F(WindowsBookTest, TheAnswerTypedIntoATextFieldIsStored) {
  Start(u"/Глава 1/Задача");
  WaitForPage(u"/Глава 1/Задача");
  EXPECT_EQ(Answer("(f => { f.focus(); return document.activeElement === f; })"
                   "(document.getElementById('fStoreInfo'))"),
            "true");
  QWidget* input = frame()->page_pane()->html_view()->focusProxy();
  ASSERT_NE(input, nullptr);
  for (const QChar c : QStringLiteral("Ёжик"))
    QTest::sendKeyEvent(QTest::Click, input, Qt::Key_unknown, QString(c), {});
  ASSERT_TRUE(testing::SignalWait()
                  .On(&frame()->stats(), &StatsController::AnswerTaken)
                  .Until([&] { return GetBookState().GetString(u"/Глава 1/Задача") == u"Ёжик"; }, kTimeoutMs))
      << QString::fromStdU16String(GetBookState().GetString(u"/Глава 1/Задача")).toStdString();
}

// The movie reads its name from the page's flashvars (windows-1251 in the book), stores it and turns
// the page in one go; shown again, it gets its stored answer back among its flashvars.
TEST_F(WindowsBookTest, TheMovieGetsTheTextTheAuthorWrote) {
  Start(u"/Ёжик");
  WaitForPage(u"/Конец");
  EXPECT_EQ(GetBookState().GetString(u"/Ёжик"), u"Text=Ёжик");
  frame()->content_view()->contents_tree()->setCurrentItem(
      static_cast<QTreeWidgetItem*>(frame()->session().contents().Find(u"/Ёжик")->tree_item));
  ASSERT_TRUE(WaitForShown([&] { return GetBookState().GetString(u"/Ёжик") == u"Text=Ёжик&Again=1"; }))
      << QString::fromStdU16String(GetBookState().GetString(u"/Ёжик")).toStdString();
}

// The movie stores its answer and then opens an address with a blank in its first part, which it
// builds as it runs: both arrive, in the order sent (the answer under the movie's own page).
TEST_F(WindowsBookTest, AMovieOpensACyrillicAddressWithABlank) {
  Start(u"/Переход");
  WaitForPage(u"/Глава 1/Задача");
  EXPECT_EQ(GetBookState().GetString(u"/Переход"), u"Seen");
  EXPECT_EQ(GetBookState().GetString(u"/Глава 1/Задача"), u"");
}

}  // namespace
}  // namespace lumiread
