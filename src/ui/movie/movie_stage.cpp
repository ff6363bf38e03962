#include "ui/movie/movie_stage.h"

#include <QFocusEvent>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <optional>
#include <unordered_map>

#include "ui/movie/movie_address.h"
#include "ui/movie/movie_input_filter.h"
#include "ui/movie/player_page.h"
#include "ui/movie/player_requests.h"
#include "ui/web/book_web_page.h"
#include "ui/web/page_script.h"

namespace lumiread {
namespace {

// The stages by the number of their player page. User-interface thread only.
std::unordered_map<uint64_t, MovieStage*>& StagePages() {
  static std::unordered_map<uint64_t, MovieStage*> stages;
  return stages;
}

const QUrl kBlank(QStringLiteral("about:blank"));

// What the player page writes to its console once a movie's first frame is on screen, followed
// by the movie's address.
const QString kFrameShownMessage = QStringLiteral("lumiread:frame-shown ");
// What the player page writes to its console once lumireadPrepare has the player compiled.
const QString kPreparedMessage = QStringLiteral("lumiread:prepared");
// What the player page writes to its console once lumireadReportFrames has seen its frames.
const QString kFramesRunMessage = QStringLiteral("lumiread:frames-run");
// What the player page writes to its console for each command or address a movie opens,
// followed by the number of the window it is heard as, a space and the address.
const QString kOpenedMessage = QStringLiteral("lumiread:opened ");

}  // namespace

class MovieStage::Page : public BookWebPage {
 public:
  explicit Page(MovieStage* stage) : BookWebPage(stage), stage_(stage) {
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
      stage_->TakeAddress(-1, request.requestedUrl().toString(QUrl::FullyEncoded));
    });
  }

 protected:
  // Only the stage's own page opens here; every address a movie opens is handed on.
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) override {
    if (is_main_frame && url == kBlank) return true;
    const std::optional<PlayerRequest> request = ParsePlayerUrl(url);
    if (request && request->kind == PlayerRequest::Kind::kMoviePage && request->id == stage_->page_id_)
      return true;
    stage_->TakeAddress(-1, url.toString(QUrl::FullyEncoded));
    return false;
  }

  // The injected page script stops the addresses it sees leave and offers them here.
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override {
    if (const std::optional<QString> address = OfferedAddress(message))
      return stage_->TakeAddress(-1, *address);
    if (message.startsWith(kOpenedMessage)) {
      const qsizetype space = message.indexOf(u' ', kOpenedMessage.size());
      bool ok = false;
      const int number = message.mid(kOpenedMessage.size(), space - kOpenedMessage.size()).toInt(&ok);
      if (space > 0) return stage_->TakeAddress(ok ? number : -1, message.mid(space + 1));
    }
    if (message == kPreparedMessage) {
      emit stage_->Prepared();
      return;
    }
    if (message == kFramesRunMessage) {
      emit stage_->DisplayFramesRun();
      return;
    }
    if (message.startsWith(kFrameShownMessage)) {
      const std::optional<PlayerRequest> movie = ParsePlayerUrl(QUrl(message.mid(kFrameShownMessage.size())));
      if (movie && movie->kind == PlayerRequest::Kind::kMovieFile) return stage_->TakeFrameShown(movie->id);
    }
    QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
  }

 private:
  MovieStage* stage_;
};

MovieStage::MovieStage(int window_count, QWidget* parent)
    : QWidget(parent), view_(new QWebEngineView(this)), page_(new Page(this)) {
  InstallPlayerRequests();
  for (int number = 0; number < window_count; ++number) {
    auto* window = new MovieWindow(this, number);
    windows_.push_back(window);
    auto* cover = new QWidget(this);
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    cover->setAutoFillBackground(true);
    cover->hide();
    covers_.push_back(cover);
    connect(window, &MovieWindow::FrameShown, cover, &QWidget::hide);
    connect(window, &MovieWindow::NoFrameShown, cover, &QWidget::hide);
  }
  view_->setPage(page_);
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  setContextMenuPolicy(Qt::NoContextMenu);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  WatchMovieInput(view_);
  connect(page_, &QWebEnginePage::loadFinished, this, &MovieStage::OnLoadFinished);
  // Queued: the engine is still letting the renderer go when it signals.
  connect(page_, &QWebEnginePage::renderProcessTerminated, this, &MovieStage::OnRendererGone,
          Qt::QueuedConnection);
}

MovieStage::~MovieStage() {
  StagePages().erase(page_id_);
  // The windows end their movies before the page goes.
  for (MovieWindow* window : windows_) delete window;
  windows_.clear();
}

MovieStage* MovieStage::FindByPageId(uint64_t id) {
  const auto it = StagePages().find(id);
  return it == StagePages().end() ? nullptr : it->second;
}

void MovieStage::SetContentLoader(const MovieWindow::ContentLoader& loader) {
  for (MovieWindow* window : windows_) window->SetContentLoader(loader);
}

