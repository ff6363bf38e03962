// Every command of the player in one table, without a toolkit: for each command its menu item
// (labels in Russian and Ukrainian, the popup group it sits in, the book key that keeps it),
// its keys, its check mark, its guards, whether it waits for the adults' password and its
// parameter. The menus (menu_model.h) are built from these rows, the window's dispatcher
// (command_dispatcher.h) makes its actions from them, and a feature registers the handler of
// a command by its id. A new command is one row here and one handler beside its feature.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "ui/commands/adult_action.h"
#include "ui/commands/command_id.h"

namespace lumiread {

class SettingsStore;

// The popups of the menu bar and the two inside "Вид".
enum class PopupId { kBook, kView, kFont, kParents, kAudio, kHelp };

// Where an item sits: a group of a popup, or the bar itself after its popups. Separators
// stand between groups; within a group the items keep the table's order.
enum class MenuGroup {
  kBar,
  kBookSearch,
  kBookReadAloud,
  kBookHistory,
  kBookMarks,
  kBookFiles,
  kBookExit,
  kViewSurfaces,
  kViewSettings,
  kFontLevels,
  kParents,
  kViewOptions,
  kViewLeave,
  kAudioPlayer,
  kAudioVolume,
  kHelpPages,
  kHelpAdministrator,
};

// The value of a book key that keeps an item when the book does not set it.
enum class KeyDefault { kOff, kOn, kTurnOffMode };

// What besides the book key decides whether the item is in the menu.
enum class MenuCondition {
  kNone,
  kNotInTurnOffMode,  // the "turnoffmode" option takes the exit item away
  kHardwareInfo,      // the file "hardinfo" is in the program's folder
  kNotAdministrator,  // the user is not one already
};

enum class ShortcutScope {
  kWindow,  // the key works whether or not the item is in the menu
  kItem,    // only while the item is: file and print dialogs, which a book offers in its Book
            // popup or not at all
};

// What the check mark of an item shows.
enum class CheckSource {
  kNone,  // the item has none
  kVolume,
  kInputSurface,
  kPipkin,
  kLargeField,
  kFullScreen,
  kFontLevel,
  kContentHidden,
  kContentWide,
};

// A label that follows the window's state instead of the table.
enum class StateLabel { kNone, kLargeField, kContent };

// The parameter a command passes to its handler.
struct FontLevel {
  int level;  // 1 smallest ... 5 largest
};
struct VolumeStep {
  int percent;
};
struct InputSurface {
  int type;  // UserConfig "sensor-type": 0 computer, 1 table or floor, 2 board or wall
};
struct HelpPage {
  std::u16string_view page;  // empty: the help file's own first page
};
using CommandParameter = std::variant<std::monostate, FontLevel, VolumeStep, InputSurface, HelpPage>;

// What must allow a command before it runs: a book setting, and no title-bar option.
struct CommandGuard {
  std::u16string_view book_key;  // empty: no setting
  bool book_default = true;
  bool refused_with_title_bar_option = false;
};

struct CommandRow {
  CommandId id;
  std::string_view name;  // for people: tests, logs ("full-screen")
  // The item's place and labels: the "&" before the mnemonic, a tab before the keys shown.
  MenuGroup group;
  std::u16string_view russian;
  std::u16string_view ukrainian = {};  // empty: as the Russian
  // The book's "menu-*" key that keeps the item (empty: always kept), its default and what
  // else must hold.
  std::u16string_view key = {};
  KeyDefault key_default = KeyDefault::kOff;
  MenuCondition condition = MenuCondition::kNone;
  // A book key whose text (when not empty) replaces the label, with this after it.
  std::u16string_view book_label = {};
  std::u16string_view book_label_suffix = {};
  StateLabel state_label = StateLabel::kNone;
  // The keys that run the command, as Qt writes a key sequence ("Ctrl+F"), several separated by
  // "; "; empty: none.
  std::u16string_view shortcut = {};
  ShortcutScope scope = ShortcutScope::kWindow;
  CheckSource check = CheckSource::kNone;
  CommandGuard guard = {};
  // The adults' password is asked first when this action waits for it (NeedsAdultPassword).
  std::optional<AdultAction> adult = std::nullopt;
  CommandParameter parameter = {};
  // An item without an action: shown, disabled, nobody handles it.
  bool inert = false;
};

// Every command, in menu order.
std::span<const CommandRow> CommandRows();
// The row of a command; null for an id that is none.
const CommandRow* FindCommand(CommandId id);
// The command's name, or its number for an id that is none.
std::string CommandName(CommandId id);
// The row's label in the book's language.
std::u16string_view LabelOf(const CommandRow& row, bool ukrainian);

struct PopupRow {
  PopupId id;
  std::u16string_view russian;
  std::u16string_view ukrainian;  // empty: as the Russian
  std::u16string_view key;        // the book key that keeps the popup
  KeyDefault key_default;
};
const PopupRow& FindPopup(PopupId id);

// What besides the book decides whether a command may run.
struct CommandGuards {
  bool title_bar_option = false;  // a title-bar command-line option is in force
};

// Whether the command's guard lets it run: its book setting ("search", "allow-pagesize",
// "allow-fullscreen", "allow-return") and no title-bar option where that forbids it.
bool CommandAllowed(const CommandRow& row, const SettingsStore& book_info, const CommandGuards& guards);

}  // namespace lumiread
