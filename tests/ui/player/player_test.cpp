// The player on the sample book, in process: start-up, page changes from the tree, from
// links and scripts, answers from an exercise page, the remembered position and the
// clean-up at exit; and the program itself writing a screenshot.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <QWebEnginePage>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "app/book_stores.h"
#include "app/command_line.h"
#include "folders/user_folders.h"
#include "support/event_waits.h"
#include "support/run_command.h"
#include "support/temp_folder.h"
#include "text/text_codec.h"
#include "ui/page/page_controller.h"
#include "ui/player/player_app.h"
#include "ui/stats/stats_controller.h"
#include "ui/views/content_view.h"
#include "ui/views/page_pane.h"
#include "ui/web/run_folder_scheme.h"
#include "vfs/book_archive.h"

namespace lumiread {
namespace {

using testing::CommandResult;
using testing::RunCommand;

constexpr int kTimeoutMs = 30000;

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LUMIREAD_HOME", home_.path().c_str(), 1);
    ASSERT_TRUE(std::filesystem::exists(SAMPLE_BOOK));
  }
  void TearDown() override { Stop(); }

  // Starts the player on the sample book with the given extra arguments.
  void Start(std::vector<std::string> arguments = {}) {
    app_.reset();  // a run ends before the next one starts
    ResetUserFoldersForTest();
    ResetBookStoresForTest();
    arguments.insert(arguments.begin(), {"lumiread", "--book", SAMPLE_BOOK});
    command_line_ = ParseProcessArguments(arguments);
    command_line_.program_folder = std::filesystem::path(SAMPLE_BOOK).parent_path().string();
    app_ = std::make_unique<PlayerApp>(command_line_, MessageOutput::kStderr);
    ASSERT_NE(frame(), nullptr) << app_->failure();
    WaitForDocuments(1);
  }
  void Stop() {
    if (!app_) return;
    app_.reset();
    ResetBookStoresForTest();
  }

  MainWindow* frame() const { return app_->main_window(); }
  std::u16string Current() { return frame()->session().contents().GetTitlePath(); }

  // Waits on the window's DocumentShown signal until done() holds (a page is only ever
  // shown when a document completes).
  bool WaitForShown(const std::function<bool()>& done) {
    return testing::SignalWait().On(&frame()->page(), &PageController::DocumentShown).Until(done, kTimeoutMs);
  }
  void WaitForDocuments(int count) {
    ASSERT_TRUE(WaitForShown([&] { return frame()->page().documents_completed() >= count; }))
        << "documents completed: " << frame()->page().documents_completed();
  }
  // Waits for the page of entry title_path to be assembled and loaded.
  void WaitForPage(const std::u16string& title_path) {
    ASSERT_TRUE(WaitForShown([&] {
      const ContentNode* entry = frame()->session().contents().Find(title_path);
      return entry != nullptr && frame()->page().assembled_entry() == entry &&
             frame()->page().page_document_shown() &&
             frame()->page_pane()->html_view()->url() == RunFolderUrl(frame()->session().page().page_path);
    })) << Utf16(Current())
        << WhatShows();
  }
  // Which part of a page's showing is missing, for a wait that ran out.
  std::string WhatShows() {
    const ContentNode* assembled = frame()->page().assembled_entry();
    return "; assembled: " +
           (assembled != nullptr ? Utf16(frame()->session().contents().GetTitlePath(assembled)) : "none") +
           "; pages assembled: " + std::to_string(frame()->page().pages_assembled()) +
           "; documents completed: " + std::to_string(frame()->page().documents_completed()) +
           "; document shown: " + (frame()->page().page_document_shown() ? "yes" : "no") + "; browser at " +
           frame()->page_pane()->html_view()->url().toString().toStdString() + ", page " +
           RunFolderUrl(frame()->session().page().page_path).toString().toStdString();
  }
  static std::string Utf16(const std::u16string& s) { return QString::fromStdU16String(s).toStdString(); }

  void RunScript(const QString& script) { frame()->page_pane()->html_view()->page()->runJavaScript(script); }

  QTreeWidgetItem* TreeItem(const std::u16string& title_path) {
    ContentNode* node = frame()->session().contents().Find(title_path);
    return node == nullptr ? nullptr : static_cast<QTreeWidgetItem*>(node->tree_item);
  }
  void Select(const std::u16string& title_path) {
    QTreeWidgetItem* item = TreeItem(title_path);
    ASSERT_NE(item, nullptr) << Utf16(title_path);
    frame()->content_view()->contents_tree()->setCurrentItem(item);
  }

  testing::TempFolder home_{"lumiread-player"};
  CommandLine command_line_;
  std::unique_ptr<PlayerApp> app_;
};