QWebEnginePage* MovieStage::page() const { return page_; }

void MovieStage::Prepare() {
  if (!HasPage()) RunOnPage(QStringLiteral("window.lumireadPrepare();"));
}

void MovieStage::ReportDisplayFrames(int count) {
  if (HasPage()) RunOnPage(QStringLiteral("window.lumireadReportFrames(%1);").arg(count));
}

void MovieStage::RunOnPage(const QString& script) {
  switch (host_) {
    case Host::kReady:
      page_->runJavaScript(script);
      return;
    case Host::kLoading:
      waiting_.push_back(script);
      return;
    case Host::kNone:
      break;
  }
  host_ = Host::kLoading;
  StagePages().erase(page_id_);
  page_id_ = NewPlayerNumber();
  StagePages()[page_id_] = this;
  page_html_ = PlayerPageHtml();
  // The windows' places first: a movie shows where its window is from its first frame.
  waiting_.clear();
  for (const MovieWindow* window : windows_) waiting_.push_back(window->PlaceScript());
  waiting_.push_back(script);
  page_->load(MovieUrl(page_id_));
}

void MovieStage::OnLoadFinished(bool ok) {
  const std::optional<PlayerRequest> request = ParsePlayerUrl(page_->url());
  if (!request || request->kind != PlayerRequest::Kind::kMoviePage || request->id != page_id_) return;
  std::vector<QString> scripts;
  scripts.swap(waiting_);
  if (!ok) {
    // The movies' frame budgets run out: their windows show their empty areas.
    host_ = Host::kNone;
    return;
  }
  host_ = Host::kReady;
  for (const QString& script : scripts) page_->runJavaScript(script);
}

void MovieStage::OnRendererGone() {
  host_ = Host::kNone;
  waiting_.clear();
  for (MovieWindow* window : windows_) window->Replay();
}

void MovieStage::TakeAddress(int number, const QString& address) {
  // A command in a movie's folder names its movie; anything else is heard as the window the
  // page names, or else the first window that plays.
  const std::optional<PlayerRequest> request = ParsePlayerUrl(QUrl(address));
  if (request && request->kind == PlayerRequest::Kind::kMovieCommand) {
    if (MovieWindow* window = FindOwnMovie(request->id)) window->TakeAddress(address);
    return;
  }
  const bool named =
      number >= 0 && number < static_cast<int>(windows_.size()) && windows_[number]->IsPlaying();
  const auto playing = named ? windows_.begin() + number
                             : std::find_if(windows_.begin(), windows_.end(),
                                            [](const MovieWindow* window) { return window->IsPlaying(); });
  if (playing != windows_.end()) (*playing)->TakeAddress(address);
}

void MovieStage::TakeFrameShown(uint64_t movie_id) {
  if (MovieWindow* window = FindOwnMovie(movie_id)) window->TakeFrameShown(movie_id);
}

MovieWindow* MovieStage::FindOwnMovie(uint64_t movie_id) const {
  const auto window = std::find_if(windows_.begin(), windows_.end(),
                                   [movie_id](const MovieWindow* w) { return w->movie_id() == movie_id; });
  return movie_id != 0 && window != windows_.end() ? *window : nullptr;
}

MovieWindow* MovieStage::FindMovie(uint64_t movie_id) {
  for (const auto& [page, stage] : StagePages()) {
    if (MovieWindow* window = stage->FindOwnMovie(movie_id)) return window;
  }
  return nullptr;
}

void MovieStage::FocusWindow(int number, Qt::FocusReason reason) {
  view_->setFocus(reason);
  if (HasPage()) RunOnPage(QStringLiteral("window.lumireadFocus(%1);").arg(number));
}

void MovieStage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A disabled stage is shown out of the reader's reach (under what covers it) and not seen.
  if (event->spontaneous() || !HasPage() || !isEnabled()) return;
  for (size_t number = 0; number < windows_.size(); ++number) {
    const MovieWindow* window = windows_[number];
    if (!window->IsPlaying() || window->frame_shown_ || !window->visible_) continue;
    QWidget* cover = covers_[number];
    QPalette palette = cover->palette();
    palette.setColor(QPalette::Window,
                     window->background_ ? QColor::fromRgb(*window->background_) : Qt::black);
    cover->setPalette(palette);
    cover->setGeometry(window->geometry());
    cover->raise();
    cover->show();
  }
}

void MovieStage::PlaceCover(int number) {
  QWidget* cover = covers_.at(static_cast<size_t>(number));
  const MovieWindow* window = windows_.at(static_cast<size_t>(number));
  cover->setGeometry(window->geometry());
  if (!window->visible_) cover->hide();
}

void MovieStage::Uncover(int number) { covers_.at(static_cast<size_t>(number))->hide(); }

void MovieStage::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  FocusWindow(0, event->reason());
}

}  // namespace lumiread
