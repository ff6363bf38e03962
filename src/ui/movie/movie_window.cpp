#include "ui/movie/movie_window.h"

#include <QFocusEvent>
#include <QVBoxLayout>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <optional>
#include <unordered_map>
#include <utility>

#include "ui/movie/movie_address.h"
#include "ui/movie/movie_input_filter.h"
#include "ui/movie/player_page.h"
#include "ui/movie/player_requests.h"
#include "ui/web/book_web_page.h"
#include "ui/web/page_script.h"

namespace lumiread {
namespace {

// The windows of running movies by movie number. User-interface thread only.
std::unordered_map<uint64_t, MovieWindow*>& RunningMovies() {
  static std::unordered_map<uint64_t, MovieWindow*> movies;
  return movies;
}

const QUrl kBlank(QStringLiteral("about:blank"));

// What the player page writes to its console once a movie's first frame is on screen, followed
// by the movie's address.
const QString kFrameShownMessage = QStringLiteral("lumiread:frame-shown ");
// What the player page writes to its console for each command or address the movie opens,
// followed by the address.
const QString kOpenedMessage = QStringLiteral("lumiread:opened ");

// How long a movie page may take to its first frame; the first movie of a run compiles the
// player's WebAssembly, which takes about a second on a busy two-core machine.
constexpr int kFrameBudgetMs = 3000;

}  // namespace

class MovieWindow::Page : public BookWebPage {
 public:
  explicit Page(MovieWindow* window) : BookWebPage(window), window_(window) {
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
      window_->TakeAddress(request.requestedUrl().toString(QUrl::FullyEncoded));
    });
  }

 protected:
  // Only the window's own page opens here; every address the movie opens is handed on.
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) override {
    if (is_main_frame && url == kBlank) return true;
    const std::optional<PlayerRequest> request = ParsePlayerUrl(url);
    if (request && request->kind == PlayerRequest::Kind::kMoviePage && request->id == window_->movie_id_)
      return true;
    window_->TakeAddress(url.toString(QUrl::FullyEncoded));
    return false;
  }

  // The injected page script stops the addresses it sees leave and offers them here.
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override {
    if (const std::optional<QString> address = OfferedAddress(message)) return window_->TakeAddress(*address);
    if (message.startsWith(kOpenedMessage)) return window_->TakeAddress(message.mid(kOpenedMessage.size()));
    if (message.startsWith(kFrameShownMessage)) {
      const std::optional<PlayerRequest> movie = ParsePlayerUrl(QUrl(message.mid(kFrameShownMessage.size())));
      if (movie && movie->kind == PlayerRequest::Kind::kMovieFile) return window_->TakeFrameShown(movie->id);
    }
    QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
  }

 private:
  MovieWindow* window_;
};

MovieWindow::MovieWindow(QWidget* parent)
    : QWidget(parent), view_(new QWebEngineView(this)), page_(new Page(this)) {
  InstallPlayerRequests();
  view_->setPage(page_);
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  setContextMenuPolicy(Qt::NoContextMenu);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  WatchMovieInput(view_);
  connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
    const std::optional<PlayerRequest> request = ParsePlayerUrl(page_->url());
    host_ready_ = ok && request && request->kind == PlayerRequest::Kind::kMoviePage;
  });
  // Queued: the engine is still letting the renderer go when it signals.
  connect(page_, &QWebEnginePage::renderProcessTerminated, this, &MovieWindow::OnRendererGone,
          Qt::QueuedConnection);
  frame_budget_timer_.setSingleShot(true);
  frame_budget_timer_.setInterval(kFrameBudgetMs);
  connect(&frame_budget_timer_, &QTimer::timeout, this, &MovieWindow::NoFrameShown);
}

MovieWindow::~MovieWindow() { Forget(); }

MovieWindow* MovieWindow::FindByMovieId(uint64_t id) {
  const auto it = RunningMovies().find(id);
  return it == RunningMovies().end() ? nullptr : it->second;
}

