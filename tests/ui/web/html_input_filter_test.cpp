/*
 * Checks JudgeHtmlInput, which sorts a Qt input event into pass, drop or pass after escape. Right,
 * middle and back buttons, the context menu and touch are dropped. A left press or double click
 * with Ctrl or Shift is dropped, and so is a wheel turned with either. Ctrl with Q, Z or C passes,
 * while Ctrl with plus or N is dropped. Backspace is dropped unless it is an auto-repeat or comes
 * with Alt. A move with the left button held gets kPassAfterEscape. Each helper builds one event
 * that varies only in the fields a verdict turns on.
 */
#include "ui/web/html_input_filter.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <memory>

namespace lumiread {
namespace {

using V = HtmlInputVerdict;

// Local and window positions are both (5, 5), so only the type, the changing button, the held
// buttons and the modifiers differ between cases.
std::unique_ptr<QEvent> Mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
                              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  return std::make_unique<QMouseEvent>(type, QPointF(5, 5), QPointF(5, 5), button, buttons, modifiers);
}

// The text stays empty; the repeat flag separates an auto-repeated backspace, which passes, from a
// first press, which is dropped.
std::unique_ptr<QEvent> Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
  return std::make_unique<QKeyEvent>(QEvent::KeyPress, key, modifiers, QString(), repeat);
}

// A vertical angle delta of 120, one usual wheel notch, with no buttons, no scroll phase and no
// inversion, so the modifiers alone decide the verdict.
std::unique_ptr<QEvent> Wheel(Qt::KeyboardModifiers modifiers) {
  return std::make_unique<QWheelEvent>(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                                       modifiers, Qt::NoScrollPhase, false);
}

TEST(HtmlInputFilter, JudgesEachKindOfInput) {
  const auto press = QEvent::MouseButtonPress;
  struct Case {
    const char* what;
    std::unique_ptr<QEvent> event;
    V verdict;
  } cases[] = {
      {"right press", Mouse(press, Qt::RightButton, Qt::RightButton), V::kDrop},
      {"right release", Mouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton), V::kDrop},
      {"back button", Mouse(press, Qt::BackButton, Qt::BackButton), V::kDrop},
      {"middle press", Mouse(press, Qt::MiddleButton, Qt::MiddleButton), V::kDrop},
      {"middle release", Mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton), V::kDrop},
      {"context menu", std::make_unique<QContextMenuEvent>(QContextMenuEvent::Mouse, QPoint(5, 5)), V::kDrop},
      {"left press", Mouse(press, Qt::LeftButton, Qt::LeftButton), V::kPass},
      {"left release", Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton), V::kPass},
      {"ctrl left press", Mouse(press, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier), V::kDrop},
      {"ctrl double click",
       Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier), V::kDrop},
      {"shift left press", Mouse(press, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier), V::kDrop},
      {"move", Mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton), V::kPass},
      {"left drag", Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton), V::kPassAfterEscape},
      {"wheel", Wheel(Qt::NoModifier), V::kPass},
      {"ctrl wheel", Wheel(Qt::ControlModifier), V::kDrop},
      {"shift wheel", Wheel(Qt::ShiftModifier), V::kDrop},
      {"ctrl+q", Key(Qt::Key_Q, Qt::ControlModifier), V::kPass},
      {"ctrl+z", Key(Qt::Key_Z, Qt::ControlModifier), V::kPass},
      {"ctrl+c copies the selection", Key(Qt::Key_C, Qt::ControlModifier), V::kPass},
      {"ctrl+plus", Key(Qt::Key_Plus, Qt::ControlModifier), V::kDrop},
      {"ctrl+n", Key(Qt::Key_N, Qt::ControlModifier), V::kDrop},
      {"letter", Key(Qt::Key_A), V::kPass},
      {"shift letter", Key(Qt::Key_A, Qt::ShiftModifier), V::kPass},
      {"backspace", Key(Qt::Key_Backspace), V::kDrop},
      {"shift backspace", Key(Qt::Key_Backspace, Qt::ShiftModifier), V::kDrop},
      {"repeated backspace", Key(Qt::Key_Backspace, Qt::NoModifier, true), V::kPass},
      {"alt backspace", Key(Qt::Key_Backspace, Qt::AltModifier), V::kPass},
      {"touch", std::make_unique<QTouchEvent>(QEvent::TouchBegin), V::kDrop},
  };
  // Each event is judged through its QEvent base, as an event filter receives it, and the case's
  // label names any mismatch.
  for (const Case& c : cases) EXPECT_EQ(JudgeHtmlInput(*c.event), c.verdict) << c.what;
}

}  // namespace
}  // namespace lumiread
