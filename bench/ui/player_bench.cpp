// The player against a bare web view on the same pages from the same scheme: start-up to
// the first page painted, and one page change (tree selection to load finished, less the
// 100 ms the selection waits on purpose).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/book_stores.h"
#include "folders/user_folders.h"
#include "offscreen_run.h"
#include "ui/player/player_app.h"
#include "ui/views/content_view.h"
#include "ui/views/page_pane.h"
#include "ui/web/html_view.h"

namespace lumiread {
namespace {

constexpr int kTimeoutMs = 30000;
constexpr double kSelectionDelaySeconds = 0.1;

// A measurement that never finishes is no measurement.
template <typename Condition>
void Await(Condition condition, int timeout_ms) {
  if (QTest::qWaitFor(condition, timeout_ms)) return;
  std::fprintf(stderr, "player_bench: timed out\n");
  std::abort();
}

// Waits until the view has drawn two animation frames of its document.
void WaitForPaint(QWebEngineView& view) {
  bool painted = false;
  view.page()->runJavaScript(QStringLiteral(
      "window.__p = false; requestAnimationFrame(() => requestAnimationFrame(() => window.__p = true));"));
  Await(
      [&] {
        view.page()->runJavaScript(QStringLiteral("window.__p === true"),
                                   [&](const QVariant& v) { painted = v.toBool(); });
        return painted;
      },
      kTimeoutMs);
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
  void WaitForDocument() {
    Await([&] { return frame().page_document_shown() && frame().isVisible(); }, kTimeoutMs);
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
    view.setPage(new QWebEnginePage(GetHtmlProfile(), &view));
    view.resize(player.frame().page_pane()->size());
    view.show();
    bool loaded = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&] { loaded = true; });
    view.load(url);
    Await([&] { return loaded; }, kTimeoutMs);
    WaitForPaint(view);
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
  }
}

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
    Await([&] { return player.frame().assembled_entry() == node && player.frame().page_document_shown(); },
          kTimeoutMs);
    state.SetIterationTime(clock.nsecsElapsed() / 1e9 - kSelectionDelaySeconds);
  }
}

void BM_BareViewPageLoad(benchmark::State& state) {
  Player player;
  player.WaitForDocument();
  // The final HTML of both lessons, assembled by the player into its run folder.
  std::vector<QUrl> urls;
  for (const std::u16string& page : kPages) {
    ContentNode* node = player.frame().session().contents().Find(page);
    player.frame().content_view()->contents_tree()->setCurrentItem(
        static_cast<QTreeWidgetItem*>(node->tree_item));
    Await([&] { return player.frame().assembled_entry() == node && player.frame().page_document_shown(); },
          kTimeoutMs);
    urls.push_back(RunFolderUrl(player.frame().session().page().page_path));
  }
  // The player withdraws a page's files when it assembles the next one: keep the last.
  QWebEngineView view;
  view.setPage(new QWebEnginePage(GetHtmlProfile(), &view));
  view.resize(player.frame().page_pane()->size());
  view.show();
  int loads = 0;
  QObject::connect(&view, &QWebEngineView::loadFinished, [&] { ++loads; });
  for (auto _ : state) {
    const int before = loads;
    QElapsedTimer clock;
    clock.start();
    view.load(urls.back());
    Await([&] { return loads > before; }, kTimeoutMs);
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
  }
}

BENCHMARK(BM_PlayerFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareViewFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlayerPageChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BareViewPageLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace lumiread

int main(int argc, char** argv) {
  lumiread::OffscreenRun run;
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
