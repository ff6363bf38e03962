// The window's commands in Qt: the actions made from the command table (the window's own
// shortcuts, the menu bar's items), and the one way a command runs: its guard, the adults'
// password where the command waits for it, the handler a feature registered for it, then the
// check marks. A feature registers a command beside its own code:
//
//   commands.On(CommandId::kBookmark, [this] { MarkPage(MarkOperation::kBookmark); });
//   commands.OnEach<FontLevel>([this](const FontLevel& font) { SetFontLevel(font.level); });
//
// Items nobody handles are shown disabled, as are those a feature marks unavailable or disables
// for now.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "ui/commands/adult_action.h"
#include "ui/commands/command_table.h"
#include "ui/commands/menu_model.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace lumiread {

class SettingsStore;

// What runs an action once an adult allowed it: at once when the action waits for no
// password, else after the password question (the kiosk's).
class AdultGate {
 public:
  virtual ~AdultGate() = default;
  virtual void RunAsAdult(AdultAction action, std::function<void()> then) = 0;
};

class CommandDispatcher : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<void()>;

  // book_info decides the guards and, with user_config, the stored check marks; both must
  // outlive the dispatcher.
  CommandDispatcher(const SettingsStore& book_info, const SettingsStore& user_config, CommandGuards guards,
                    QObject* parent = nullptr);

  // The feature's handler of a command; a command has one.
  void On(CommandId id, Handler handler);
  // One handler for every command whose parameter is a Parameter (FontLevel, VolumeStep,
  // InputSurface, HelpPage).
  template <typename Parameter>
  void OnEach(std::function<void(const Parameter&)> handler) {
    for (const CommandRow& row : CommandRows()) {
      if (const Parameter* parameter = std::get_if<Parameter>(&row.parameter))
        On(row.id, [handler, parameter] { handler(*parameter); });
    }
  }
  // The command has nothing to do for this book: its items show disabled, with why as their
  // tool tip (plain text, whatever it looks like), and it does not run.
  void SetUnavailable(CommandId id, const QString& why);
  // A feature's part of the check marks: the window's state beyond the stored settings.
  void AddMarks(std::function<void(MenuMarks&)> fill);
  // Where commands that wait for the adults' password go first.
  void SetAdultGate(AdultGate* gate) { gate_ = gate; }
  // Whether the command may run now, for a feature whose commands hold only in some states: a
  // disabled command's item is greyed and its key goes to the widget with the focus (all are
  // enabled at first).
  void SetEnabled(CommandId id, bool enabled);

  // Makes the actions once every feature has registered: the window-wide shortcuts on window,
  // which work whether or not their items are in the menu, and the items of menu in bar (an
  // empty menu adds none).
  void Install(QWidget& window, QMenuBar& bar, Menu menu);

  // Runs a command as its item or key does (a disabled one does nothing).
  void Run(CommandId id);
  // Shows the check marks and state labels of the items anew.
  void RefreshMarks();

  // The menu as built for the book, with its current marks and labels.
  const Menu& menu() const { return menu_; }
  bool Handles(CommandId id) const { return handlers_.contains(id); }
  // Handled, available and enabled now.
  bool IsEnabled(CommandId id) const;

 private:
  void AddEntries(QMenuBar& bar, QMenu* popup, const std::vector<MenuEntry>& entries);
  QAction* AddItem(QMenuBar& bar, QMenu* popup, const MenuEntry& entry);

  const SettingsStore& book_info_;
  const SettingsStore& user_config_;
  CommandGuards guards_;
  AdultGate* gate_ = nullptr;
  std::map<CommandId, Handler> handlers_;
  std::map<CommandId, QString> unavailable_;  // why
  std::vector<std::function<void(MenuMarks&)>> marks_;
  Menu menu_;
  // The menu's items by command; each shows its mark and label from menu_.
  std::map<CommandId, QAction*> items_;
  // The window's own actions, which hold the keys.
  std::map<CommandId, QAction*> keys_;
  std::set<CommandId> disabled_;
};

}  // namespace lumiread
