// Movie pages of the player against a bare web view that plays the same movie through Ruffle
// from the same scheme: selecting a movie page to its first frame painted, and the peak memory
// of the whole process tree (the program and the web engine's processes), each side measured
// in a child process of its own so that neither inherits the other's peak.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "app/book_stores.h"
#include "folders/file_tree.h"
#include "folders/user_folders.h"
#include "folders/whole_file.h"
#include "offscreen_run.h"
#include "ui/movie/player_requests.h"
#include "ui/player/player_app.h"
#include "ui/views/content_view.h"
#include "ui/views/page_pane.h"
#include "ui/web/html_view.h"

namespace lumiread {
namespace {

constexpr int kTimeoutMs = 60000;
constexpr double kSelectionDelaySeconds = 0.1;
// A movie page without button movies, so that both sides start one movie.
const std::u16string kMoviePage = u"/Мультфильмы/Найди квадрат";
const std::u16string kHtmlPage = u"/Геометрия";
// movie-quiz.movie: a 400 x 300 stage whose background shows at this point in the first frame.
constexpr QSize kStage(400, 300);
constexpr QPoint kProbePoint(200, 40);
const QColor kFirstFrameColour(0xF0, 0xE0, 0xA0);

template <typename Condition>
void Await(Condition condition) {
  if (QTest::qWaitFor(condition, kTimeoutMs)) return;
  std::fprintf(stderr, "movie_bench: timed out\n");
  std::abort();
}

// Whether the widget, showing the stage letterboxed, paints the first frame.
bool ShowsFirstFrame(QWidget* widget) {
  const double scale =
      std::min(double(widget->width()) / kStage.width(), double(widget->height()) / kStage.height());
  const QPoint at(int((widget->width() - kStage.width() * scale) / 2 + kProbePoint.x() * scale),
                  int((widget->height() - kStage.height() * scale) / 2 + kProbePoint.y() * scale));
  return widget->grab().toImage().pixelColor(at) == kFirstFrameColour;
}

// The reference: a page of our own that loads Ruffle from the player host and the same movie
// beside it in the run folder, both through the lumiread scheme.
QUrl WriteBarePage() {
  const std::string folder = GetRunFolder();
  const FileBuffer movie = ReadWholeFile(SAMPLE_BOOK_STAGE "/book/data/movie-quiz/movie-quiz.swf");
  if (!movie.valid()) {
    std::fprintf(stderr, "movie_bench: no staged movie-quiz.swf\n");
    std::abort();
  }
  WriteWholeFile(folder + "bare.swf", movie.data(), movie.size());
  const QString ruffle = QStringLiteral("lumiread://player/ruffle/");
  const std::string page =
      QStringLiteral(
          "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>html, body { margin: 0; width: 100%; "
          "height: 100%; overflow: hidden; background: #000; } ruffle-player { display: block; width: 100%; "
          "height: 100%; }</style><script>window.RufflePlayer = { config: { publicPath: '%1', polyfills: "
          "false "
          "} };</script><script src=\"%1ruffle.js\"></script></head><body><script>const player = "
          "window.RufflePlayer.newest().createPlayer(); document.body.appendChild(player); "
          "player.ruffle().load({ url: 'bare.swf', autoplay: 'on', unmuteOverlay: 'hidden', splashScreen: "
          "false, "
          "letterbox: 'on', contextMenu: 'off' });</script></body></html>")
          .arg(ruffle)
          .toStdString();
  WriteWholeFile(folder + "bare.htm", page.data(), page.size());
  return RunFolderUrl(folder + "bare.htm");
}

struct Player {
  explicit Player(const std::u16string& page) {
    ResetUserFoldersForTest();
    ResetBookStoresForTest();
    command_line = ParseProcessArguments(
        {"lumiread", "--book", SAMPLE_BOOK, "--goto", QString::fromStdU16String(page).toStdString()});
    command_line.program_folder = std::filesystem::path(SAMPLE_BOOK).parent_path().string();
    app = std::make_unique<PlayerApp>(command_line, MessageOutput::kStderr);
    if (app->main_window() == nullptr) {
      std::fprintf(stderr, "movie_bench: %s\n", app->failure().c_str());
      std::abort();
    }
  }

