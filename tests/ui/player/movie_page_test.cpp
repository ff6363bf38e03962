// The sample book's movie pages in the player, in process: the page movie and its two button
// movies play in one renderer process, a movie's answer and page turn reach the frame, a
// movie's "data.txt" is served from the page's "data.inc", and an HTML page stops the movies
// (which leave nothing behind for the next movie page to wake).
#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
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
#include "ui/movie/movie_stage.h"
#include "ui/movie/player_requests.h"
#include "ui/page/page_controller.h"
#include "ui/player/player_app.h"
#include "ui/views/content_view.h"
#include "ui/views/page_pane.h"

namespace lumiread {
namespace {

constexpr int kWaitMs = 60000;  // the first movie compiles the player's WebAssembly
// The sample movies' stage (movie-intro.movie, movie-quiz.movie, riddle.movie).
constexpr QSize kStage(400, 300);

const std::u16string kIntro = u"/Мультфильмы";
const std::u16string kQuiz = u"/Мультфильмы/Найди квадрат";
const std::u16string kRiddle = u"/Мультфильмы/Загадка";

class MoviePageTest : public testing::PlayerOnBook {
 protected:
  MoviePageTest() : PlayerOnBook(SAMPLE_BOOK, "lumiread-movie-page") {}

  MovieWindow* main_movie() const { return frame()->page_pane()->main_movie(); }
  // The button movies, left first.
  std::vector<MovieWindow*> button_movies() const {
    std::vector<MovieWindow*> buttons;
    for (MovieWindow* w : frame()->page_pane()->findChildren<MovieWindow*>()) {
      if (w != main_movie()) buttons.push_back(w);
    }
    std::sort(buttons.begin(), buttons.end(),
              [](auto* a, auto* b) { return a->geometry().x() < b->geometry().x(); });
    return buttons;
  }

  // Runs the event loop until done() holds, asking again whenever a page is shown: a
  // document completed or the main movie's first frame on screen.
  bool WaitForShown(const std::function<bool()>& done) {
    testing::SignalWait wait;
    return wait.On(&frame()->page(), &PageController::DocumentShown)
        .On(main_movie(), &MovieWindow::FrameShown)
        .Until(done, kWaitMs);
  }
  // Waits until the entry's page is assembled and its movie plays in the shown window, its first
  // frame drawn (until then the window shows the movie's background, or the last movie's frame).
  bool WaitForMoviePage(const std::u16string& title_path) {
    if (watched_ != main_movie()) {
      watched_ = main_movie();
      QObject::connect(watched_, &MovieWindow::FrameShown, [this] { drawn_movie_ = watched_->movie_id(); });
    }
    const ContentNode* entry = frame()->session().contents().Find(title_path);
    return entry != nullptr && WaitForShown([&] {
             return frame()->page().assembled_entry() == entry && main_movie()->IsPlaying() &&
                    drawn_movie_ == main_movie()->movie_id() && main_movie()->IsVisible() &&
                    !frame()->page_pane()->ShowsHtml();
           });
  }
  MovieWindow* watched_ = nullptr;  // the main movie window whose first frames are watched
  uint64_t drawn_movie_ = 0;        // the last of its movies whose first frame was drawn
  bool WaitForEntry(const std::u16string& title_path) {
    const ContentNode* entry = frame()->session().contents().Find(title_path);
    return WaitForShown([&] { return entry != nullptr && frame()->page().assembled_entry() == entry; });
  }

