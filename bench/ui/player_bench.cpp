// The player against a bare web view on the same pages: start-up to the first page painted, and
// one page change (tree selection to the new page painted, less the 100 ms the selection waits on
// purpose); and as programs of their own, from the start of the process. Every side runs in a
// process of its own, whose engine is started (a blank page painted) before it is timed, so that
// none inherits another's state. The bare view is a plain QWebEngineView with a plain page and
// profile loading the same final HTML, with the book's files beside it, from file://; the third
// column is the player's page machinery alone: the same view on the player's page (its page
// script and request check) loading the same bytes from the player's run-folder scheme. Every
// wait runs the event loop until its signal or the page's own animation frame arrives.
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
#include "child_times.h"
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
    QObject::connect(frame().page_pane()->movie_stage(), &MovieStage::Prepared,
                     [this] { movies_ready = true; });
  }

  MainWindow& frame() { return *app->main_window(); }
  // Waits until the movie player is ready, as it gets while the reader reads the first page.
  void WaitForMoviesReady() {
    testing::SignalWait wait;
    Await(wait.On(frame().page_pane()->movie_stage(), &MovieStage::Prepared)
              .Until([&] { return movies_ready; }, kTimeoutMs));
  }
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
  bool movies_ready = false;
};

// The book's files as the run folder exposes them, and the final HTML of the pages given among
// them, in a folder of plain files: the bare view's pages. Returns the pages' files.
std::vector<std::string> WriteFilePages(const std::vector<std::u16string>& titles) {
  const std::string folder = std::filesystem::temp_directory_path() / "lumiread-bench-files/";
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::copy(SAMPLE_BOOK_STAGE "/book", folder, std::filesystem::copy_options::recursive, ec);
  std::vector<std::string> pages;
  for (const std::u16string& title : titles) {
    const std::string page = folder + "page" + std::to_string(pages.size()) + ".htm";
    const std::string command = "'" BOOK_TOOL "' page '" SAMPLE_BOOK "' '" +
                                QString::fromStdU16String(title).toStdString() + "' --html '" + page +
                                "' >/dev/null";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "player_bench: lumiread-book page failed\n");
      std::abort();
    }
    pages.push_back(page);
  }
  return pages;
}

// The page a start shows: the book's first; and two lessons a page change alternates between.
const std::u16string kFirstPage = u"/Обложка";
const std::u16string kPages[] = {u"/Счёт/Считаем до пяти", u"/Счёт/Считаем до десяти"};
// The page pane's size in the player's window, measured once in a process of its own
// (--pane-size): the bare views are given the same.
QSize PageSize() {
  static const QSize kSize = [] {
    const std::string command =
        "'" + std::filesystem::read_symlink("/proc/self/exe").string() + "' --pane-size 2>/dev/null";
    FILE* child = ::popen(command.c_str(), "r");
    int width = 0;
    int height = 0;
    const bool read = child != nullptr && std::fscanf(child, "%d %d", &width, &height) == 2;
    if (child != nullptr) ::pclose(child);
    Await(read);
    return QSize(width, height);
  }();
  return kSize;
}

// A view of the side's kind: "bare" a plain page of a plain profile, "machinery" the player's.
struct SideView {
  explicit SideView(const std::string& side) {
    view.setPage(side == "machinery" ? static_cast<QWebEnginePage*>(new BookWebPage(&view))
                                     : new QWebEnginePage(&plain, &view));
    view.resize(PageSize());
    view.show();
  }
  QWebEngineProfile plain;  // declared first, so that it outlives the view's page
  QWebEngineView view;
};

// Where a side loads a page file from: file://, or the run folder through the player's scheme
// (a copy in this process's run folder).
QUrl UrlOf(const std::string& side, const std::string& file) {
  if (side != "machinery") return QUrl::fromLocalFile(QString::fromStdString(file));
  const std::string folder = GetRunFolder() + "files/";
  std::error_code ec;
  if (!std::filesystem::exists(folder)) {
    std::filesystem::copy(std::filesystem::path(file).parent_path(), folder,
                          std::filesystem::copy_options::recursive, ec);
  }
  return RunFolderUrl(folder + std::filesystem::path(file).filename().string());
}

// The engine started in this process, as a program's first window starts it.
void StartEngine() {
  QWebEngineProfile plain;
  QWebEngineView view;
  view.setPage(new QWebEnginePage(&plain, &view));
  view.resize(400, 300);
  view.show();
  LoadAndPaint(view, QUrl(QStringLiteral("data:text/html,<p>start</p>")));
}

