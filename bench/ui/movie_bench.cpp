// Movie pages of the player against a bare web view that plays the same movie through Ruffle:
// a plain QWebEngineView with a plain page and profile, in a process of its own, loading the same
// bytes from a minimal scheme handler of its own (a folder of plain files). Measured: selecting a
// movie page to its first frame painted (the first movie page of a run, its player made ready
// while the first page was read, and later ones), the CPU the process tree takes on a still page,
// and the peak memory of the whole process tree (the program and the web engine's processes),
// each side of that in a child process of its own so that neither inherits the other's peak.
// Every wait runs the event loop until its signal or the engine's paint arrives.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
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
#include "child_times.h"
#include "folders/user_folders.h"
#include "folders/whole_file.h"
#include "offscreen_run.h"
#include "support/event_waits.h"
#include "ui/movie/player_requests.h"
#include "ui/page/page_controller.h"
#include "ui/player/player_app.h"
#include "ui/views/content_view.h"
#include "ui/views/page_pane.h"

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

// The bare view's scheme: a folder of plain files, nothing else.
constexpr char kBareScheme[] = "bare";
const std::string kBareFolder = std::filesystem::temp_directory_path() / "lumiread-bench-bare/";

class FolderScheme : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const std::string path = kBareFolder + job->requestUrl().path().toStdString().substr(1);
    const FileBuffer file = ReadWholeFile(path);
    if (!file.valid()) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    static const std::map<std::string, QByteArray> kTypes = {
        {".htm", "text/html"},         {".js", "text/javascript"},
        {".wasm", "application/wasm"}, {".swf", "application/x-shockwave-flash"},
        {".svg", "image/svg+xml"},     {".png", "image/png"}};
    const auto type = kTypes.find(std::filesystem::path(path).extension().string());
    auto* device = new QBuffer(job);
    device->setData(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
    device->open(QIODevice::ReadOnly);
    job->reply(type != kTypes.end() ? type->second : QByteArray("application/octet-stream"), device);
  }
};

