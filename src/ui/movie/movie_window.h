// A movie window: a rectangle of a movie stage (movie_stage.h) that plays one SWF movie at a
// time through the self-hosted Ruffle player. The movie and every file it asks for come from
// the window's content loader; the commands it sends ("fscmd%3A..." or "fscmd:..." requests) and
// every other address it opens (go://, inner://...) are signalled. Until the movie's first frame is
// drawn the window shows the last frame of the movie before, or the new movie's own background;
// where the player cannot play the movie (or is not installed), the window says so.
#pragma once

#include <QObject>
#include <QRect>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "page/page_file.h"

class QWebEnginePage;

namespace lumiread {

class MovieStage;

class MovieWindow : public QObject {
  Q_OBJECT

 public:
  // A file of the page by its windows-1251 name relative to the page folders (the page's
  // ReadPageFile); invalid when there is none.
  using ContentLoader = std::function<PageFile(std::string_view name)>;

  ~MovieWindow() override;

  void SetContentLoader(ContentLoader loader) { loader_ = std::move(loader); }

  // Starts the movie name (windows-1251, relative to the page folders; it may name a subfolder,
  // which then becomes the base of the movie's own relative requests) with flashvars (the 8-bit
  // "a=1&b=2" text page assembly composes; its values are UTF-8). A running movie ends first.
  // False when the content loader has no such movie: the window keeps what it showed.
  // Should the player's renderer end while the movie runs (a crash, the system ending it for
  // memory), the movie starts again in a new one, once.
  bool LoadMovie(std::string_view name, std::string_view flashvars);

  // Ends the running movie: the window turns blank, and nothing the movie sent or asked for
  // afterwards is signalled or reaches the loader.
  void Stop();

  bool IsPlaying() const { return movie_id_ != 0; }

  // The web page that plays the movie (the stage's, for a look at what it has drawn).
  QWebEnginePage* page() const;
  MovieStage* stage() const { return stage_; }

  // Where the window lies on its stage, in the stage's coordinates. Until it is set, the
  // window is the whole stage.
  void SetGeometry(const QRect& geometry);
  QRect geometry() const;
  // A hidden window shows nothing; its movie goes on.
  void SetVisible(bool visible);
  // Shown, on a stage that is shown.
  bool IsVisible() const;
  // Gives the keyboard to the movie itself: the stage's engine widget, and the player.
  void Focus();

  // The number in this window's movie addresses (lumiread://player/movie/<id>/...); 0 while no
  // movie runs. A new one for every movie.
  uint64_t movie_id() const { return movie_id_; }

  // The movie itself, or a file it asks for through the content loader.
  PageFile ReadMovieFile(std::string_view name);
  // A command of the running movie.
  void TakeCommand(std::string_view command);

 signals:
  // Both come from the event loop, never inside the engine's call, so a receiver may stop or
  // replace the movie. A decoded movie command, 8-bit text as the movie wrote it
  // ("StoreInfo=...", "cmd=go://next/"...): what AddressHandler::HandleMovieMessage takes.
  void CommandSent(const std::string& command);
  // Any other address the movie opens, exactly as written (what AddressHandler::HandleUrl takes).
  void AddressOpened(const std::u16string& address);
  // The running movie's first frame is on screen.
  void FrameShown();
  // The running movie drew no frame within the budget a movie page has (the window says so
  // where the movie would be); FrameShown may still follow.
  void NoFrameShown();

 private:
  friend class MovieStage;

  // Window number of stage.
  MovieWindow(MovieStage* stage, int number);

  // Hands on an address the movie opened: a command as CommandSent, any other address
  // outside the player as AddressOpened.
  void TakeAddress(const QString& address);
  // The player page reported the first frame of movie id on screen.
  void TakeFrameShown(uint64_t id);
  // LoadMovie, but for the one start again after the renderer ended.
  bool Play(std::string_view name, std::string_view flashvars);
  // The renderer of the player page ended: the running movie starts again, once.
  void Replay();
  // Tells the player page where the window lies and whether it shows.
  void Place();
  // The script that does it.
  QString PlaceScript() const;
  // Ends the movie's number: nothing of it is signalled any more.
  void Forget();
  // Shows text where the movie would be, until a movie shows.
  void Say(const QString& text);

  MovieStage* stage_;
  int number_;
  ContentLoader loader_;
  QRect geometry_;
  bool whole_stage_ = true;  // no geometry set yet
  bool visible_ = true;
  uint64_t movie_id_ = 0;
  std::string movie_name_;              // the running movie's name
  std::string flashvars_;               // and its flashvars
  bool replayed_ = false;               // it was started again after its renderer ended
  bool silent_ = false;                 // it cannot make a sound, nor any file it asked for
  std::optional<uint32_t> background_;  // 0xRRGGBB: what its movie's stage shows, when known
  PageFile movie_;                      // its bytes, read by LoadMovie, until the player asks for them
  bool frame_shown_ = false;            // the running movie's first frame is on screen
  QTimer frame_budget_timer_;           // from LoadMovie to the first frame
};

}  // namespace lumiread
