// The title screen in process, and in the program (a termination request while it waits): the sample book's
// screen in the player (its page, painted lines and "Запуск", which opens the book; Escape, which ends the
// run), a screen whose page or movie is missing, a movie that starts the book when clicked, and "/install"
// going on to the book.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWebEngineView>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "app/book_stores.h"
#include "app/command_line.h"
#include "folders/user_folders.h"
#include "support/book_image.h"
#include "support/event_waits.h"
#include "support/player_process.h"
#include "support/temp_folder.h"
#include "ui/movie/movie_stage.h"
#include "ui/movie/player_requests.h"
#include "ui/page/page_controller.h"
#include "ui/player/player_app.h"
#include "ui/title/title_book.h"
#include "ui/title/title_dialog.h"
#include "ui/title/title_page_view.h"
#include "ui/web/run_folder_scheme.h"
#include "vfs/book_archive.h"

namespace lumiread {
namespace {

constexpr int kTimeoutMs = 60000;  // a first movie compiles the player's WebAssembly

// Runs handle on the title dialog once its buttons are shown: from inside its loop, which runs
// during the player's start-up.
class OnTitleReady : public QObject {
 public:
  explicit OnTitleReady(std::function<void(TitleDialog*)> handle) : handle_(std::move(handle)) {
    qApp->installEventFilter(this);
  }
  bool seen() const { return seen_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* dialog = qobject_cast<TitleDialog*>(watched);
    if (event->type() == QEvent::Show && dialog != nullptr && !seen_) {
      seen_ = true;
      if (dialog->ready()) {
        QTimer::singleShot(0, this, [this, dialog] { Handle(dialog); });
      } else {
        connect(
            dialog, &TitleDialog::ButtonsShown, this, [this, dialog] { Handle(dialog); },
            Qt::QueuedConnection);
      }
    }
    return false;
  }

 private:
  void Handle(TitleDialog* dialog) {
    handle_(dialog);
    // A check that failed half-way leaves the dialog open: the run must still end. A handler
    // may go on in the dialog's loop after it returns, and gets the time a wait has.
    QTimer::singleShot(kTimeoutMs, dialog, [dialog] {
      if (dialog->isVisible()) dialog->reject();
    });
  }

  std::function<void(TitleDialog*)> handle_;
  bool seen_ = false;
};

// Whether the image has a pixel of exactly this colour in the rows top to bottom.
bool HasColour(const QImage& image, QColor colour, int top, int bottom) {
  for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) == colour) return true;
    }
  }
  return false;
}

class TitleTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("LUMIREAD_HOME", home_.path().c_str(), 1); }
  void TearDown() override {
    app_.reset();
    ReleaseBookArchive();
    ReleaseUserFolders();
    ResetBookStoresForTest();
  }

  void StartPlayer(std::vector<std::string> arguments, MessageOutput messages) {
    ResetUserFoldersForTest();
    ResetBookStoresForTest();
    arguments.insert(arguments.begin(), {"lumiread", "--book", SAMPLE_BOOK});
    command_line_ = ParseProcessArguments(arguments);
    command_line_.program_folder = std::filesystem::path(SAMPLE_BOOK).parent_path().string();
    app_ = std::make_unique<PlayerApp>(command_line_, messages);
  }

  // Mounts a book whose "/title" folder holds info and the files; the run folder is made.
  void MountTitleBook(const std::u16string& info,
                      const std::vector<std::pair<std::u16string, std::string>>& files) {
    ArchiveWriter writer;
    writer.OpenFolder(u"book");
    writer.AddFile(u"info.txt", testing::BookText(u"caption=Книга\r\n"));
    writer.CloseFolder();
    writer.OpenFolder(u"title");
    writer.AddFile(u"info.txt", testing::BookText(info));
    writer.OpenFolder(u"anim");
    for (const auto& [name, content] : files) writer.AddFile(name, content);
    writer.CloseFolder();
    writer.CloseFolder();
    std::string error;
    const std::string path = home_.path() + "/title.vfs";
    ASSERT_TRUE(testing::WriteBook(writer, path, &error)) << error;
    ResetUserFoldersForTest();
    ASSERT_TRUE(PrepareUserFolders());
    ServeRunFolder(GetRunFolder());
    SetBookArchivePath(path);
    ASSERT_NE(GetBookArchive(), nullptr);
  }

  testing::TempFolder home_{"lumiread-title"};
  CommandLine command_line_;
  std::unique_ptr<PlayerApp> app_;
};

