// Where the window's keys go: on a movie page the typing keys reach the page movie even when it
// lacks the focus (with Enter as the movie expects it); Tab and Shift+Tab take the focus out of a
// movie, which keeps every other key, and Escape gives it to the contents tree; and with the "wine"
// option the focus is taken back from the page browser to the contents tree while the contents show.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class QKeyEvent;
class QWidget;

namespace lumiread {

class ContentView;
class PagePane;
struct PageState;

class KeyRouter : public QObject {
  Q_OBJECT

 public:
  // Watches the keys of window; page is the page shown (its settings decide), contents_shown
  // whether the contents pane shows. focus_watch starts the focus-watch timer.
  KeyRouter(QWidget& window, PagePane& pane, ContentView* content_view, const PageState& page,
            std::function<bool()> contents_shown, bool focus_watch);
  ~KeyRouter() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Route(QKeyEvent& key);
  // Tab, Shift+Tab and Escape where they move the focus (key_filter.h): true when taken.
  bool MoveFocus(const QKeyEvent& key);
  // The next (or previous) part of the window after the movie stage that takes the focus by Tab.
  void FocusOutside(QWidget& stage, bool next);
  void OnFocusWatch();

  QWidget& window_;
  PagePane& pane_;
  ContentView* content_view_;
  const PageState& page_;
  std::function<bool()> contents_shown_;
  QTimer focus_watch_timer_;
};

}  // namespace lumiread