QWebEnginePage* MovieWindow::page() const { return page_; }

bool MovieWindow::LoadMovie(std::string_view name, std::string_view flashvars) {
  if (!Play(name, flashvars)) return false;
  replayed_ = false;
  return true;
}

bool MovieWindow::Play(std::string_view name, std::string_view flashvars) {
  PageFile movie = loader_ ? loader_(name) : PageFile{};
  if (!movie.valid()) return false;
  Forget();
  static uint64_t last_id = 0;
  movie_id_ = ++last_id;
  RunningMovies()[movie_id_] = this;
  movie_name_ = name;
  flashvars_ = flashvars;
  movie_ = std::move(movie);
  const PlayerPageMovie next{
      .movie = MovieUrl(movie_id_, name), .base = MovieFolderUrl(movie_id_, name), .flashvars = flashvars};
  if (host_ready_) {
    // The page plays the movie in a fresh player without loading anew.
    page_->runJavaScript(
        QStringLiteral("window.lumireadPlay(%1);").arg(QString::fromStdString(PlayerOptions(next))));
  } else {
    page_html_ = PlayerPageHtml(next);
    page_->load(MovieUrl(movie_id_));
  }
  frame_budget_timer_.start();
  return true;
}

void MovieWindow::Stop() {
  if (!IsPlaying()) return;
  Forget();
  // A loaded player page stays for the next movie, with nothing in it.
  if (host_ready_) {
    page_->runJavaScript(QStringLiteral("window.lumireadStop();"));
  } else {
    page_->load(kBlank);
  }
}

void MovieWindow::OnRendererGone() {
  host_ready_ = false;
  if (!IsPlaying() || replayed_) return;
  replayed_ = true;
  // Play ends the running movie first, with its name.
  const std::string name = movie_name_;
  const std::string flashvars = flashvars_;
  if (!Play(name, flashvars)) Stop();
}

void MovieWindow::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  view_->setFocus(event->reason());
  page_->runJavaScript(QStringLiteral("window.lumireadFocus && window.lumireadFocus();"));
}

PageFile MovieWindow::ReadMovieFile(std::string_view name) {
  if (movie_.valid() && name == movie_name_) return std::move(movie_);
  return loader_ ? loader_(name) : PageFile{};
}

void MovieWindow::TakeCommand(std::string_view command) {
  // Signalled from the event loop, never inside the engine's call: a receiver may end or
  // replace this movie. Commands the movie sent before it ended still arrive.
  QMetaObject::invokeMethod(
      this, [this, command = std::string(command)] { emit CommandSent(command); }, Qt::QueuedConnection);
}

void MovieWindow::TakeAddress(const QString& address) {
  if (!IsPlaying() || address.isEmpty()) return;
  const std::optional<PlayerRequest> request = ParsePlayerUrl(QUrl(address));
  if (request) {
    // The movie's own files open nothing; a command is taken only from the running movie.
    if (request->kind == PlayerRequest::Kind::kMovieCommand && request->id == movie_id_)
      TakeCommand(request->command);
    return;
  }
  if (const std::optional<std::string> command = MovieCommand(address.toStdString()))
    return TakeCommand(*command);
  // An address the engine parsed has its text beyond ASCII percent-encoded: navigation wants
  // the text the movie wrote.
  QMetaObject::invokeMethod(
      this, [this, address = DecodeUtf8Escapes(address).toStdU16String()] { emit AddressOpened(address); },
      Qt::QueuedConnection);
}

void MovieWindow::TakeFrameShown(uint64_t id) {
  if (id != movie_id_ || frame_shown_) return;  // an earlier movie, or told before
  frame_shown_ = true;
  frame_budget_timer_.stop();
  emit FrameShown();
}

void MovieWindow::Forget() {
  frame_budget_timer_.stop();
  frame_shown_ = false;
  if (movie_id_ != 0) RunningMovies().erase(movie_id_);
  movie_id_ = 0;
  movie_ = PageFile{};
  page_html_.clear();
}

}  // namespace lumiread
