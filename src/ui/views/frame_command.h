// The main frame's private command as a Qt event. Views post it to the frame, so that
// a command runs after the event that caused it (quick tree clicks assemble one page);
// only the before-navigation question is sent, because the view needs the answer.
#pragma once

#include <QEvent>
#include <string>

class QObject;

namespace lumiread {

// Sub-commands of the main frame's private message.
enum class FrameCmd : int {
  kContentsSelection = 1,    // a contents tree item was selected (deferred by 100 ms)
  kEntryCurrent = 2,         // an entry became current: assemble its page (null: an empty page)
  kNavigationCompleted = 3,  // the HTML view finished a navigation
  kDocumentCompleted = 4,
  kBeforeNavigate = 5,       // an address is about to be opened
  kStatisticsSelection = 6,  // a statistics tree item was selected
  kContentPaneResized = 8,
  kToggleHiddenMenu = 9,
};

class FrameCommandEvent : public QEvent {
 public:
  FrameCommandEvent(FrameCmd code, void* item, std::u16string address = {});

  // The event type, registered once.
  static QEvent::Type Type();

  FrameCmd code() const { return code_; }
  // The tree item (commands 1, 2, 6) or nothing.
  void* item() const { return item_; }
  // The address about to be opened (command 5).
  const std::u16string& address() const { return address_; }
  // The frame's answer to a sent command; for command 5 true cancels the navigation.
  bool result() const { return result_; }
  void setResult(bool result) { result_ = result; }

 private:
  FrameCmd code_;
  void* item_;
  std::u16string address_;
  bool result_ = false;
};

// Queues the command for target; nothing when target is null.
void PostFrameCommand(QObject* target, FrameCmd code, void* item = nullptr);

// Delivers the command at once and returns the frame's answer; false without a target.
bool SendFrameCommand(QObject* target, FrameCmd code, std::u16string address = {});

}  // namespace lumiread
