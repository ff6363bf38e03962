/*
 * Drops right-button mouse events and context-menu requests before a movie view, or any widget
 * under it, sees them. One filter, parented to the view, is installed on the view and its widget
 * descendants, and it follows ChildAdded so that widgets created later are watched too.
 */
#include "ui/movie/movie_input_filter.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QWidget>

namespace lumiread {

bool IsDroppedMovieInput(const QEvent& event) {
  switch (event.type()) {
    case QEvent::ContextMenu:
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      return static_cast<const QMouseEvent&>(event).button() == Qt::RightButton;
    default:
      return false;
  }
}

// The filter is parented to the view, so it is deleted along with it.
void WatchMovieInput(QWidget* view) { (new MovieInputFilter(view))->Watch(view); }

void MovieInputFilter::Watch(QObject* object) {
  // Installing again moves the filter to the front; it never runs twice for one event.
  object->installEventFilter(this);
  for (QObject* child : object->children()) {
    if (child->isWidgetType()) Watch(child);
  }
}

bool MovieInputFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ChildAdded) {
    QObject* child = static_cast<QChildEvent*>(event)->child();
    if (child->isWidgetType()) Watch(child);
  }
  // Returning true stops the event; a ChildAdded event still goes on to the base filter after its
  // child is watched.
  if (IsDroppedMovieInput(*event)) return true;
  return QObject::eventFilter(watched, event);
}

}  // namespace lumiread
