// Movie pages of the player against a bare web view that plays the same movie through Ruffle
// from the same scheme: selecting a movie page to its first frame painted, the CPU the process
// tree takes on a still page, and the peak memory of the whole process tree (the program and
// the web engine's processes), each side measured in a child process of its own so that
// neither inherits the other's peak. Every wait runs the event loop until its signal or the
// engine's paint arrives.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/book_stores.h"
#include "folders/file_tree.h"
#include "folders/user_folders.h"
#include "folders/whole_file.h"
#include "offscreen_run.h"
#include "support/event_waits.h"
#include "ui/movie/player_requests.h"
#include "ui/page/page_controller.h"
#include "ui/player/player_app.h"
#include "ui/views/content_view.h"
#include "ui/views/page_pane.h"
#include "ui/web/book_web_page.h"

namespace lumiread {
namespace {

constexpr int kTimeoutMs = 60000;
constexpr double kSelectionDelaySeconds = 0.1;
// A movie page without button movies, so that both sides start one movie.
const std::u16string kMoviePage = u"/Мультфильмы/Найди квадрат";
const std::u16string kHtmlPage = u"/Геометрия";
// The page with two button movies beside its own.
const std::u16string kIntroPage = u"/Мультфильмы";
// movie-quiz.movie: a 400 x 300 stage whose background shows at this point in the first frame.
constexpr QSize kStage(400, 300);
constexpr QPoint kProbePoint(200, 40);
const QColor kFirstFrameColour(0xF0, 0xE0, 0xA0);

void Await(bool done) {
  if (done) return;
  std::fprintf(stderr, "movie_bench: timed out\n");
  std::abort();
}

// Waits until the widget, showing the stage letterboxed into its area, has painted the first
// frame.
void AwaitFirstFrame(QWidget* widget, QRect area) {
  const double scale =
      std::min(double(area.width()) / kStage.width(), double(area.height()) / kStage.height());
  const QPoint at =
      area.topLeft() + QPoint(int((area.width() - kStage.width() * scale) / 2 + kProbePoint.x() * scale),
                              int((area.height() - kStage.height() * scale) / 2 + kProbePoint.y() * scale));
  Await(testing::WaitForColour(widget, at, kFirstFrameColour, kTimeoutMs));
}
void AwaitFirstFrame(QWidget* widget) { AwaitFirstFrame(widget, widget->rect()); }

// Runs the event loop for a while: what a still page costs is measured over it.
void RunEvents(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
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
  // Waits for the movie window's first frame of node's page, then (probe) for its paint.
  void AwaitMovieFrame(ContentNode* node, bool probe = true) {
    MovieWindow* movie = frame().page_pane()->main_movie();
    bool shown = false;
    const QMetaObject::Connection c =
        QObject::connect(movie, &MovieWindow::FrameShown, [&] { shown = true; });
    testing::SignalWait wait;
    Await(wait.On(movie, &MovieWindow::FrameShown)
              .Until([&] { return frame().page().assembled_entry() == node && movie->IsPlaying() && shown; },
                     kTimeoutMs));
    QObject::disconnect(c);
    if (probe) AwaitFirstFrame(movie->stage(), movie->geometry());
  }
  void AwaitHtml(ContentNode* node) {
    testing::SignalWait wait;
    Await(wait.On(&frame().page(), &PageController::DocumentShown)
              .Until(
                  [&] {
                    return frame().page().assembled_entry() == node && frame().page().page_document_shown();
                  },
                  kTimeoutMs));
  }
  CommandLine command_line;
  std::unique_ptr<PlayerApp> app;
};

struct BareView {
  BareView() {
    view.setPage(new BookWebPage(&view));
    QObject::connect(&view, &QWebEngineView::loadFinished, [this] { ++loads; });
  }
  void Load(const QUrl& url) {
    const int before = loads;
    view.load(url);
    testing::SignalWait wait;
    Await(wait.On(&view, &QWebEngineView::loadFinished).Until([&] { return loads > before; }, kTimeoutMs));
  }
  QWebEngineView view;
  int loads = 0;
};

// The first movie of a run compiles the player's WebAssembly; later ones may reuse it.
void CountFirstAndLater(benchmark::State& state, const std::vector<double>& seconds) {
  if (seconds.empty()) return;
  double later = 0;
  for (size_t i = 1; i < seconds.size(); ++i) later += seconds[i];
  state.counters["first_ms"] = seconds.front() * 1000;
  if (seconds.size() > 1) state.counters["later_ms"] = later * 1000 / double(seconds.size() - 1);
}

void BM_PlayerMovieFirstFrame(benchmark::State& state) {
  Player player(kHtmlPage);
  ContentNode* movie = player.Node(kMoviePage);
  ContentNode* html = player.Node(kHtmlPage);
  player.AwaitHtml(html);
  std::vector<double> seconds;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    player.Select(movie);
    player.AwaitMovieFrame(movie);
    seconds.push_back(clock.nsecsElapsed() / 1e9 - kSelectionDelaySeconds);
    state.SetIterationTime(seconds.back());
    state.PauseTiming();
    player.Select(html);
    player.AwaitHtml(html);
    state.ResumeTiming();
  }
  CountFirstAndLater(state, seconds);
}

void BM_BareViewMovieFirstFrame(benchmark::State& state) {
  Player player(kMoviePage);  // the player host's server, and a movie page as big as the bench's
  player.AwaitMovieFrame(player.Node(kMoviePage));
  const QSize size = player.frame().page_pane()->main_movie()->geometry().size();
  const QUrl url = WriteBarePage();
  player.app->main_window()->hide();
  BareView bare;
  bare.view.resize(size);
  bare.view.show();
  std::vector<double> seconds;
  for (auto _ : state) {
    bare.Load(QUrl(QStringLiteral("about:blank")));
    QElapsedTimer clock;
    clock.start();
    bare.view.load(url);
    AwaitFirstFrame(&bare.view);
    seconds.push_back(clock.nsecsElapsed() / 1e9);
    state.SetIterationTime(seconds.back());
  }
  CountFirstAndLater(state, seconds);
}

struct TreeMemory {
  long peak_kib = 0;  // the sum of VmHWM: every process's own peak, shared pages counted in each
  long pss_kib = 0;   // the sum of Pss now: shared pages divided among their processes
  int processes = 0;
  int renderers = 0;
};

// The parent of a process; 0 when it is gone.
pid_t ParentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const size_t close = text.rfind(')');  // the command name may hold blanks and parentheses
  char state = 0;
  int parent = 0;
  if (close == std::string::npos || std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) != 2)
    return 0;
  return parent;
}

