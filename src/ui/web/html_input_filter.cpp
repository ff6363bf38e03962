#include "ui/web/html_input_filter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace lumiread {
namespace {

bool IsPress(QEvent::Type type) {
  return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
}

bool IsTouch(QEvent::Type type) {
  return type == QEvent::TouchBegin || type == QEvent::TouchUpdate || type == QEvent::TouchEnd ||
         type == QEvent::TouchCancel;
}

}  // namespace

HtmlInputVerdict JudgeHtmlInput(const QEvent& event) {
  const QEvent::Type type = event.type();
  if (type == QEvent::ContextMenu || IsTouch(type)) return HtmlInputVerdict::kDrop;
  if (IsPress(type) || type == QEvent::MouseButtonRelease) {
    const auto& mouse = static_cast<const QMouseEvent&>(event);
    // The side buttons would move through the history; the middle one opens a link in a new
    // window, which (from a frame) would replace the whole page.
    if (mouse.button() & (Qt::RightButton | Qt::MiddleButton | Qt::BackButton | Qt::ForwardButton))
      return HtmlInputVerdict::kDrop;
  }
  if (type == QEvent::MouseMove && (static_cast<const QMouseEvent&>(event).buttons() & Qt::LeftButton)) {
    return HtmlInputVerdict::kPassAfterEscape;
  }
  const bool press_or_wheel =
      type == QEvent::Wheel ||
      (IsPress(type) && static_cast<const QMouseEvent&>(event).button() == Qt::LeftButton);
  if (type == QEvent::KeyPress || press_or_wheel) {
    const auto modifiers = static_cast<const QInputEvent&>(event).modifiers();
    if (modifiers & Qt::ControlModifier) {
      if (press_or_wheel) return HtmlInputVerdict::kDrop;
      const int key = static_cast<const QKeyEvent&>(event).key();
      // Ctrl+Q and Ctrl+Z belong to the main window's shortcuts; Ctrl+C copies the page's
      // selection, which the page claims before the window's shortcut can.
      if (key != Qt::Key_Q && key != Qt::Key_Z && key != Qt::Key_C) return HtmlInputVerdict::kDrop;
    }
    if ((modifiers & Qt::ShiftModifier) && press_or_wheel) return HtmlInputVerdict::kDrop;
    if (type == QEvent::KeyPress) {
      const auto& key = static_cast<const QKeyEvent&>(event);
      if (key.key() == Qt::Key_Backspace && !key.isAutoRepeat() && !(modifiers & Qt::AltModifier)) {
        return HtmlInputVerdict::kDrop;
      }
    }
  }
  return HtmlInputVerdict::kPass;
}

bool HtmlInputFilter::eventFilter(QObject* watched, QEvent* event) {
  switch (JudgeHtmlInput(*event)) {
    case HtmlInputVerdict::kPass:
      return false;
    case HtmlInputVerdict::kDrop:
      // An unaccepted touch event comes back as mouse events.
      event->ignore();
      return true;
    case HtmlInputVerdict::kPassAfterEscape:
      QCoreApplication::postEvent(watched, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
      QCoreApplication::postEvent(watched, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
      return false;
  }
  return false;
}

}  // namespace lumiread
