// The player against a bare web view on the same pages: start-up to the first page painted
// (in this process, and as a program of its own against a bare-view program), and one page change (tree
// selection to the new page painted, less the 100 ms the selection waits on purpose). The bare view loads the
// same final HTML from the player's scheme and, with the book's files beside it, from file://. Every wait
// runs the event loop until its signal or the page's own animation frame arrives.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/book_stores.h"
#include "folders/user_folders.h"
#include "offscreen_run.h"
#include "support/event_waits.h"
#include "ui/page/page_controller.h"
#include "ui/player/player_app.h"
#include "ui/views/content_view.h"
#include "ui/views/page_pane.h"
#include "ui/web/book_web_page.h"

namespace lumiread {
namespace {

constexpr int kTimeoutMs = 30000;
constexpr double kSelectionDelaySeconds = 0.1;

// A measurement that never finishes is no measurement.
void Await(bool done) {
  if (done) return;
  std::fprintf(stderr, "player_bench: timed out\n");
  std::abort();
}

// Waits until the view has drawn two animation frames of its document.
void WaitForPaint(QWebEngineView& view) {
  Await(testing::WaitForAnimationFrames(view.page(), 2, kTimeoutMs));
}

// Opens url in the view and waits until it has loaded and is painted.
void LoadAndPaint(QWebEngineView& view, const QUrl& url) {
  QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
  view.load(url);
  Await(loaded.wait(kTimeoutMs) && loaded.takeFirst().at(0).toBool());
  WaitForPaint(view);
}

struct Player {
  Player() {
    ResetUserFoldersForTest();
    ResetBookStoresForTest();
    command_line = ParseProcessArguments({"lumiread", "--book", SAMPLE_BOOK});
    command_line.program_folder = std::filesystem::path(SAMPLE_BOOK).parent_path().string();
    app = std::make_unique<PlayerApp>(command_line, MessageOutput::kStderr);
  }

  MainWindow& frame() { return *app->main_window(); }
  // Waits until the window shows the page of node (any page when null).
  void WaitForDocument(const ContentNode* node = nullptr) {
    testing::SignalWait wait;
    Await(wait.On(&frame().page(), &PageController::DocumentShown)
              .OnEvent(&frame(), QEvent::Show)
              .Until(
                  [&] {
                    return (node == nullptr || frame().page().assembled_entry() == node) &&
                           frame().page().page_document_shown() && frame().isVisible();
                  },
                  kTimeoutMs));
  }
  void Select(const std::u16string& page) {
    ContentNode* node = frame().session().contents().Find(page);
    frame().content_view()->contents_tree()->setCurrentItem(static_cast<QTreeWidgetItem*>(node->tree_item));
    WaitForDocument(node);
  }
  CommandLine command_line;
  std::unique_ptr<PlayerApp> app;
};

void BM_PlayerFirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    Player player;
    player.WaitForDocument();
    WaitForPaint(*player.frame().page_pane()->html_view());
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
  }
}

void BM_BareViewFirstPaint(benchmark::State& state) {
  Player player;  // assembles the first page in the run folder
  player.WaitForDocument();
  const QUrl url = RunFolderUrl(player.frame().session().page().page_path);
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    QWebEngineView view;
    view.setPage(new BookWebPage(&view));
    view.resize(player.frame().page_pane()->size());
    view.show();
    LoadAndPaint(view, url);
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
  }
}

// The page a start shows: the book's first.
const std::u16string kFirstPage = u"/Обложка";

// Alternates between two lessons so that every selection changes the page.
const std::u16string kPages[] = {u"/Счёт/Считаем до пяти", u"/Счёт/Считаем до десяти"};

void BM_PlayerPageChange(benchmark::State& state) {
  Player player;
  player.WaitForDocument();
  int i = 0;
  for (auto _ : state) {
    ContentNode* node = player.frame().session().contents().Find(kPages[i++ % 2]);
    QElapsedTimer clock;
    clock.start();
    player.frame().content_view()->contents_tree()->setCurrentItem(
        static_cast<QTreeWidgetItem*>(node->tree_item));
    player.WaitForDocument(node);
    WaitForPaint(*player.frame().page_pane()->html_view());
    state.SetIterationTime(clock.nsecsElapsed() / 1e9 - kSelectionDelaySeconds);
  }
}

