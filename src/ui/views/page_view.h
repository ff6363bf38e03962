// The page pane: the browser that shows HTML pages and the three movie windows that show
// movie pages (the page movie in the middle, a button movie at each side). Page assembly
// drives it through PageView; the browser's events reach the owner as frame commands 3,
// 4 (posted) and 5 (sent, its answer cancels the navigation); the hidden corner gesture
// posts command 9.
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>

#include "page/page_view.h"
#include "ui/model/corner_gesture.h"
#include "ui/model/page_view_layout.h"
#include "ui/movie/movie_window.h"
#include "ui/web/html_view.h"

namespace lumiread {

class SettingsStore;

class CPageView : public QWidget, public PageView, private HtmlViewTarget {
  Q_OBJECT

 public:
  // bookInfo "vscroll" (true): false pushes the browser's vertical scroll bar out of sight.
  explicit CPageView(const SettingsStore& bookInfo, QWidget* parent = nullptr);
  ~CPageView() override;

  // The window that receives the frame commands.
  void SetOwner(QObject* owner) { owner_ = owner; }
  // The hold time of the corner gesture (BookInfo "hidden-seconds").
  void SetHoldSeconds(int seconds) { gesture_.SetHoldSeconds(seconds); }
  // Where the movies get their files and where their commands and addresses go.
  void SetMovieHandlers(CMovieWindow::ContentLoader loader, CMovieWindow::CommandHandler commands,
                        CMovieWindow::AddressHandler addresses);

  CLmHtmlView* htmlView() const { return html_; }
  CMovieWindow* mainMovie() const { return main_; }
  // The browser's vertical scroll-bar width (measured once when "vscroll" is off).
  int scrollBarWidth() const { return scrollBarWidth_; }
  // Whether the page browser is what the pane shows.
  bool ShowsHtml() const;

  // PageView
  bool HasHtmlView() const override { return true; }
  void LoadMainMovie(const std::string& name, const std::string& flashvars) override;
  void LoadLeftButtonMovie(const std::string& name, const std::string& flashvars) override;
  void LoadRightButtonMovie(const std::string& name, const std::string& flashvars) override;
  void SetAspectRatio(int propX, int propY) override { aspect_ = {propX, propY}; }
  void SetButtonLayout(bool buttons) override;
  void ShowMovie() override;
  void ShowHtml() override;
  void StopMainMovie() override;
  bool NavigateHtml(const std::string& path) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // HtmlViewTarget: the browser's events as frame commands.
  void NavigationCompleted() override;
  void DocumentCompleted() override;
  bool BeforeNavigation(const std::u16string& address) override;

  void Layout();
  void MeasureScrollBar();

  QObject* owner_ = nullptr;
  bool vscroll_;
  CLmHtmlView* html_;
  CMovieWindow* main_;
  CMovieWindow* leftButton_;
  CMovieWindow* rightButton_;
  MovieAspect aspect_;
  bool buttons_ = false;
  int scrollBarWidth_;
  CornerGesture gesture_;
  QElapsedTimer clock_;
  quint64 lastButtonTime_ = 0;
  int lastButtonType_ = 0;
};

}  // namespace lumiread