TEST_F(PlayerTest, OpensTheFirstPageAndShowsTheWindow) {
  Start();
  WaitForPage(u"/Обложка");
  EXPECT_EQ(frame()->page().pages_assembled(), 1);
  ASSERT_TRUE(testing::SignalWait()
                  .OnEvent(frame(), QEvent::Show)
                  .Until([&] { return frame()->isVisible(); }, kTimeoutMs));
  EXPECT_GE(frame()->width(), 720);
  EXPECT_GE(frame()->height(), 480);
  EXPECT_EQ(frame()->windowTitle(), QStringLiteral("Весёлая математика — 1 класс"));
  const std::optional<QVariant> title = testing::EvaluateScript(frame()->page_pane()->html_view()->page(),
                                                                QStringLiteral("document.title"), kTimeoutMs);
  ASSERT_TRUE(title.has_value());
  EXPECT_EQ(title->toString(), QStringLiteral("Весёлая математика"));
  // The tabs of a book that keeps the search and marks and has no statistics key.
  QTabBar* tabs = frame()->content_view()->tab_bar();
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(2), QStringLiteral("Поиск"));
}

TEST_F(PlayerTest, TreeSelectionsWaitAndOnlyTheLastOneCounts) {
  Start();
  WaitForPage(u"/Обложка");
  const int before = frame()->page().pages_assembled();
  Select(u"/Счёт");
  QCoreApplication::processEvents();  // the queued selection is taken, its page not yet made
  EXPECT_EQ(frame()->page().pages_assembled(), before) << "a selection waits 100 ms";
  WaitForPage(u"/Счёт");
  EXPECT_EQ(frame()->page().pages_assembled(), before + 1);

  // Quick arrow-key steps through the tree: one page, the last one.
  Select(u"/Счёт/Считаем до пяти");
  Select(u"/Счёт/Считаем до десяти");
  Select(u"/Счёт/Больше, меньше, поровну");
  WaitForPage(u"/Счёт/Больше, меньше, поровну");
  testing::RunEventLoopFor(300);
  EXPECT_EQ(frame()->page().pages_assembled(), before + 2);
}

TEST_F(PlayerTest, LinksAndScriptsTurnThePageAndStayCancelled) {
  Start({"--goto", "/Счёт/Считаем до десяти"});
  WaitForPage(u"/Счёт/Считаем до десяти");
  RunScript(QStringLiteral("document.querySelector('a[href=\"go://next/\"]').click()"));
  WaitForPage(u"/Счёт/Больше, меньше, поровну");
  RunScript(QStringLiteral("location.href = 'go://prev/'"));
  WaitForPage(u"/Счёт/Считаем до десяти");
  // A title path with blanks, an escaped blank and a fragment.
  RunScript(
      QStringLiteral("const a = document.createElement('a');"
                     "a.href = 'inner://Сложение и вычитание/Сложение/Прибавляем%20один#x';"
                     "document.body.appendChild(a); a.click();"));
  WaitForPage(u"/Сложение и вычитание/Сложение/Прибавляем один");
  // None of those addresses ever became the browser's page.
  EXPECT_EQ(frame()->page_pane()->html_view()->url().scheme(), QStringLiteral("lumiread"));
}

TEST_F(PlayerTest, AnAnswerIsLoggedAndStoredOnce) {
  Start({"--goto", "/Сложение и вычитание/Проверь себя"});
  const std::u16string page = u"/Сложение и вычитание/Проверь себя";
  WaitForPage(page);
  EXPECT_TRUE(frame()->session().answers().entries().empty());
  RunScript(QStringLiteral("document.getElementById('answer-3').click()"));
  ASSERT_TRUE(testing::SignalWait()
                  .On(&frame()->stats(), &StatsController::AnswerTaken)
                  .Until([&] { return !frame()->session().answers().entries().empty(); }, kTimeoutMs));
  testing::RunEventLoopFor(700);  // several more polls of the same value
  ASSERT_EQ(frame()->session().answers().entries().size(), 1u);
  const AnswerEntry& entry = frame()->session().answers().entries().begin()->second;
  EXPECT_EQ(entry.page_path, page);
  EXPECT_EQ(entry.type, AnswerType::kRight);
  EXPECT_EQ(GetBookState().GetString(page), u"Type=right&Text=2 + 1&Answer=3&Enter=3");
  // The statistics tree shows this run's log.
  QTreeWidget* stats = frame()->content_view()->statistics_tree();
  bool shown = false;
  for (QTreeWidgetItemIterator it(stats); *it; ++it) {
    shown |= (*it)->text(0).endsWith(QStringLiteral(" - /Сложение и вычитание/Проверь себя"));
  }
  EXPECT_TRUE(shown);

  // The next page has no answer element: the stored answer stays.
  Select(u"/Геометрия");
  WaitForPage(u"/Геометрия");
  testing::RunEventLoopFor(500);
  EXPECT_EQ(frame()->session().answers().entries().size(), 1u);
  EXPECT_EQ(GetBookState().GetString(page), u"Type=right&Text=2 + 1&Answer=3&Enter=3");
}

TEST_F(PlayerTest, ARestartResumesAtTheStoredPageAndNothingIsLeft) {
  Start();
  WaitForPage(u"/Обложка");
  const std::string run_folder = GetRunFolder();
  EXPECT_TRUE(std::filesystem::exists(run_folder));
  // The book's plug-in library is a Windows image: it is never copied out for loading.
  EXPECT_FALSE(std::filesystem::exists(run_folder + "fp.so"));
  Select(u"/Геометрия/Фигуры");
  WaitForPage(u"/Геометрия/Фигуры");
  Stop();
  EXPECT_FALSE(std::filesystem::exists(run_folder)) << run_folder;

  Start();
  WaitForPage(u"/Геометрия/Фигуры");
}