  MainWindow& frame() { return *app->main_window(); }
  ContentNode* Node(const std::u16string& page) { return frame().session().contents().Find(page); }
  void Select(ContentNode* node) {
    frame().content_view()->contents_tree()->setCurrentItem(static_cast<QTreeWidgetItem*>(node->tree_item));
  }
  void AwaitMovieFrame(ContentNode* node) {
    MovieWindow* movie = frame().page_pane()->main_movie();
    Await([&] { return frame().assembled_entry() == node && movie->IsPlaying() && ShowsFirstFrame(movie); });
  }
  void AwaitHtml(ContentNode* node) {
    Await([&] { return frame().assembled_entry() == node && frame().page_document_shown(); });
  }
  CommandLine command_line;
  std::unique_ptr<PlayerApp> app;
};

struct BareView {
  BareView() {
    view.setPage(new QWebEnginePage(GetHtmlProfile(), &view));
    QObject::connect(&view, &QWebEngineView::loadFinished, [this] { ++loads; });
  }
  void Load(const QUrl& url) {
    const int before = loads;
    view.load(url);
    Await([&] { return loads > before; });
  }
  QWebEngineView view;
  int loads = 0;
};

void BM_PlayerMovieFirstFrame(benchmark::State& state) {
  Player player(kHtmlPage);
  ContentNode* movie = player.Node(kMoviePage);
  ContentNode* html = player.Node(kHtmlPage);
  player.AwaitHtml(html);
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    player.Select(movie);
    player.AwaitMovieFrame(movie);
    state.SetIterationTime(clock.nsecsElapsed() / 1e9 - kSelectionDelaySeconds);
    state.PauseTiming();
    player.Select(html);
    player.AwaitHtml(html);
    state.ResumeTiming();
  }
}

void BM_BareViewMovieFirstFrame(benchmark::State& state) {
  Player player(kMoviePage);  // the player host's server, and a movie page as big as the bench's
  player.AwaitMovieFrame(player.Node(kMoviePage));
  const QSize size = player.frame().page_pane()->main_movie()->size();
  const QUrl url = WriteBarePage();
  player.app->main_window()->hide();
  BareView bare;
  bare.view.resize(size);
  bare.view.show();
  for (auto _ : state) {
    bare.Load(QUrl(QStringLiteral("about:blank")));
    QElapsedTimer clock;
    clock.start();
    bare.view.load(url);
    Await([&] { return ShowsFirstFrame(&bare.view); });
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
  }
}

struct TreeMemory {
  long peak_kib = 0;  // the sum of VmHWM: every process's own peak, shared pages counted in each
  long pss_kib = 0;   // the sum of Pss now: shared pages divided among their processes
  int processes = 0;
};

// This process and every process below it (the web engine's helpers).
TreeMemory MeasureTree() {
  std::map<pid_t, pid_t> parents;
  DIR* proc = ::opendir("/proc");
  while (dirent* e = proc == nullptr ? nullptr : ::readdir(proc)) {
    const pid_t pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const size_t close = text.rfind(')');  // the command name may hold blanks and parentheses
    if (close == std::string::npos) continue;
    char kind = 0;
    int parent = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %d", &kind, &parent) == 2) parents[pid] = parent;
  }
  if (proc != nullptr) ::closedir(proc);
  TreeMemory total;
  for (const auto& [pid, parent] : parents) {
    bool inside = false;
    for (pid_t p = pid; p > 1 && !inside; p = parents.count(p) ? parents[p] : 0) inside = p == ::getpid();
    if (!inside) continue;
    ++total.processes;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmHWM:", 0) == 0) total.peak_kib += std::atol(line.c_str() + 6);
    }
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(rollup, line);) {
      if (line.rfind("Pss:", 0) == 0) total.pss_kib += std::atol(line.c_str() + 4);
    }
  }
  return total;
}

