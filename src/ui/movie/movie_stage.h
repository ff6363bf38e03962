// The movie windows of one place (the page pane's page movie and button movies, the title
// page's movie) on one web page: a single player page, a single player engine and memory for
// all of them, each window a rectangle of the stage where its movie plays. The stage covers its
// windows; what lies between them is black.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/movie/movie_window.h"

class QShowEvent;
class QWebEnginePage;
class QWebEngineView;

namespace lumiread {

class MovieStage : public QWidget {
  Q_OBJECT

 public:
  // A stage of window_count movie windows, numbered from 0.
  explicit MovieStage(int window_count, QWidget* parent = nullptr);
  ~MovieStage() override;

  MovieWindow* window(int number) const { return windows_.at(static_cast<size_t>(number)); }
  const std::vector<MovieWindow*>& windows() const { return windows_; }
  // Where every window gets its files.
  void SetContentLoader(const MovieWindow::ContentLoader& loader);
  // Loads the player page and has the player compiled now, so that the first movie starts at
  // once (a stage does that at its first movie otherwise); nothing when the page is there.
  void Prepare();
  // Has the page signal DisplayFramesRun once it has run count display frames (a page out of
  // sight runs none); nothing without a page.
  void ReportDisplayFrames(int count);

  // The web page that plays the movies (for a look at what it has drawn).
  QWebEnginePage* page() const;

  // For the player host's server (player_requests.h): the stage whose player page has the
  // number id, or null; and that page's HTML.
  static MovieStage* FindByPageId(uint64_t id);
  const std::string& player_page() const { return page_html_; }
  // The window, on any stage, playing the movie numbered movie_id; null when none is.
  static MovieWindow* FindMovie(uint64_t movie_id);

 signals:
  // The player Prepare asked for is compiled and ready.
  void Prepared();
  // The page has run the display frames ReportDisplayFrames asked for.
  void DisplayFramesRun();

 protected:
  // The keyboard goes on to the page movie (window 0).
  void focusInEvent(QFocusEvent* event) override;
  // Each window of a stage shown again is covered until its movie's first frame (below).
  void showEvent(QShowEvent* event) override;

 private:
  friend class MovieWindow;
  class Page;

  // Runs script on the player page, in order: at once when the page is loaded, after the
  // load when it is loading, and after loading it first when there is none.
  void RunOnPage(const QString& script);
  // Whether the player page is there or on its way (script run on it is not lost).
  bool HasPage() const { return host_ != Host::kNone; }
  void OnLoadFinished(bool ok);
  void OnRendererGone();
  // An address the page opened, heard as window number's (-1: not known).
  void TakeAddress(int number, const QString& address);
  void TakeFrameShown(uint64_t movie_id);
  // The window of running movie movie_id when it is one of this stage's, or null.
  MovieWindow* FindOwnMovie(uint64_t movie_id) const;
  // Keeps window number's cover on the window (and off a hidden one); takes it away.
  void PlaceCover(int number);
  void Uncover(int number);
  // Gives the keyboard to window number's movie.
  void FocusWindow(int number, Qt::FocusReason reason = Qt::OtherFocusReason);

  enum class Host { kNone, kLoading, kReady };

  QWebEngineView* view_;
  Page* page_;
  // By window: what its page shows before its movie's first frame (the movie's own background),
  // over the view from the moment the stage is shown until that frame is on screen or the
  // movie gives up. The engine shows a view that was hidden with what it last drew (the movie
  // before, an empty black page) or white until its page draws again, for as much as a tenth of
  // a second, and then for a moment the page as it was before the new movie.
  std::vector<QWidget*> covers_;
  std::vector<MovieWindow*> windows_;
  Host host_ = Host::kNone;
  uint64_t page_id_ = 0;          // the number of the player page loaded or loading
  std::string page_html_;         // its HTML
  std::vector<QString> waiting_;  // scripts for the page while it loads
};

}  // namespace lumiread