// This process and every process below it (the web engine's helpers).
std::vector<pid_t> TreeProcesses() {
  std::map<pid_t, pid_t> parents;
  DIR* proc = ::opendir("/proc");
  while (dirent* e = proc == nullptr ? nullptr : ::readdir(proc)) {
    const pid_t pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    if (const pid_t parent = ParentOf(pid); parent != 0) parents[pid] = parent;
  }
  if (proc != nullptr) ::closedir(proc);
  std::vector<pid_t> tree;
  for (const auto& [pid, parent] : parents) {
    bool inside = false;
    for (pid_t p = pid; p > 1 && !inside; p = parents.count(p) ? parents[p] : 0) inside = p == ::getpid();
    if (inside) tree.push_back(pid);
  }
  return tree;
}

// The "--type=" switch an engine process started with; empty for the program itself.
std::string ProcessType(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
  for (std::string argument; std::getline(file, argument, '\0');) {
    if (argument.rfind("--type=", 0) == 0) return argument.substr(7);
  }
  return {};
}

// What a process of the tree does: "program" (this one), "renderer", "zygote", "utility"...
// Renderers are forked from the engine's zygote and keep its command line.
std::string ProcessKind(pid_t pid) {
  const std::string type = ProcessType(pid);
  if (type.empty()) return "program";
  if (type == "zygote" && ProcessType(ParentOf(pid)) == "zygote") return "renderer";
  return type;
}

TreeMemory MeasureTree() {
  TreeMemory total;
  for (const pid_t pid : TreeProcesses()) {
    ++total.processes;
    total.renderers += ProcessKind(pid) == "renderer";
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

// The CPU time the process tree has used so far, in nanoseconds, by process. The process's
// CPU clock counts exactly, threads that ended included; /proc's clock ticks round each
// process's time down to 10 ms, which over a few idle seconds of half a dozen processes is
// a spread of tenths of a percent.
std::map<pid_t, std::int64_t> TreeCpuNanoseconds() {
  std::map<pid_t, std::int64_t> used;
  for (const pid_t pid : TreeProcesses()) {
    clockid_t clock{};
    timespec time{};
    if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &time) != 0) continue;
    used[pid] = std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
  }
  return used;
}

