// The input rules of the page view's browser: no context menus, no new windows from
// modified or middle clicks, no zoom, no going back by keyboard, touch only as mouse input.
#pragma once

#include <QObject>

class QEvent;

namespace lumiread {

enum class HtmlInputVerdict {
  kPass,
  kDrop,
  kPassAfterEscape,  // a drag with the left button: an Escape press ends text selection
};

// The rule for one event on its way to the engine's input widget.
HtmlInputVerdict JudgeHtmlInput(const QEvent& event);

// Applies JudgeHtmlInput to every event of the widgets it is installed on. Touch
// events it drops unaccepted, so the application delivers them as mouse events.
class HtmlInputFilter : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace lumiread
