// "Назад" and "Вперёд": the pages the reader opened in this run (page_history.h), moved through
// by the commands (Ctrl+Left and Ctrl+Right, Alt+Left and Alt+Right), by the mouse's back and
// forward buttons wherever the pointer is in the window, and by a page's history.back() and
// history.forward(). The commands are enabled exactly when there is a page to go to.
#pragma once

#include <QObject>
#include <functional>

#include "ui/page/page_history.h"

class QWidget;

namespace lumiread {

class CommandDispatcher;
struct ContentNode;

class HistoryController : public QObject {
  Q_OBJECT

 public:
  // Watches the mouse buttons in window; open shows an entry's page as a tree click would.
  // Registers the history's commands.
  HistoryController(QWidget& window, CommandDispatcher& commands, std::function<void(ContentNode*)> open);
  ~HistoryController() override;

  // The page of entry was shown.
  void Shown(ContentNode* entry);
  // Moves steps places (negative: back) and opens the page there; nothing when there is none.
  void Move(int steps);

  const PageHistory& history() const { return history_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowWhereToGo();

  QWidget& window_;
  CommandDispatcher& commands_;
  std::function<void(ContentNode*)> open_;
  PageHistory history_;
};

}  // namespace lumiread