// The book's files as the run folder exposes them for the last lesson, and the lesson's final
// HTML among them, in a folder of plain files: the file:// reference.
QUrl WriteFilePage(const std::string& run_page, const std::u16string& title) {
  // Each page's files sit in a folder of their own in the run folder; here they sit beside the
  // book's files.
  const std::string relative = std::filesystem::path(run_page).filename();
  const std::string folder = std::filesystem::temp_directory_path() / "lumiread-bench-files/";
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::copy(SAMPLE_BOOK_STAGE "/book", folder, std::filesystem::copy_options::recursive, ec);
  const std::string command = "'" BOOK_TOOL "' page '" SAMPLE_BOOK "' '" +
                              QString::fromStdU16String(title).toStdString() + "' --html '" + folder +
                              relative + "' >/dev/null";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "player_bench: lumiread-book page failed\n");
    std::abort();
  }
  return QUrl::fromLocalFile(QString::fromStdString(folder + relative));
}

// Argument 0: the final HTML from the player's scheme; 1: from file://.
void BM_BareViewPageLoad(benchmark::State& state) {
  Player player;
  player.WaitForDocument();
  // The final HTML of both lessons, assembled by the player into its run folder; the player
  // withdraws a page's files when it assembles the next one, so the last one is loaded.
  for (const std::u16string& page : kPages) player.Select(page);
  const std::string run_page = player.frame().session().page().page_path;
  const QUrl url = state.range(0) == 0 ? RunFolderUrl(run_page) : WriteFilePage(run_page, kPages[1]);
  // The book pages' profile admits only the player's scheme: the file:// page loads in a plain
  // profile of the engine (declared first, so that it outlives the view's page).
  QWebEngineProfile plain;
  QWebEngineView view;
  view.setPage(state.range(0) == 0 ? new BookWebPage(&view) : new QWebEnginePage(&plain, &view));
  view.resize(player.frame().page_pane()->size());
  view.show();
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    LoadAndPaint(view, url);
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
  }
}

// A program of its own, started until its first page is painted: argument 0, the player on
// the sample book; 1, a bare-view program showing the same first page from file://. Both
// start the engine; the time runs from the start of the process to the child's word that it
// has painted.
void BM_ProgramFirstPaint(benchmark::State& state) {
  std::string arguments = " --start=player";
  if (state.range(0) == 1) {
    Player player;
    player.WaitForDocument();
    const QSize size = player.frame().page_pane()->html_view()->size();
    const QUrl url = WriteFilePage(player.frame().session().page().page_path, kFirstPage);
    arguments = " --start=bare " + std::to_string(size.width()) + " " + std::to_string(size.height()) + " '" +
                url.toString(QUrl::FullyEncoded).toStdString() + "'";
  }
  const std::string command =
      "'" + std::filesystem::read_symlink("/proc/self/exe").string() + "'" + arguments + " 2>/dev/null";
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    FILE* child = ::popen(command.c_str(), "r");
    char line[16] = {};
    const bool painted = child != nullptr && std::fgets(line, sizeof line, child) != nullptr &&
                         std::string_view(line) == "painted\n";
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    if (child != nullptr) ::pclose(child);
    Await(painted);
  }
}

// The child's side of BM_ProgramFirstPaint: starts, paints the first page, says so and ends.
int StartAndPaint(int argc, char** argv) {
  const std::string side = argv[1];
  if (side == "--start=player") {
    Player player;
    player.WaitForDocument();
    WaitForPaint(*player.frame().page_pane()->html_view());
  } else if (side == "--start=bare" && argc == 5) {
    QWebEngineProfile plain;
    QWebEngineView view;
    view.setPage(new QWebEnginePage(&plain, &view));
    view.resize(std::atoi(argv[2]), std::atoi(argv[3]));
    view.show();
    LoadAndPaint(view, QUrl(QString::fromUtf8(argv[4])));
  } else {
    return 2;
  }
  std::printf("painted\n");
  std::fflush(stdout);
  return 0;
}

BENCHMARK(BM_PlayerFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareViewFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlayerPageChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ProgramFirstPaint)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_BareViewPageLoad)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
}  // namespace lumiread

int main(int argc, char** argv) {
  lumiread::OffscreenRun run;
  QApplication app(argc, argv);
  if (argc >= 2 && std::string_view(argv[1]).starts_with("--start="))
    return lumiread::StartAndPaint(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