  // The point of the window's movie stage that shows the point of a movie letterboxed into
  // the window.
  static QPoint StagePoint(const MovieWindow* window, QPoint stage, QSize stage_size = kStage) {
    const QRect area = window->geometry();
    const double scale =
        std::min(double(area.width()) / stage_size.width(), double(area.height()) / stage_size.height());
    const double left = (area.width() - stage_size.width() * scale) / 2;
    const double top = (area.height() - stage_size.height() * scale) / 2;
    return area.topLeft() + QPoint(int(left + stage.x() * scale), int(top + stage.y() * scale));
  }
  // Waits until the window shows colour at the stage point.
  static bool WaitForColour(MovieWindow* window, QPoint stage, QColor colour, QSize stage_size = kStage) {
    QColor seen;
    const bool shown = testing::WaitForColour(window->stage(), StagePoint(window, stage, stage_size), colour,
                                              kWaitMs, &seen);
    if (!shown)
      ADD_FAILURE() << "the movie shows " << seen.name().toStdString() << ", not "
                    << colour.name().toStdString();
    return shown;
  }
  // A click of the left button at the stage point, where the engine takes input.
  static void Click(MovieWindow* window, QPoint stage, QSize stage_size = kStage) {
    QWebEngineView* view = window->stage()->findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);
    QWidget* input = view->focusProxy() != nullptr ? view->focusProxy() : view;
    const QPoint at = input->mapFrom(window->stage(), StagePoint(window, stage, stage_size));
    QTest::mouseMove(input, at);
    // The player sees the pointer over the button before the press.
    ASSERT_TRUE(testing::WaitForAnimationFrames(view->page(), 2, kWaitMs));
    QTest::mouseClick(input, Qt::LeftButton, {}, at);
  }
};

TEST_F(MoviePageTest, TheMoviePagePlaysWithItsButtonMovies) {
  Start(kIntro);
  ASSERT_TRUE(WaitForMoviePage(kIntro));
  // The sky of the first frame, between the house and the tree.
  EXPECT_TRUE(WaitForColour(main_movie(), {200, 100}, QColor(0x30, 0x70, 0xC0)));
  const std::vector<MovieWindow*> buttons = button_movies();
  ASSERT_EQ(buttons.size(), 2u);
  const QSize arrow_stage(60, 300);
  for (MovieWindow* button : buttons) {
    EXPECT_TRUE(button->IsVisible() && button->IsPlaying());
    EXPECT_TRUE(WaitForColour(button, {30, 150}, QColor(0xFF, 0xD0, 0x40), arrow_stage));
  }
  // The page's three movie windows share one web page.
  for (MovieWindow* button : buttons) EXPECT_EQ(button->page(), main_movie()->page());
  // The main movie between the two buttons, at most 4:3 wide.
  const QRect main = main_movie()->geometry();
  EXPECT_LT(buttons[0]->geometry().right(), main.x());
  EXPECT_LT(main.right(), buttons[1]->geometry().x());
  EXPECT_LE(main.width() * 3, main.height() * 4);

  // The right button ("&bts=10") opens the page's "bt1" address, go://in/.
  Click(buttons[1], {30, 150}, arrow_stage);
  ASSERT_TRUE(WaitForMoviePage(kQuiz));
  // Its page has no buttons.
  for (MovieWindow* button : button_movies()) EXPECT_FALSE(button->IsVisible());

  // The left one ("&bts=5") opens "bt0", go://prev/: the chapter before.
  Start(kIntro);
  ASSERT_TRUE(WaitForMoviePage(kIntro));
  MovieWindow* left = button_movies().front();
  EXPECT_TRUE(WaitForColour(left, {30, 150}, QColor(0xFF, 0xD0, 0x40), arrow_stage));
  Click(left, {30, 150}, arrow_stage);
  EXPECT_TRUE(WaitForEntry(u"/Геометрия"));
}

TEST_F(MoviePageTest, AMovieAnswerIsStoredAndTurnsThePage) {
  Start(kQuiz);
  ASSERT_TRUE(WaitForMoviePage(kQuiz));
  ASSERT_TRUE(WaitForColour(main_movie(), {200, 40}, QColor(0xF0, 0xE0, 0xA0)));
  // A wrong shape first: logged and stored, and the page stays.
  Click(main_movie(), {80, 135});
  testing::SignalWait answered;
  ASSERT_TRUE(answered.On(main_movie(), &MovieWindow::CommandSent)
                  .Until([&] { return !frame()->session().answers().entries().empty(); }, kWaitMs));
  EXPECT_EQ(GetBookState().GetString(kQuiz),
            u"Type=wrong&Text=Найди квадрат&Answer=квадрат&Enter=прямоугольник");
  EXPECT_EQ(frame()->page().assembled_entry(), frame()->session().contents().Find(kQuiz));

  // The square: the right answer replaces it, then the movie turns the page.
  Click(main_movie(), {200, 140});
  ASSERT_TRUE(WaitForMoviePage(kRiddle));
  EXPECT_EQ(GetBookState().GetString(kQuiz), u"Type=right&Text=Найди квадрат&Answer=квадрат&Enter=квадрат");
  // Both answers are in this run's log, the right one last.
  ASSERT_EQ(frame()->session().answers().entries().size(), 2u);
  const AnswerEntry& entry = frame()->session().answers().entries().rbegin()->second;
  EXPECT_EQ(entry.page_path, kQuiz);
  EXPECT_EQ(entry.type, AnswerType::kRight);
  // Nothing was stored for the page turned to.
  EXPECT_EQ(GetBookState().GetString(kRiddle), u"");
}

// The riddle movie turns green only when "data.txt" (which no folder holds) arrives as the
// page's "data.inc", converted so that its Cyrillic answer matches the movie's own text.
TEST_F(MoviePageTest, DataTxtIsServedFromTheDataInc) {
  Start(kRiddle);
  ASSERT_TRUE(WaitForMoviePage(kRiddle));
  EXPECT_TRUE(WaitForColour(main_movie(), {200, 150}, QColor(0x30, 0xB0, 0x40)));
}

// Once the movie player is ready, the stage draws a few frames on screen under the HTML page
// that covers it, out of the reach of the keyboard, and is hidden again; the first movie page
// then plays.
TEST_F(MoviePageTest, TheReadyStageDrawsOnceUnderThePage) {
  Start(u"/Счёт");
  MovieStage* stage = frame()->page_pane()->movie_stage();
  bool under_the_page = false;
  QObject::connect(stage, &MovieStage::Prepared, [&] {
    under_the_page = stage->isVisible() && !stage->isEnabled() && frame()->page_pane()->ShowsHtml();
  });
  testing::SignalWait wait;
  bool drawn = false;
  QObject::connect(stage, &MovieStage::DisplayFramesRun, [&] { drawn = true; });
  ASSERT_TRUE(wait.On(stage, &MovieStage::DisplayFramesRun).Until([&] { return drawn; }, kWaitMs));
  EXPECT_TRUE(under_the_page);
  EXPECT_TRUE(stage->isHidden());
  EXPECT_TRUE(stage->isEnabled());
  EXPECT_TRUE(frame()->page_pane()->ShowsHtml());
  ContentNode* quiz = frame()->session().contents().Find(kQuiz);
  frame()->content_view()->contents_tree()->setCurrentItem(static_cast<QTreeWidgetItem*>(quiz->tree_item));
  ASSERT_TRUE(WaitForMoviePage(kQuiz));
}

TEST_F(MoviePageTest, AnHtmlPageStopsTheMovies) {
  Start(kIntro);
  ASSERT_TRUE(WaitForMoviePage(kIntro));
  ASSERT_TRUE(WaitForColour(main_movie(), {200, 100}, QColor(0x30, 0x70, 0xC0)));
  ContentNode* lesson = frame()->session().contents().Find(u"/Счёт");
  frame()->content_view()->contents_tree()->setCurrentItem(static_cast<QTreeWidgetItem*>(lesson->tree_item));
  ASSERT_TRUE(WaitForEntry(u"/Счёт"));
  ASSERT_TRUE(WaitForShown([&] { return frame()->page().page_document_shown(); }));
  EXPECT_TRUE(frame()->page_pane()->ShowsHtml());
  EXPECT_FALSE(main_movie()->IsPlaying());
  EXPECT_FALSE(main_movie()->IsVisible());
  for (MovieWindow* button : button_movies()) {
    EXPECT_FALSE(button->IsPlaying());
    EXPECT_FALSE(button->IsVisible());
  }
  // A movie page after an HTML page wakes nothing of the players the HTML page ended: the
  // player restarts its animation frames when its page comes back into sight, and the frames
  // held while the stage was hidden called into the player that was gone.
  main_movie()->page()->runJavaScript(QStringLiteral(
      "window.testErrors = []; window.addEventListener('error', e => window.testErrors.push(e.message));"));
  ContentNode* quiz = frame()->session().contents().Find(kQuiz);
  for (ContentNode* page : {quiz, lesson, quiz}) {
    frame()->content_view()->contents_tree()->setCurrentItem(static_cast<QTreeWidgetItem*>(page->tree_item));
    if (page == quiz) {
      ASSERT_TRUE(WaitForMoviePage(kQuiz));
      ASSERT_TRUE(testing::WaitForAnimationFrames(main_movie()->page(), 5, kWaitMs));
    } else {
      ASSERT_TRUE(WaitForEntry(u"/Счёт"));
      ASSERT_TRUE(WaitForShown([&] { return frame()->page().page_document_shown(); }));
    }
  }
  const std::optional<QVariant> errors =
      testing::EvaluateScript(main_movie()->page(), QStringLiteral("window.testErrors.join(' | ')"), kWaitMs);
  ASSERT_TRUE(errors.has_value());
  EXPECT_EQ(errors->toString().toStdString(), "");
}

}  // namespace
}  // namespace lumiread
