/*
 * Collects handlers, disabled and unavailable commands, and mark fillers from features, then
 * builds QActions in Install: window actions for window-scope keys, and menu items for the menu's
 * entries. Run is the single entry point for both. It checks row, handler, enabled state and
 * guard, goes through the adult gate when the row names an adult action, and refreshes the marks
 * afterwards. Unavailable reasons become tool tips only when items are made, so features register
 * before Install.
 */
#include "ui/commands/command_dispatcher.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <utility>

#include "app/settings_store.h"
#include "ui/report/plain_text.h"

namespace lumiread {
namespace {

QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// A row's keys: one sequence, or several separated by "; " ("Ctrl+Left; Alt+Left").
QList<QKeySequence> KeysOf(const CommandRow& row) {
  return QKeySequence::listFromString(ToQString(row.shortcut));
}

}  // namespace

CommandDispatcher::CommandDispatcher(const SettingsStore& book_info, const SettingsStore& user_config,
                                     CommandGuards guards, QObject* parent)
    : QObject(parent), book_info_(book_info), user_config_(user_config), guards_(guards) {}

// A second handler for the same id replaces the first.
void CommandDispatcher::On(CommandId id, Handler handler) { handlers_[id] = std::move(handler); }

void CommandDispatcher::SetEnabled(CommandId id, bool enabled) {
  if (enabled) {
    disabled_.erase(id);
  } else {
    disabled_.insert(id);
  }
  // The window key follows only this flag. The item also needs a handler and no unavailable
  // reason, so it takes IsEnabled.
  if (const auto key = keys_.find(id); key != keys_.end()) key->second->setEnabled(enabled);
  if (const auto item = items_.find(id); item != items_.end()) item->second->setEnabled(IsEnabled(id));
}

// Existing items get no new tool tip. They turn disabled at the next RefreshMarks through
// IsEnabled.
void CommandDispatcher::SetUnavailable(CommandId id, const QString& why) { unavailable_[id] = why; }

void CommandDispatcher::AddMarks(std::function<void(MenuMarks&)> fill) { marks_.push_back(std::move(fill)); }

bool CommandDispatcher::IsEnabled(CommandId id) const {
  return Handles(id) && !disabled_.contains(id) && !unavailable_.contains(id);
}

void CommandDispatcher::Install(QWidget& window, QMenuBar& bar, Menu menu) {
  for (const CommandRow& row : CommandRows()) {
    // Item-scope keys are set on the menu item in AddItem, so they work only while that item is in
    // the menu.
    if (row.shortcut.empty() || row.scope != ShortcutScope::kWindow) continue;
    auto* action = new QAction(&window);
    action->setShortcuts(KeysOf(row));
    action->setShortcutContext(Qt::WindowShortcut);
    // Keys follow only disabled_. A key whose command has no handler stays enabled, and Run
    // ignores it.
    action->setEnabled(!disabled_.contains(row.id));
    connect(action, &QAction::triggered, this, [this, id = row.id] { Run(id); });
    window.addAction(action);
    keys_[row.id] = action;
  }
  // Stored before the items are made, because RefreshMarks looks each item's entry up in menu_ by
  // id.
  menu_ = std::move(menu);
  AddEntries(bar, nullptr, menu_.bar());
  RefreshMarks();
}

// Entries go into the popup, or into the bar itself when popup is null.
void CommandDispatcher::AddEntries(QMenuBar& bar, QMenu* popup, const std::vector<MenuEntry>& entries) {
  for (const MenuEntry& entry : entries) {
    switch (entry.kind) {
      case MenuEntry::Kind::kSeparator:
        if (popup != nullptr) {
          popup->addSeparator();
        } else {
          bar.addSeparator();
        }
        break;
      case MenuEntry::Kind::kPopup: {
        const QString label = QString::fromStdU16String(entry.label);
        QMenu* inner = popup != nullptr ? popup->addMenu(label) : bar.addMenu(label);
        inner->setToolTipsVisible(true);  // an unavailable item says why
        AddEntries(bar, inner, entry.items);
        break;
      }
      case MenuEntry::Kind::kItem:
        // items_ keeps one action per command id.
        items_[entry.id] = AddItem(bar, popup, entry);
        break;
    }
  }
}

// The label's text after the tab shows the keys; a window-wide key is an action of the
// window's own, so that it works without the item.
QAction* CommandDispatcher::AddItem(QMenuBar& bar, QMenu* popup, const MenuEntry& entry) {
  const QString label = QString::fromStdU16String(entry.label);
  QAction* action = popup != nullptr ? popup->addAction(label) : bar.addAction(label);
  const CommandRow* row = FindCommand(entry.id);
  // Only rows with a check source get a checkable item.
  action->setCheckable(row->check != CheckSource::kNone);
  action->setEnabled(IsEnabled(entry.id));
  if (const auto unavailable = unavailable_.find(entry.id); unavailable != unavailable_.end())
    action->setToolTip(PlainToolTip(unavailable->second));
  if (!row->shortcut.empty() && row->scope == ShortcutScope::kItem) action->setShortcuts(KeysOf(*row));
  connect(action, &QAction::triggered, this, [this, id = entry.id] { Run(id); });
  return action;
}

void CommandDispatcher::Run(CommandId id) {
  const CommandRow* row = FindCommand(id);
  const auto handler = handlers_.find(id);
  // If any check fails, the handler is skipped silently.
  if (row != nullptr && handler != handlers_.end() && IsEnabled(id) &&
      CommandAllowed(*row, book_info_, guards_)) {
    if (row->adult && gate_ != nullptr) {
      // The gate may run the handler after a password question, so it can run after this call
      // returns.
      gate_->RunAsAdult(*row->adult, handler->second);
    } else {
      handler->second();
    }
  }
  // Runs even for a refused command, and possibly before a gated handler has run.
  RefreshMarks();
}

void CommandDispatcher::RefreshMarks() {
  // Before Install there are no items to update.
  if (items_.empty()) return;
  MenuMarks marks;
  ReadStoredMarks(user_config_, book_info_, marks);
  // Stored marks come first, then each feature's filler in registration order, so a later filler
  // sees and can overwrite what earlier ones wrote.
  for (const auto& fill : marks_) fill(marks);
  UpdateMenuMarks(menu_, marks);
  // After UpdateMenuMarks, each item's check, enabled state and label are rewritten from menu_.
  for (const auto& [id, action] : items_) {
    const MenuEntry* entry = menu_.Find(id);
    action->setChecked(entry->checked);
    action->setEnabled(IsEnabled(id));
    action->setText(QString::fromStdU16String(entry->label));
  }
}

}  // namespace lumiread
