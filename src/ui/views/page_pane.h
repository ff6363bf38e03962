// The page pane: the browser that shows HTML pages and the movie stage with the three movie
// windows that show movie pages (the page movie in the middle, a button movie at each side). Page assembly
// drives it through PageView; the browser and the movies signal on their own (the main
// window connects to html_view() and the movie windows); the hidden corner gesture is
// signalled as HiddenMenuRequested. A button in the page's top right corner, hidden until a
// feature takes it, is the speaker button of reading aloud.
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <array>
#include <string>

#include "page/page_view.h"
#include "ui/kiosk/corner_gesture.h"
#include "ui/movie/movie_stage.h"
#include "ui/views/page_view_layout.h"
#include "ui/web/html_view.h"

class QToolButton;

namespace lumiread {

class SettingsStore;

class PagePane : public QWidget, public PageView {
  Q_OBJECT

 public:
  // book_info "vscroll" (true): false pushes the browser's vertical scroll bar out of sight.
  // hold_seconds: the hold time of the corner gesture (BookInfo "hidden-seconds").
  PagePane(const SettingsStore& book_info, int hold_seconds, QWidget* parent = nullptr);
  ~PagePane() override;

  // Where the movies get their files.
  void SetMovieLoader(const MovieWindow::ContentLoader& loader);

  HtmlView* html_view() const { return html_; }
  MovieWindow* main_movie() const { return main_; }
  // What shows the movie windows: it covers the pane on movie pages.
  MovieStage* movie_stage() const { return stage_; }
  // The page movie and the two button movies.
  std::array<MovieWindow*, 3> movies() const { return {main_, left_button_, right_button_}; }
  // The button over the page's top right corner (left of the scroll bar), hidden at first.
  QToolButton* speaker_button() const { return speaker_button_; }
  // The browser's vertical scroll-bar width (measured once when "vscroll" is off).
  int scroll_bar_width() const { return scroll_bar_width_; }
  // Whether the page browser is what the pane shows.
  bool ShowsHtml() const;
  // Gives the keyboard to what the pane shows: the page browser, or the page movie itself.
  void FocusPage();
  // The check of the "screen-update" timer: when every point sampled from the browser's last
  // frame (the centre, thirds of the centre row and column, and a twentieth inside each edge on
  // them) is pure white, the browser is hidden and shown again so the engine draws the page anew.
  // True when it did. Nothing happens while a movie page is shown.
  bool RepairBlankPage();

  // PageView
  bool HasHtmlView() const override { return true; }
  void LoadMainMovie(const std::string& name, const std::string& flashvars) override;
  void LoadLeftButtonMovie(const std::string& name, const std::string& flashvars) override;
  void LoadRightButtonMovie(const std::string& name, const std::string& flashvars) override;
  void SetAspectRatio(int prop_x, int prop_y) override { aspect_ = {prop_x, prop_y}; }
  void SetButtonLayout(bool buttons) override;
  void ShowMovie() override;
  void ShowHtml() override;
  void StopMainMovie() override;
  bool NavigateHtml(const std::string& path) override;

 signals:
  // The reader held the three corners: show or hide the hidden menu.
  void HiddenMenuRequested();
  // Page assembly showed a page: in the browser (html), or a movie page.
  void PageShown(bool html);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Layout();
  void MeasureScrollBar();
  // The stage, its player ready, draws once on screen under the browser that covers it.
  void DrawStageOnce();
  void EndDrawingOnce();
  // Whether the browser, shown, covers the whole stage.
  bool BrowserCoversStage() const;

  bool vscroll_;
  HtmlView* html_;
  MovieStage* stage_;
  MovieWindow* main_;
  MovieWindow* left_button_;
  MovieWindow* right_button_;
  QToolButton* speaker_button_;
  MovieAspect aspect_;
  bool buttons_ = false;
  bool drawing_once_ = false;  // the stage is on screen under the browser (DrawStageOnce)
  int scroll_bar_width_;
  CornerGesture gesture_;
  QElapsedTimer clock_;
  quint64 last_button_time_ = 0;
  int last_button_type_ = 0;
};

}  // namespace lumiread
