#include "ui/page/history_controller.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <utility>

#include "ui/commands/command_dispatcher.h"

namespace lumiread {

HistoryController::HistoryController(QWidget& window, CommandDispatcher& commands,
                                     std::function<void(ContentNode*)> open)
    : window_(window), commands_(commands), open_(std::move(open)) {
  commands.On(CommandId::kBack, [this] { Move(-1); });
  commands.On(CommandId::kForward, [this] { Move(1); });
  ShowWhereToGo();
  qApp->installEventFilter(this);
}

HistoryController::~HistoryController() { qApp->removeEventFilter(this); }

void HistoryController::Shown(ContentNode* entry) {
  history_.Shown(entry);
  ShowWhereToGo();
}

void HistoryController::Move(int steps) {
  if (ContentNode* entry = history_.Move(steps)) open_(entry);
  ShowWhereToGo();
}

// A disabled command's keys go to the widget with the focus (a text field's Ctrl+Left).
void HistoryController::ShowWhereToGo() {
  commands_.SetEnabled(CommandId::kBack, history_.CanGoBack());
  commands_.SetEnabled(CommandId::kForward, history_.CanGoForward());
}

bool HistoryController::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
      type != QEvent::MouseButtonDblClick)
    return false;
  const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
  if (button != Qt::BackButton && button != Qt::ForwardButton) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != &window_) return false;
  // The press moves; its release and double click are the window's too, so that neither the
  // page browser nor a movie acts on the button.
  if (type == QEvent::MouseButtonPress)
    commands_.Run(button == Qt::BackButton ? CommandId::kBack : CommandId::kForward);
  return true;
}

}  // namespace lumiread
