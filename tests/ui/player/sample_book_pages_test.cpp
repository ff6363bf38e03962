// The sample book is tidy in the real window: every HTML page shows each of its pictures (none
// with an empty address) and every page after the first has a way back, the riddle movie's too.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWebEngineView>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/book_stores.h"
#include "app/command_line.h"
#include "folders/user_folders.h"
#include "support/event_waits.h"
#include "support/player_on_book.h"
#include "support/temp_folder.h"
#include "ui/movie/player_requests.h"
#include "ui/page/page_controller.h"
#include "ui/player/player_app.h"
#include "ui/views/book_trees.h"
#include "ui/views/content_view.h"
#include "ui/views/page_pane.h"
#include "ui/web/run_folder_scheme.h"

namespace lumiread {
namespace {

// The cap, in milliseconds, on every wait in this file, including each answer in Answer.
constexpr int kSamplePageWaitMs = 60000;  // a movie page compiles the player's WebAssembly

// Opens the sample book in a real player window under a temporary folder named
// "lumiread-sample-pages"; Start picks the first entry shown.
class SampleBookPagesTest : public testing::PlayerOnBook {
 protected:
  SampleBookPagesTest() : PlayerOnBook(SAMPLE_BOOK, "lumiread-sample-pages") {}

  MovieWindow* movie() const { return frame()->page_pane()->main_movie(); }

  // Wakes on either a page document shown or a movie frame shown, and rechecks done each time, so
  // one helper serves both HTML and movie entries until done holds or the cap runs out.
  bool WaitForShown(const std::function<bool()>& done) {
    return testing::SignalWait()
        .On(&frame()->page(), &PageController::DocumentShown)
        .On(movie(), &MovieWindow::FrameShown)
        .Until(done, kSamplePageWaitMs);
  }
  // True only when this entry is the assembled one and its document is shown, so a shown document
  // from the previous entry does not count.
  bool WaitForEntry(const ContentNode* entry) {
    return WaitForShown(
        [&] { return frame()->page().assembled_entry() == entry && frame()->page().page_document_shown(); });
  }

  // The page's answer to expression once it is not empty, asked again as soon as each comes.
  QString Answer(const QString& expression) {
    QWebEnginePage* page = frame()->page_pane()->html_view()->page();
    const QDeadlineTimer deadline(kSamplePageWaitMs);
    while (!deadline.hasExpired()) {
      // Each evaluation gets only the time that is left, so the whole retry loop stays within one
      // cap; a failed or empty answer, such as from a page still loading, is asked again.
      const std::optional<QVariant> v =
          testing::EvaluateScript(page, expression, static_cast<int>(deadline.remainingTime()));
      if (v && !v->toString().isEmpty()) return v->toString();
    }
    // The empty string on timeout never equals the expected answers, so the calling check fails.
    return {};
  }
};

TEST_F(SampleBookPagesTest, EveryHtmlPageShowsItsPicturesAndHasAWayBack) {
  Start(u"/Обложка");
  const ContentNode* first = frame()->session().contents().Find(u"/Обложка");
  ASSERT_TRUE(WaitForEntry(first));
  std::vector<ContentNode*> entries;
  // Collects every tree item, nested ones included, in tree order.
  for (QTreeWidgetItemIterator it(frame()->content_view()->contents_tree()); *it; ++it) {
    entries.push_back(ContentsTree::NodeOf(*it));
  }
  // Guards against a missing or cut-short tree letting the loop pass with nothing checked.
  ASSERT_GE(entries.size(), 17u);
  for (ContentNode* entry : entries) {
    if (entry == nullptr) continue;
    const std::string title =
        QString::fromStdU16String(frame()->session().contents().GetTitlePath(entry)).toStdString();
    // Choosing the item in the contents tree is how the reader moves to the entry.
    frame()->content_view()->contents_tree()->setCurrentItem(static_cast<QTreeWidgetItem*>(entry->tree_item));
    ASSERT_TRUE(WaitForEntry(entry)) << title;
    // Entries that are not HTML pages, such as movies, skip the picture and link checks.
    if (!frame()->session().page().is_html_page) continue;
    // Scripts must run on this entry's page, so this waits until the HTML view shows this page's
    // run-folder address.
    ASSERT_TRUE(WaitForShown([&] {
      return frame()->page_pane()->html_view()->url() == RunFolderUrl(frame()->session().page().page_path);
    })) << title;
    // Lists the markup of each picture with no src, not yet loaded, or zero width; an empty join
    // is falsy, so the answer becomes 'all shown'.
    EXPECT_EQ(Answer("Array.from(document.images).filter(i => !i.getAttribute('src') || !i.complete ||"
                     " i.naturalWidth === 0).map(i => i.outerHTML).join(' ') || 'all shown'"),
              "all shown")
        << title;
    // The first page needs no way back.
    if (entry == first) continue;
    EXPECT_EQ(Answer("Array.from(document.links).some(a => /^(go:\\/\\/(prev|out|home|root)|inner:)/i"
                     ".test(a.getAttribute('href'))) ? 'back' : 'none'"),
              "back")
        << title;
  }
}

TEST_F(SampleBookPagesTest, TheRiddleLeadsBack) {
  Start(u"/Мультфильмы/Загадка");
  ASSERT_TRUE(WaitForEntry(frame()->session().contents().Find(u"/Мультфильмы/Загадка")));
  // The stage (400 x 300) letterboxed into the window; the back button's middle is at (50, 270).
  const QRect area = movie()->geometry();
  // Example: an 800 x 450 area gives scale min(2, 1.5) = 1.5, a 600 x 450 stage, and a button at
  // (100 + 75, 0 + 405) = (175, 405).
  const double scale = std::min(area.width() / 400.0, area.height() / 300.0);
  const QPoint button = area.topLeft() + QPoint(int((area.width() - 400 * scale) / 2 + 50 * scale),
                                                int((area.height() - 300 * scale) / 2 + 270 * scale));
  // The button's grey at that point shows the movie has drawn it before the pointer goes there.
  ASSERT_TRUE(testing::WaitForColour(movie()->stage(), button, QColor(0x40, 0x40, 0x40), kSamplePageWaitMs));
  QWebEngineView* view = movie()->stage()->findChild<QWebEngineView*>();
  ASSERT_NE(view, nullptr);
  // Mouse events go to the view's focus proxy when it has one, else to the view.
  QWidget* input = view->focusProxy() != nullptr ? view->focusProxy() : view;
  const QPoint at = input->mapFrom(movie()->stage(), button);
  QTest::mouseMove(input, at);
  // The player sees the pointer over the button before the press.
  ASSERT_TRUE(testing::WaitForAnimationFrames(view->page(), 2, kSamplePageWaitMs));
  QTest::mouseClick(input, Qt::LeftButton, {}, at);
  // Pressing the back button moves the player to the next riddle's entry.
  EXPECT_TRUE(WaitForEntry(frame()->session().contents().Find(u"/Мультфильмы/Найди квадрат")));
}

}  // namespace
}  // namespace lumiread