void Print(const TreeMemory& m) { std::printf("%ld %ld %d\n", m.peak_kib, m.pss_kib, m.processes); }

// The child's side: plays the movie page (the player), or the same movie in the bare view,
// lets it run a second and prints the tree's peak.
// The HTML page's final HTML as page assembly makes it, written into this run's folder.
QUrl WriteBareHtmlPage() {
  const std::string page = GetRunFolder() + "bare.htm";
  const std::string command = "'" BOOK_TOOL "' page '" SAMPLE_BOOK "' '" +
                              QString::fromStdU16String(kHtmlPage).toStdString() + "' --html '" + page +
                              "' >/dev/null";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "movie_bench: lumiread-book page failed\n");
    std::abort();
  }
  return RunFolderUrl(page);
}

// The child's side: the player on the movie page or the HTML page, or a bare view with the
// same movie or the same final HTML; each runs a second and prints the tree's memory.
int MeasureMemory(const std::string& side) {
  if (side == "player-movie" || side == "player-html") {
    const bool movie = side == "player-movie";
    Player player(movie ? kMoviePage : kHtmlPage);
    if (movie) {
      player.AwaitMovieFrame(player.Node(kMoviePage));
    } else {
      player.AwaitHtml(player.Node(kHtmlPage));
    }
    QTest::qWait(1000);
    Print(MeasureTree());
  } else {
    InstallPlayerRequests();
    BareView bare;
    bare.view.resize(1024, 768);
    bare.view.show();
    if (side == "bare-movie") {
      bare.view.load(WriteBarePage());
      Await([&] { return ShowsFirstFrame(&bare.view); });
    } else {
      bare.Load(WriteBareHtmlPage());
    }
    QTest::qWait(1000);
    Print(MeasureTree());
    DeleteTree(GetRunFolder());
  }
  return 0;
}

TreeMemory ChildMemory(const std::string& side) {
  const std::string command =
      "'" + std::filesystem::read_symlink("/proc/self/exe").string() + "' --memory=" + side;
  FILE* child = ::popen(command.c_str(), "r");
  TreeMemory m;
  if (child == nullptr || std::fscanf(child, "%ld %ld %d", &m.peak_kib, &m.pss_kib, &m.processes) != 3)
    m.peak_kib = -1;
  if (child != nullptr) ::pclose(child);
  return m;
}

// Argument 0: the movie page; 1: an HTML page.
void BM_PeakMemory(benchmark::State& state) {
  const std::string page = state.range(0) == 0 ? "-movie" : "-html";
  for (auto _ : state) {
    const TreeMemory player = ChildMemory("player" + page);
    const TreeMemory bare = ChildMemory("bare" + page);
    if (player.peak_kib < 0 || bare.peak_kib < 0) {
      state.SkipWithError("a measuring child failed");
      return;
    }
    state.counters["player_hwm_MiB"] = player.peak_kib / 1024.0;
    state.counters["bare_hwm_MiB"] = bare.peak_kib / 1024.0;
    state.counters["player_pss_MiB"] = player.pss_kib / 1024.0;
    state.counters["bare_pss_MiB"] = bare.pss_kib / 1024.0;
    state.counters["player_procs"] = player.processes;
    state.counters["bare_procs"] = bare.processes;
  }
}

BENCHMARK(BM_PlayerMovieFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareViewMovieFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PeakMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumiread

int main(int argc, char** argv) {
  lumiread::OffscreenRun run;
  QApplication app(argc, argv);
  lumiread::SetPlayerFilesFolder(RUFFLE_FOLDER);
  int status = 0;
  if (argc == 2 && std::string(argv[1]).rfind("--memory=", 0) == 0) {
    status = lumiread::MeasureMemory(std::string(argv[1]).substr(9));
  } else {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  return status;
}
