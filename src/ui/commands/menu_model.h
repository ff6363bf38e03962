// The main window's menu bar without a toolkit, built from the command table: the popups and
// items a book's "menu-*" keys keep, in Russian or Ukrainian, with the book's own labels, and
// the check marks and state labels of the window's settings. The window renders the tree;
// `lumiread-book menu` prints the same tree.
#pragma once

#include <string>
#include <vector>

#include "ui/commands/command_table.h"

namespace lumiread {

class SettingsStore;
struct MenuMarks;

// One entry of a menu: an item with its command, a popup with entries, or a separator.
// Labels keep the mnemonic "&" and the tab before the keys shown.
struct MenuEntry {
  enum class Kind { kItem, kPopup, kSeparator };
  Kind kind = Kind::kItem;
  std::u16string label;
  CommandId id{};  // items only
  bool checked = false;
  std::vector<MenuEntry> items;
  friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

class Menu {
 public:
  Menu() = default;
  explicit Menu(std::vector<MenuEntry> bar) : bar_(std::move(bar)) {}

  const std::vector<MenuEntry>& bar() const { return bar_; }

  // Whether the menu has any item (popups may be empty).
  bool HasItems() const;
  // The item of the command, searching popups depth first; null when the menu has none.
  MenuEntry* Find(CommandId id);
  const MenuEntry* Find(CommandId id) const;

 private:
  // The marks change entries in place; the menu's shape stays as built.
  friend void UpdateMenuMarks(Menu& menu, const MenuMarks& marks);

  std::vector<MenuEntry> bar_;
};

// What besides BookInfo decides the menu.
struct MenuEnvironment {
  bool turn_off_mode = false;  // the "turnoffmode" command-line option
  bool administrator = false;  // the user already is one (root)
  bool hardware_info = false;  // the file "hardinfo" exists in the program's folder
};

// The menu of the book: Ukrainian when "language" is "ua", else Russian; the popups and items
// its keys keep, a separator only where the items around it that it needs are kept, and the
// book's labels ("menu-advertisement", "menu-main-return-text"). Marks are not set (see
// UpdateMenuMarks).
Menu BuildMenu(const SettingsStore& book_info, const MenuEnvironment& environment);

// The settings the check marks and state labels show.
struct MenuMarks {
  int audio_volume = 100;  // UserConfig "audio-volume"
  int sensor_type = 1;     // UserConfig "sensor-type"
  bool pipkin = true;      // UserConfig "pipkin", default BookInfo "pipkin"
  bool large_field = true;
  bool full_screen = false;
  int font_level = 3;  // 1 ... 5
  // The contents pane: hidden or wide, the index of the mode after it and whether hiding is
  // allowed (the window layout's ReadContentMarks).
  bool content_hidden = true;
  bool content_wide = false;
  int next_content_index = 1;
  bool hidden_allowed = true;
  bool ukrainian = false;
  friend bool operator==(const MenuMarks&, const MenuMarks&) = default;
};

// The stored settings the marks read: volume, input surface, mascot and the language; the
// window's state (large field, full screen, font level, contents) is left as given.
void ReadStoredMarks(const SettingsStore& user_config, const SettingsStore& book_info, MenuMarks& marks);

// The label of the bar's contents item for the index of the contents mode after the current
// one: string id and text, Ukrainian when "language" is "ua".
struct MenuLabel {
  int string_id = 0;
  std::u16string text;
  friend bool operator==(const MenuLabel&, const MenuLabel&) = default;
};
MenuLabel ContentItemLabel(int next_mode_index, bool hidden_allowed, bool ukrainian);

// Sets the check mark of every item that has one (CheckSource) and the state labels of the
// bar's page-size and contents items.
void UpdateMenuMarks(Menu& menu, const MenuMarks& marks);

}  // namespace lumiread