TEST_F(TitleTest, SampleTitleShowsItsPageAndStartOpensTheBook) {
  bool checked = false;
  OnTitleReady on_shown([&](TitleDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Весёлая математика"));
    EXPECT_EQ(dialog->size(), QSize(656, 496));
    EXPECT_EQ(dialog->content()->geometry(), QRect(8, 128, 640, 360));
    ASSERT_NE(dialog->page_view(), nullptr);
    // The page loads (under load the buttons may come first, after two seconds) and is drawn:
    // its background at the top left.
    QWebEnginePage* page = dialog->page_view()->page();
    ASSERT_TRUE(
        testing::SignalWait()
            .On(page, &QWebEnginePage::titleChanged)
            .Until([&] { return page->title() == QStringLiteral("Весёлая математика"); }, kTimeoutMs));
    QColor seen;
    EXPECT_TRUE(testing::WaitForColour(dialog->page_view(), QPoint(20, 5), QColor(0xFF, 0xF8, 0xE7),
                                       kTimeoutMs, &seen))
        << seen.name().toStdString();
    EXPECT_EQ(dialog->install_button(), nullptr) << "the sample book has no installer";
    QPushButton* start = dialog->start_button();
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->isVisible());
    EXPECT_EQ(start->text(), QStringLiteral("Запуск"));
    EXPECT_EQ(start->geometry(), QRect(228, 448, 200, 40));
    EXPECT_EQ(dialog->focusWidget(), start);
    // The painted lines in their colours, around y 48 and 100.
    const QImage shot = dialog->grab().toImage();
    EXPECT_TRUE(HasColour(shot, QColor(192, 64, 0), 30, 66));
    EXPECT_TRUE(HasColour(shot, QColor(32, 80, 160), 88, 112));

    // The page cannot be operated: a click on the engine's widget never reaches it. The page's
    // answers are taken in the dialog's own loop: an answer awaited in a loop nested in it, begun
    // as the page finished loading, was seen to arrive only once that nested loop had ended.
    QPointer<TitleDialog> alive(dialog);
    page->runJavaScript(
        QStringLiteral("window.clicks = 0; document.addEventListener('mousedown', () => ++window.clicks); 0"),
        [&, alive, page, start](const QVariant& counting) {
          if (alive.isNull()) return;
          EXPECT_TRUE(counting.isValid());
          QWidget* input = alive->page_view()->focusProxy();
          QTest::mouseClick(input != nullptr ? input : alive->page_view(), Qt::LeftButton, {},
                            QPoint(100, 100));
          QTimer::singleShot(200, alive, [&, alive, page, start] {
            page->runJavaScript(
                QStringLiteral("String(window.clicks)"), [&, alive, start](const QVariant& clicks) {
                  if (alive.isNull()) return;
                  EXPECT_EQ(clicks.toString().toStdString(), "0") << "clicks that reached the page";
                  EXPECT_EQ(alive->focusWidget(), start) << "the content never takes the keyboard";
                  checked = true;
                  start->click();
                });
          });
        });
  });
  StartPlayer({}, MessageOutput::kBoxes);
  EXPECT_TRUE(on_shown.seen());
  EXPECT_TRUE(checked);
  MainWindow* window = app_->main_window();
  ASSERT_NE(window, nullptr) << app_->failure();
  ASSERT_TRUE(testing::SignalWait()
                  .On(&window->page(), &PageController::DocumentShown)
                  .Until([&] { return window->page().documents_completed() >= 1; }, kTimeoutMs));
}

