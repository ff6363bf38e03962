// Keeps right clicks from the movie player: a movie window shows no context menu and its movie
// never hears the right button.
#pragma once

#include <QObject>

class QEvent;
class QWidget;

namespace lumiread {

// Whether an event on its way to the player's input widget is dropped: presses, releases and
// double clicks of the right button, and context-menu requests.
bool IsDroppedMovieInput(const QEvent& event);

// Applies IsDroppedMovieInput to the view and to every widget it holds, now and later (the
// engine replaces its input widget when the page's renderer changes).
void WatchMovieInput(QWidget* view);

class MovieInputFilter : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  void Watch(QObject* object);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace lumiread