TEST_F(PlayerTest, TheProgramWritesAScreenshotOfItsWindow) {
  const std::string png = home_ / "first.png";
  const CommandResult result = RunCommand("LUMIREAD_HOME='" + home_.path() + "' LUMIREAD_AUDIO=null " +
                                          LUMIREAD_BIN_DIR "/lumiread --screenshot '" + png + "' --book '" +
                                          SAMPLE_BOOK + "' --goto '/Счёт'");
  ASSERT_EQ(result.status, 0) << result.out;
  QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
  // The program reports the window's size; the picture is that big, and the window is
  // maximised on the screen with a title bar allowed.
  const std::string reported = result.out.substr(result.out.rfind(' ') + 1);
  int width = 0, height = 0;
  ASSERT_EQ(std::sscanf(reported.c_str(), "%dx%d", &width, &height), 2) << result.out;
  EXPECT_EQ(image.size(), QSize(width, height));
  EXPECT_GE(width, 720);
  EXPECT_LE(width, QGuiApplication::primaryScreen()->availableGeometry().width());
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 7) {
    for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 10u) << "the picture is blank";
  // Nothing of the run is left in the temp root.
  size_t run_folders = 0;
  for (const auto& e : std::filesystem::directory_iterator(home_ / "temp")) run_folders += e.is_directory();
  EXPECT_EQ(run_folders, 0u);

  const CommandResult missing = RunCommand("LUMIREAD_HOME='" + home_.path() + "' LUMIREAD_AUDIO=null " +
                                           LUMIREAD_BIN_DIR "/lumiread --screenshot '" + png + "' --book '" +
                                           SAMPLE_BOOK + "' --goto '/Нет такой страницы' 2>&1");
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.out.find("no entry"), std::string::npos) << missing.out;
}

// A worksheet for a teacher: the page as the engine prints it, its text kept as text (poppler's
// pdftotext reads it back), its fonts embedded, without the page's background; and the start
// says nothing on the terminal of the engine's own set-up.
TEST_F(PlayerTest, TheProgramWritesAPdfWhoseTextCanBeFound) {
  const std::string pdf = home_ / "worksheet.pdf";
  const CommandResult result = RunCommand(
      "LUMIREAD_HOME='" + home_.path() + "' LUMIREAD_AUDIO=null " LUMIREAD_BIN_DIR "/lumiread --pdf '" + pdf +
      "' --book '" + SAMPLE_BOOK + "' --goto '/Счёт/Считаем до пяти' 2>&1");
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find(pdf), std::string::npos) << result.out;
  for (const char* noise : {"Init Parameters", "GL Type", "WebEngineContext used before"})
    EXPECT_EQ(result.out.find(noise), std::string::npos) << result.out;

  const CommandResult text = RunCommand("pdftotext -enc UTF-8 '" + pdf + "' -");
  ASSERT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("Сколько яблок на картинке?"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("вышел зайчик погулять"), std::string::npos) << text.out;
  const CommandResult fonts = RunCommand("pdffonts '" + pdf + "'");
  EXPECT_NE(fonts.out.find("yes yes yes"), std::string::npos)
      << "fonts embedded, subset, with Unicode: " << fonts.out;
  // The page's background (#FFF8E7) is left out: the sheet's corner stays white.
  const std::string png = home_ / "sheet";
  ASSERT_EQ(RunCommand("pdftoppm -r 30 -png -singlefile '" + pdf + "' '" + png + "'").status, 0);
  const QImage sheet(QString::fromStdString(png + ".png"));
  ASSERT_FALSE(sheet.isNull());
  EXPECT_EQ(sheet.pixelColor(sheet.width() - 20, sheet.height() - 20), QColor(Qt::white));
}

TEST_F(PlayerTest, AScreenshotOfAMoviePageShowsItsFirstFrame) {
  const std::string png = home_ / "movie.png";
  const CommandResult result = RunCommand("LUMIREAD_HOME='" + home_.path() + "' LUMIREAD_AUDIO=null " +
                                          LUMIREAD_BIN_DIR "/lumiread --screenshot '" + png + "' --book '" +
                                          SAMPLE_BOOK + "' --goto '/Мультфильмы/Найди квадрат'");
  ASSERT_EQ(result.status, 0) << result.out;
  const QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
  // The movie's stage colour (movie-quiz.movie) fills the middle of its window.
  const QColor stage(0xF0, 0xE0, 0xA0);
  size_t stage_pixels = 0;
  for (int y = 0; y < image.height(); y += 5) {
    for (int x = image.width() / 2; x < image.width(); x += 5)
      stage_pixels += image.pixelColor(x, y) == stage;
  }
  EXPECT_GT(stage_pixels, 200u) << "no movie frame in the picture";
}

}  // namespace
}  // namespace lumiread
