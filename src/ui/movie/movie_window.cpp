#include "ui/movie/movie_window.h"

#include <optional>
#include <utility>

#include "ui/movie/movie_address.h"
#include "ui/movie/movie_sound.h"
#include "ui/movie/movie_stage.h"
#include "ui/movie/player_page.h"
#include "ui/movie/player_requests.h"
#include "ui/web/page_script.h"

namespace lumiread {
namespace {

// How long a movie page may take to its first frame; the first movie of a run compiles the
// player's WebAssembly, which takes about a second on a busy two-core machine.
constexpr int kFrameBudgetMs = 3000;

}  // namespace

MovieWindow::MovieWindow(MovieStage* stage, int number) : QObject(stage), stage_(stage), number_(number) {
  frame_budget_timer_.setSingleShot(true);
  frame_budget_timer_.setInterval(kFrameBudgetMs);
  connect(&frame_budget_timer_, &QTimer::timeout, this, [this] {
    // Where the movie would be, the reader learns that it will not show (unless told already
    // that no movie can).
    if (PlayerFilesFound()) Say(tr("Этот мультфильм не удаётся показать."));
    emit NoFrameShown();
  });
}

MovieWindow::~MovieWindow() { Forget(); }

QWebEnginePage* MovieWindow::page() const { return stage_->page(); }

void MovieWindow::SetGeometry(const QRect& geometry) {
  if (geometry == geometry_ && !whole_stage_) return;
  geometry_ = geometry;
  whole_stage_ = false;
  Place();
}

QRect MovieWindow::geometry() const { return whole_stage_ ? stage_->rect() : geometry_; }

void MovieWindow::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Place();
}

bool MovieWindow::IsVisible() const { return visible_ && stage_->isVisible(); }

void MovieWindow::Focus() { stage_->FocusWindow(number_); }

void MovieWindow::Place() {
  stage_->PlaceCover(number_);
  // A page loaded later is told at its load.
  if (stage_->HasPage()) stage_->RunOnPage(PlaceScript());
}

QString MovieWindow::PlaceScript() const {
  const QRect& r = geometry_;
  return QStringLiteral("window.lumireadPlace(%1, %2, %3, %4, %5, %6);")
      .arg(number_)
      .arg(r.x())
      .arg(r.y())
      .arg(whole_stage_ ? -1 : r.width())
      .arg(r.height())
      .arg(visible_ ? QStringLiteral("true") : QStringLiteral("false"));
}

bool MovieWindow::LoadMovie(std::string_view name, std::string_view flashvars) {
  if (!Play(name, flashvars)) return false;
  replayed_ = false;
  return true;
}

bool MovieWindow::Play(std::string_view name, std::string_view flashvars) {
  PageFile movie = loader_ ? loader_(name) : PageFile{};
  if (!movie.valid()) return false;
  Forget();
  movie_id_ = NewPlayerNumber();
  movie_name_ = name;
  flashvars_ = flashvars;
  movie_ = std::move(movie);
  silent_ = !MayMakeSound(movie_.view());
  background_ = MovieBackground(movie_.view());
  const PlayerPageMovie next{.movie = MovieUrl(movie_id_, name),
                             .base = MovieFolderUrl(movie_id_, name),
                             .flashvars = flashvars,
                             .silent = silent_,
                             .background = background_};
  // The page plays the movie in a fresh player without loading anew.
  stage_->RunOnPage(QStringLiteral("window.lumireadPlay(%1, %2);")
                        .arg(number_)
                        .arg(QString::fromStdString(PlayerOptions(next))));
  if (!PlayerFilesFound())
    Say(tr("Мультфильм не может быть показан: проигрыватель мультфильмов не установлен."));
  frame_budget_timer_.start();
  return true;
}

void MovieWindow::Say(const QString& text) {
  stage_->RunOnPage(QStringLiteral("window.lumireadSay(%1, %2);").arg(number_).arg(PlayerText(text)));
}

void MovieWindow::Stop() {
  if (!IsPlaying()) return;
  Forget();
  stage_->Uncover(number_);
  // The player page stays for the next movie, with nothing in this window.
  if (stage_->HasPage()) stage_->RunOnPage(QStringLiteral("window.lumireadStop(%1);").arg(number_));
}

void MovieWindow::Replay() {
  if (!IsPlaying() || replayed_) return;
  replayed_ = true;
  // Play ends the running movie first, with its name.
  const std::string name = movie_name_;
  const std::string flashvars = flashvars_;
  if (!Play(name, flashvars)) Stop();
}

PageFile MovieWindow::ReadMovieFile(std::string_view name) {
  if (movie_.valid() && name == movie_name_) return std::move(movie_);
  PageFile file = loader_ ? loader_(name) : PageFile{};
  // A movie that loads a sound, or another movie with sounds, may sound from now on.
  if (silent_ && file.valid() && MayMakeSound(file.view())) {
    silent_ = false;
    if (stage_->HasPage()) stage_->RunOnPage(QStringLiteral("window.lumireadMaySound(%1);").arg(number_));
  }
  return file;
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
  movie_id_ = 0;
  movie_ = PageFile{};
}

}  // namespace lumiread