void Print(const TreeMemory& m) {
  std::printf("%ld %ld %d %d\n", m.peak_kib, m.pss_kib, m.processes, m.renderers);
}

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

// The child's side: the player on the movie page, the page with two button movies or the
// HTML page, or a bare view with the same movie or the same final HTML; each runs a second
// and prints the tree's memory.
int MeasureMemory(const std::string& side) {
  if (side.rfind("player-", 0) == 0) {
    const std::u16string& page = side == "player-movie"   ? kMoviePage
                                 : side == "player-intro" ? kIntroPage
                                                          : kHtmlPage;
    Player player(page);
    if (page == kHtmlPage) {
      player.AwaitHtml(player.Node(page));
    } else {
      player.AwaitMovieFrame(player.Node(page), /*probe=*/page == kMoviePage);
    }
    RunEvents(1000);
    Print(MeasureTree());
  } else {
    InstallPlayerRequests();
    BareView bare;
    bare.view.resize(1024, 768);
    bare.view.show();
    if (side == "bare-movie") {
      bare.view.load(WriteBarePage());
      AwaitFirstFrame(&bare.view);
    } else {
      bare.Load(WriteBareHtmlPage());
    }
    RunEvents(1000);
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
  if (child == nullptr ||
      std::fscanf(child, "%ld %ld %d %d", &m.peak_kib, &m.pss_kib, &m.processes, &m.renderers) != 4)
    m.peak_kib = -1;
  if (child != nullptr) ::pclose(child);
  return m;
}

// Argument 0: the movie page; 1: an HTML page; 2: the page with two button movies, against
// the bare view of one movie.
void BM_PeakMemory(benchmark::State& state) {
  const char* const players[] = {"player-movie", "player-html", "player-intro"};
  const char* const bares[] = {"bare-movie", "bare-html", "bare-movie"};
  for (auto _ : state) {
    const TreeMemory player = ChildMemory(players[state.range(0)]);
    const TreeMemory bare = ChildMemory(bares[state.range(0)]);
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
    state.counters["player_renderers"] = player.renderers;
    state.counters["bare_renderers"] = bare.renderers;
  }
}

// The share of one core the process tree takes on a still page, a second after it showed: in
// all, in the program itself and in the engine's renderer processes, and how many renderers
// run. First argument 0: the movie page waiting for a click (a stopped movie); 1: the page with
// two button movies; 2: an HTML page. Second: the seconds measured (the first five, or longer
// for a page left still for a while).
void BM_IdleCpu(benchmark::State& state) {
  const std::u16string pages[] = {kMoviePage, kIntroPage, kHtmlPage};
  const std::u16string& page = pages[state.range(0)];
  Player player(page);
  if (page == kHtmlPage) {
    player.AwaitHtml(player.Node(page));
  } else {
    player.AwaitMovieFrame(player.Node(page), page == kMoviePage);
  }
  RunEvents(1000);
  for (auto _ : state) {
    const std::map<pid_t, std::int64_t> before = TreeCpuNanoseconds();
    QElapsedTimer clock;
    clock.start();
    RunEvents(int(state.range(1)) * 1000);
    const std::map<pid_t, std::int64_t> after = TreeCpuNanoseconds();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    std::map<std::string, std::int64_t> by_kind;
    int renderers = 0;
    for (const auto& [pid, t] : after) {
      const std::string kind = ProcessKind(pid);
      by_kind[kind] += t - (before.count(pid) ? before.at(pid) : 0);
      renderers += kind == "renderer";
    }
    const auto percent = [&](std::int64_t nanoseconds) {
      return 100.0 * double(nanoseconds) / 1e9 / seconds;
    };
    std::int64_t all = 0;
    for (const auto& [kind, t] : by_kind) all += t;
    state.counters["core_percent"] = percent(all);
    state.counters["program_percent"] = percent(by_kind["program"]);
    state.counters["renderer_percent"] = percent(by_kind["renderer"]);
    state.counters["processes"] = double(after.size());
    state.counters["renderers"] = renderers;
  }
}

BENCHMARK(BM_PlayerMovieFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareViewMovieFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_IdleCpu)
    ->ArgsProduct({{0, 1, 2}, {5}})
    ->Args({0, 20})
    ->Args({1, 20})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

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