// Before the application: the bare scheme, as a page's own origin.
void RegisterBareScheme() {
  QWebEngineUrlScheme scheme(kBareScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl BareUrl(const std::string& file) {
  return QUrl(QStringLiteral("bare://files/") + QString::fromStdString(file));
}

// The reference's files: the movie, Ruffle and a page of our own that plays the one with the
// other (its fetch() made of XMLHttpRequest: this engine's fetch() reaches no scheme of an
// application's own); the staged book's files and the final HTML of kHtmlPage as page assembly
// makes it.
void WriteBareFolder() {
  std::error_code ec;
  std::filesystem::remove_all(kBareFolder, ec);
  std::filesystem::copy(SAMPLE_BOOK_STAGE "/book", kBareFolder, std::filesystem::copy_options::recursive, ec);
  std::filesystem::copy(RUFFLE_FOLDER, kBareFolder + "ruffle", std::filesystem::copy_options::recursive, ec);
  const FileBuffer movie = ReadWholeFile(SAMPLE_BOOK_STAGE "/book/data/movie-quiz/movie-quiz.swf");
  if (ec || !movie.valid()) {
    std::fprintf(stderr, "movie_bench: the staged book or the movie player is missing\n");
    std::abort();
  }
  WriteWholeFile(kBareFolder + "bare.swf", movie.data(), movie.size());
  const std::string page =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>html, body { margin: 0; width: 100%; "
      "height: 100%; overflow: hidden; background: #000; } ruffle-player { display: block; width: 100%; "
      "height: 100%; }</style><script>window.fetch = (u) => new Promise((resolve, reject) => { const x = new "
      "XMLHttpRequest(); x.open('GET', new URL(String(u instanceof Request ? u.url : u), "
      "location.href).href); "
      "x.responseType = 'arraybuffer'; x.onload = () => resolve(new Response(x.response, { headers: { "
      "'Content-Type': x.getResponseHeader('Content-Type') || '' } })); x.onerror = () => reject(new "
      "TypeError('Failed to fetch')); x.send(); });</script><script>window.RufflePlayer = { config: { "
      "publicPath: 'ruffle/', polyfills: false } };</script><script "
      "src=\"ruffle/ruffle.js\"></script></head><body><script>const player = "
      "window.RufflePlayer.newest().createPlayer(); document.body.appendChild(player); "
      "player.ruffle().load({ url: 'bare.swf', autoplay: 'on', unmuteOverlay: 'hidden', splashScreen: false, "
      "letterbox: 'on', contextMenu: 'off' });</script></body></html>";
  WriteWholeFile(kBareFolder + "bare.htm", page.data(), page.size());
  const std::string command = "'" BOOK_TOOL "' page '" SAMPLE_BOOK "' '" +
                              QString::fromStdU16String(kHtmlPage).toStdString() + "' --html '" +
                              kBareFolder + "page.htm' >/dev/null";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "movie_bench: lumiread-book page failed\n");
    std::abort();
  }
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
    QObject::connect(frame().page_pane()->movie_stage(), &MovieStage::Prepared, [this] { prepared = true; });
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
  // Waits until the movie player has been made ready (MovieStage::Prepare).
  void AwaitMoviesReady() {
    testing::SignalWait wait;
    Await(wait.On(frame().page_pane()->movie_stage(), &MovieStage::Prepared)
              .Until([&] { return prepared; }, kTimeoutMs));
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
  bool prepared = false;  // the movie player was made ready
};

// A plain view with a plain page and profile, the bare scheme its only addition.
struct BareView {
  BareView() {
    profile.installUrlSchemeHandler(kBareScheme, &scheme);
    view.setPage(new QWebEnginePage(&profile, &view));
    QObject::connect(&view, &QWebEngineView::loadFinished, [this] { ++loads; });
  }
  void Load(const QUrl& url) {
    const int before = loads;
    view.load(url);
    testing::SignalWait wait;
    Await(wait.On(&view, &QWebEngineView::loadFinished).Until([&] { return loads > before; }, kTimeoutMs));
  }
  FolderScheme scheme;
  QWebEngineProfile profile;  // declared before the view, so that it outlives the view's page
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

// How long the reader reads the first page before choosing a movie page.
constexpr int kReadingMs = 2000;

// The first movie page of a run, chosen after the reader has read the first page for a while
// (the player makes the movie player ready meanwhile: prepared_ms after the page showed), and
// later ones.
void BM_PlayerMovieFirstFrame(benchmark::State& state) {
  Player player(kHtmlPage);
  ContentNode* movie = player.Node(kMoviePage);
  ContentNode* html = player.Node(kHtmlPage);
  player.AwaitHtml(html);
  QElapsedTimer reading;
  reading.start();
  player.AwaitMoviesReady();
  state.counters["prepared_ms"] = double(reading.elapsed());
  if (reading.elapsed() < kReadingMs) RunEvents(int(kReadingMs - reading.elapsed()));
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

// The child's side of the bare reference: the movie's page loaded anew count times into a view
// of the player's page-movie size, each time to its first frame painted; the seconds on standard
// output.
int MeasureBareFirstFrames(int width, int height, int count) {
  BareView bare;
  bare.view.resize(width, height);
  bare.view.show();
  for (int i = 0; i < count; ++i) {
    bare.Load(QUrl(QStringLiteral("about:blank")));
    QElapsedTimer clock;
    clock.start();
    bare.view.load(BareUrl("bare.htm"));
    AwaitFirstFrame(&bare.view);
    std::printf("%.6f\n", clock.nsecsElapsed() / 1e9);
  }
  return 0;
}

void BM_BareViewMovieFirstFrame(benchmark::State& state) {
  QSize size;
  {
    Player player(kMoviePage);  // a movie page as big as the bench's
    player.AwaitMovieFrame(player.Node(kMoviePage));
    size = player.frame().page_pane()->main_movie()->geometry().size();
  }
  WriteBareFolder();
  const std::vector<double> seconds =
      ReportChildTimes(state, "'" + std::filesystem::read_symlink("/proc/self/exe").string() +
                                  "' --bare-frames " + std::to_string(size.width()) + " " +
                                  std::to_string(size.height()) + " " + std::to_string(state.max_iterations));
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

// The child's side: the player on the movie page, the page with two button movies or the
// HTML page, or a bare view with the same movie or the same final HTML (the bare folder written
// by the parent); each runs a second and prints the tree's memory.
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
    BareView bare;
    bare.view.resize(1024, 768);
    bare.view.show();
    if (side == "bare-movie") {
      bare.view.load(BareUrl("bare.htm"));
      AwaitFirstFrame(&bare.view);
    } else {
      bare.Load(BareUrl("page.htm"));
    }
    RunEvents(1000);
    Print(MeasureTree());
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
  WriteBareFolder();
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
// two button movies; 2: an HTML page, measured from a second after the movie player has been
// made ready (the start with that one-off is counted apart). Second: the seconds measured (the
// first five, or longer for a page left still for a while).
void BM_IdleCpu(benchmark::State& state) {
  const std::u16string pages[] = {kMoviePage, kIntroPage, kHtmlPage};
  const std::u16string& page = pages[state.range(0)];
  Player player(page);
  if (page == kHtmlPage) {
    // What the page costs once the movie player has been made ready; the start and that one-off
    // are counted apart.
    const std::map<pid_t, std::int64_t> start = TreeCpuNanoseconds();
    player.AwaitHtml(player.Node(page));
    player.AwaitMoviesReady();
    std::int64_t used = 0;
    for (const auto& [pid, t] : TreeCpuNanoseconds()) used += t - (start.count(pid) ? start.at(pid) : 0);
    state.counters["start_and_prepare_cpu_ms"] = double(used) / 1e6;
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
  lumiread::RegisterBareScheme();
  QApplication app(argc, argv);
  lumiread::SetPlayerFilesFolder(RUFFLE_FOLDER);
  int status = 0;
  if (argc == 2 && std::string(argv[1]).rfind("--memory=", 0) == 0) {
    status = lumiread::MeasureMemory(std::string(argv[1]).substr(9));
  } else if (argc == 5 && std::string(argv[1]) == "--bare-frames") {
    status = lumiread::MeasureBareFirstFrames(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
  } else {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  return status;
}