// The child's side of a measurement, in seconds per iteration on standard output. what:
// "first-paint" or "page-change"; side: "player", "bare" or "machinery".
int MeasureSide(const std::string& what, const std::string& side, int iterations,
                const std::vector<std::string>& pages) {
  StartEngine();
  std::vector<double> seconds;
  if (side == "player" && what == "first-paint") {
    for (int i = 0; i < iterations; ++i) {
      QElapsedTimer clock;
      clock.start();
      Player player;
      player.WaitForDocument();
      WaitForPaint(*player.frame().page_pane()->html_view());
      seconds.push_back(clock.nsecsElapsed() / 1e9);
    }
  } else if (side == "player") {
    Player player;
    player.WaitForDocument();
    player.WaitForMoviesReady();
    for (int i = 0; i < iterations; ++i) {
      ContentNode* node = player.frame().session().contents().Find(kPages[i % 2]);
      QElapsedTimer clock;
      clock.start();
      player.frame().content_view()->contents_tree()->setCurrentItem(
          static_cast<QTreeWidgetItem*>(node->tree_item));
      player.WaitForDocument(node);
      WaitForPaint(*player.frame().page_pane()->html_view());
      seconds.push_back(clock.nsecsElapsed() / 1e9 - kSelectionDelaySeconds);
    }
  } else if (what == "first-paint") {
    for (int i = 0; i < iterations; ++i) {
      QElapsedTimer clock;
      clock.start();
      SideView view(side);
      LoadAndPaint(view.view, UrlOf(side, pages.at(0)));
      seconds.push_back(clock.nsecsElapsed() / 1e9);
    }
  } else {
    SideView view(side);
    for (int i = 0; i < iterations; ++i) {
      const QUrl url = UrlOf(side, pages.at(static_cast<size_t>(i) % pages.size()));
      QElapsedTimer clock;
      clock.start();
      LoadAndPaint(view.view, url);
      seconds.push_back(clock.nsecsElapsed() / 1e9);
    }
  }
  for (const double s : seconds) std::printf("%.6f\n", s);
  return 0;
}

// Runs a side in a process of its own and reports its times as the benchmark's iterations.
void RunSide(benchmark::State& state, const std::string& what, const std::string& side,
             const std::vector<std::string>& pages = {}) {
  std::string command = "'" + std::filesystem::read_symlink("/proc/self/exe").string() + "' --side=" + what +
                        " " + side + " " + std::to_string(state.max_iterations);
  for (const std::string& page : pages) command += " '" + page + "'";
  ReportChildTimes(state, command);
}

// Argument 0: the player; 1: the bare view from file://; 2: the player's page machinery alone.
const char* const kSides[] = {"player", "bare", "machinery"};

void BM_FirstPaint(benchmark::State& state) {
  const std::string side = kSides[state.range(0)];
  RunSide(state, "first-paint", side,
          side == "player" ? std::vector<std::string>{} : WriteFilePages({kFirstPage}));
}

void BM_PageChange(benchmark::State& state) {
  const std::string side = kSides[state.range(0)];
  RunSide(state, "page-change", side,
          side == "player" ? std::vector<std::string>{} : WriteFilePages({kPages[0], kPages[1]}));
}

// A program of its own, started until its first page is painted: argument 0, the player on
// the sample book; 1, a bare-view program showing the same first page from file://. Both
// start the engine; the time runs from the start of the process to the child's word that it
// has painted.
void BM_ProgramFirstPaint(benchmark::State& state) {
  std::string arguments = " --start=player";
  if (state.range(0) == 1) {
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(WriteFilePages({kFirstPage}).at(0)));
    arguments = " --start=bare " + std::to_string(PageSize().width()) + " " +
                std::to_string(PageSize().height()) + " '" + url.toString(QUrl::FullyEncoded).toStdString() +
                "'";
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

BENCHMARK(BM_FirstPaint)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PageChange)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ProgramFirstPaint)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace lumiread

int main(int argc, char** argv) {
  lumiread::OffscreenRun run;
  QApplication app(argc, argv);
  if (argc >= 2 && std::string_view(argv[1]).starts_with("--start="))
    return lumiread::StartAndPaint(argc, argv);
  if (argc == 2 && std::string_view(argv[1]) == "--pane-size") {
    lumiread::Player player;
    player.WaitForDocument();
    const QSize size = player.frame().page_pane()->html_view()->size();
    std::printf("%d %d\n", size.width(), size.height());
    return 0;
  }
  if (argc >= 4 && std::string_view(argv[1]).starts_with("--side="))
    return lumiread::MeasureSide(std::string(argv[1]).substr(7), argv[2], std::atoi(argv[3]),
                                 std::vector<std::string>(argv + 4, argv + argc));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