TEST_F(TitleTest, EscapeEndsTheRunAndNosplashSkipsTheScreen) {
  OnTitleReady on_shown([](TitleDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
  StartPlayer({}, MessageOutput::kBoxes);
  EXPECT_TRUE(on_shown.seen());
  EXPECT_EQ(app_->main_window(), nullptr);
  EXPECT_EQ(app_->failure(), "") << "closing the title screen is no failure";
  app_.reset();

  OnTitleReady never([](TitleDialog* dialog) { dialog->reject(); });
  StartPlayer({"/nosplash"}, MessageOutput::kBoxes);
  EXPECT_FALSE(never.seen());
  EXPECT_NE(app_->main_window(), nullptr);
}

TEST_F(TitleTest, InstallExplainsAndGoesOnToTheBook) {
  // Headless: the explanation goes to standard error and no title screen waits.
  StartPlayer({"/install", "/admin"}, MessageOutput::kStderr);
  EXPECT_NE(app_->main_window(), nullptr) << app_->failure();
}

TEST_F(TitleTest, MissingPageOrMovieLeavesAnEmptyAreaWithWorkingButtons) {
  for (const char16_t* content : {u"html=missing.htm", u"swf=missing.swf"}) {
    const std::u16string info = std::u16string(content) + u"\r\npath=anim\r\nbt=1\r\n";
    MountTitleBook(info, {{u"other.htm", "<html></html>"}});
    SettingsStore settings;
    ASSERT_TRUE(LoadTitleSettings(*GetBookArchive(), settings));
    int installs = 0;
    {
      TitleDialog dialog(*GetBookArchive(), settings, home_.path(), GetRunFolder(), [&] { ++installs; });
      OnTitleReady on_shown([&](TitleDialog* shown) {
        EXPECT_EQ(shown, &dialog);
        ASSERT_NE(dialog.start_button(), nullptr);
        EXPECT_EQ(dialog.install_button(), nullptr);
        EXPECT_TRUE(dialog.start_button()->isVisible());
        QTest::keyClick(&dialog, Qt::Key_Escape);
      });
      EXPECT_EQ(dialog.Run(), QDialog::Rejected);
      EXPECT_TRUE(on_shown.seen());

      // An installer beside the program offers "Установка"; it stays on the screen.
      std::ofstream(home_.path() + "/install.exe") << "MZ";
      TitleDialog with_install(*GetBookArchive(), settings, home_.path(), GetRunFolder(), [&] { ++installs; });
      OnTitleReady press([&](TitleDialog*) {
        ASSERT_NE(with_install.install_button(), nullptr);
        with_install.install_button()->click();
        EXPECT_TRUE(with_install.isVisible());
        QTest::keyClick(&with_install, Qt::Key_Return);
      });
      EXPECT_EQ(with_install.Run(), QDialog::Accepted) << "Enter starts the book";
    }
    EXPECT_EQ(installs, 1);
    std::filesystem::remove(home_.path() + "/install.exe");
    ReleaseBookArchive();
  }
}

TEST_F(TitleTest, EnterStartsTheBookWithoutButtons) {
  MountTitleBook(u"html=missing.htm\r\n", {});
  SettingsStore settings;
  ASSERT_TRUE(LoadTitleSettings(*GetBookArchive(), settings));
  TitleDialog dialog(*GetBookArchive(), settings, home_.path(), GetRunFolder(), nullptr);
  EXPECT_EQ(dialog.start_button(), nullptr);
  OnTitleReady on_ready([&](TitleDialog*) { QTest::keyClick(&dialog, Qt::Key_Enter); });
  EXPECT_EQ(dialog.Run(), QDialog::Accepted);
}

TEST_F(TitleTest, ClickOnTheMovieStartsTheBook) {
  std::ifstream file(SAMPLE_BOOK_STAGE "/book/data/movie-intro/movie-intro.swf", std::ios::binary);
  ASSERT_TRUE(file);
  std::ostringstream movie;
  movie << file.rdbuf();
  MountTitleBook(u"swf=intro.swf\r\npath=anim\r\nwidth=400\r\nheight=300\r\n", {{u"intro.swf", movie.str()}});
  SettingsStore settings;
  ASSERT_TRUE(LoadTitleSettings(*GetBookArchive(), settings));
  SetPlayerFilesFolder(LUMIREAD_BIN_DIR "/ruffle");
  TitleDialog dialog(*GetBookArchive(), settings, home_.path(), GetRunFolder(), nullptr);
  OnTitleReady on_shown([&](TitleDialog*) {
    MovieWindow* movie_window = dialog.movie_window();
    ASSERT_NE(movie_window, nullptr);
    EXPECT_EQ(movie_window->geometry(), QRect(0, 0, 400, 300));
    EXPECT_TRUE(movie_window->IsPlaying());
    bool drawn = false;
    QObject::connect(movie_window, &MovieWindow::FrameShown, [&] { drawn = true; });
    ASSERT_TRUE(testing::SignalWait()
                    .On(movie_window, &MovieWindow::FrameShown)
                    .Until([&] { return drawn; }, kTimeoutMs));
    // A right click does nothing; a left click anywhere starts the book.
    QWidget* input = movie_window->stage()->findChild<QWebEngineView*>()->focusProxy();
    QTest::mouseClick(input, Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(50, 50));
  });
  EXPECT_EQ(dialog.Run(), QDialog::Accepted);
}

}  // namespace
}  // namespace lumiread

namespace lumiread {
namespace {

TEST(TitleProgramTest, TerminationWhileTheTitleWaitsEndsTheRun) {
  testing::TempFolder home;
  testing::PlayerProcess player(home.path(), {SAMPLE_BOOK});
  ASSERT_TRUE(player.started());
  ASSERT_TRUE(player.WaitForRunFolder(std::chrono::seconds(60)));
  const std::optional<int> status = player.Signal(SIGTERM, std::chrono::seconds(60));
  ASSERT_TRUE(status) << "the title screen kept the player running";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_FALSE(player.HasRunFolder());
}

}  // namespace
}  // namespace lumiread
