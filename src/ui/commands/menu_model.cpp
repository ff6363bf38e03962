/*
 * Builds the menu tree from the fixed slot layouts and the command table, then sets its marks in
 * place. BuildMenu makes a short-lived MenuBuilder that holds references to the book's settings
 * and the environment. The builder walks kBarLayout and recurses into the layout of each kept
 * popup, adding kept command rows, popups and separators; conditional separators are pruned once
 * each popup is complete. Find searches the finished tree depth first, and UpdateMenuMarks walks
 * the same tree, setting checked flags and state labels from each item's command row.
 */
#include "ui/commands/menu_model.h"

#include <algorithm>
#include <span>
#include <utility>

#include "app/settings_store.h"

namespace lumiread {
namespace {

using Kind = MenuEntry::Kind;

// One place of a popup's layout: the items of a group, a popup inside it, or a separator. A
// separator that needs an entry above (below) it is left out when no item or popup above
// (below) it in the same popup is kept; one that closes a group, when the group kept none.
struct Slot {
  // The type decides which fields are read: group for kGroup, popup for kPopup, and the three
  // flags for kSeparator.
  enum class Type { kGroup, kPopup, kSeparator };
  Type type;
  MenuGroup group = MenuGroup::kBar;
  PopupId popup = PopupId::kBook;
  bool needs_above = false;
  bool needs_below = false;
  bool closes_group = false;
};

constexpr Slot Group(MenuGroup group) { return {Slot::Type::kGroup, group}; }
constexpr Slot Inner(PopupId popup) { return {Slot::Type::kPopup, MenuGroup::kBar, popup}; }
// A separator with neither flag is always kept, wherever it falls.
constexpr Slot Separator(bool needs_above = false, bool needs_below = false) {
  return {Slot::Type::kSeparator, MenuGroup::kBar, PopupId::kBook, needs_above, needs_below};
}
// closes_group is checked only while building: the separator is skipped when nothing precedes it
// or the previous entry is already a separator; it is never pruned afterwards.
constexpr Slot GroupEnd() {
  return {Slot::Type::kSeparator, MenuGroup::kBar, PopupId::kBook, false, false, true};
}

using G = MenuGroup;

// The four popups come first, then the items of the kBar group.
constexpr Slot kBarLayout[] = {Inner(PopupId::kBook), Inner(PopupId::kView), Inner(PopupId::kAudio),
                               Inner(PopupId::kHelp), Group(G::kBar)};
constexpr Slot kBookLayout[] = {Group(G::kBookSearch),  Separator(), Group(G::kBookReadAloud), GroupEnd(),
                                Group(G::kBookHistory), Separator(), Group(G::kBookMarks),     Separator(),
                                Group(G::kBookFiles),   Separator(), Group(G::kBookExit)};
// The separator after the input surfaces goes with them; the one before shut-down and exit
// goes with those two, or when nothing is left above it.
constexpr Slot kViewLayout[] = {Group(G::kViewSurfaces), Separator(true),          Group(G::kViewSettings),
                                Inner(PopupId::kFont),   Inner(PopupId::kParents), Group(G::kViewOptions),
                                Separator(true, true),   Group(G::kViewLeave)};
constexpr Slot kFontLayout[] = {Group(G::kFontLevels)};
constexpr Slot kParentsLayout[] = {Group(G::kParents)};
constexpr Slot kAudioLayout[] = {Group(G::kAudioPlayer), Separator(), Group(G::kAudioVolume)};
constexpr Slot kHelpLayout[] = {Group(G::kHelpPages), Separator(), Group(G::kHelpAdministrator)};

// The empty span is reached only for a value outside the enum, and it yields an empty popup.
std::span<const Slot> LayoutOf(PopupId popup) {
  switch (popup) {
    case PopupId::kBook:
      return kBookLayout;
    case PopupId::kView:
      return kViewLayout;
    case PopupId::kFont:
      return kFontLayout;
    case PopupId::kParents:
      return kParentsLayout;
    case PopupId::kAudio:
      return kAudioLayout;
    case PopupId::kHelp:
      return kHelpLayout;
  }
  return {};
}

// A book's label is cut to this many characters and loses its control characters, so that a
// huge or multi-line text still leaves a usable bar.
constexpr size_t kMaxBookLabel = 120;

// substr clamps to the text's length, so a 200-character text keeps its first 120 characters and a
// short one stays whole; "a\nb" becomes "a b".
std::u16string BookLabel(std::u16string_view text) {
  std::u16string label(text.substr(0, kMaxBookLabel));
  std::replace_if(
      label.begin(), label.end(), [](char16_t c) { return c < 0x20; }, u' ');
  return label;
}

class MenuBuilder {
 public:
  MenuBuilder(const SettingsStore& book_info, const MenuEnvironment& environment)
      : book_info_(book_info),
        environment_(environment),
        ukrainian_(book_info.GetString(u"language", u"ru") == u"ua") {}

  // Recursion happens at each kept popup slot, so nested popups are finished, pruning included,
  // before their parent continues.
  std::vector<MenuEntry> Build(std::span<const Slot> layout) const {
    std::vector<MenuEntry> entries;
    // Where each conditional separator went, to be decided once the popup is complete.
    std::vector<std::pair<size_t, Slot>> separators;
    for (const Slot& slot : layout) {
      switch (slot.type) {
        case Slot::Type::kGroup:
          // Items follow the command table's order, not the order the layout names groups in.
          for (const CommandRow& row : CommandRows()) {
            if (row.group == slot.group && Kept(row)) entries.push_back(Item(row));
          }
          break;
        case Slot::Type::kPopup: {
          const PopupRow& popup = FindPopup(slot.popup);
          // A kept popup is added even when none of its own entries survive, which is why HasItems
          // must look inside popups.
          if (Keeps(popup.key, popup.key_default)) {
            entries.push_back({Kind::kPopup,
                               Label(popup.russian, popup.ukrainian),
                               {},
                               false,
                               Build(LayoutOf(slot.popup))});
          }
          break;
        }
        case Slot::Type::kSeparator:
          if (slot.closes_group && (entries.empty() || entries.back().kind == Kind::kSeparator)) break;
          // The index is taken before the push, so it is the separator's own position.
          separators.emplace_back(entries.size(), slot);
          entries.push_back({Kind::kSeparator, {}, {}, false, {}});
          break;
      }
    }
    // From the last, so that the positions of the earlier ones stay valid.
    for (auto it = separators.rbegin(); it != separators.rend(); ++it) {
      const auto [at, slot] = *it;
      const auto is_entry = [](const MenuEntry& entry) { return entry.kind != Kind::kSeparator; };
      // Separators do not count as entries, but a nested popup does, even an empty one. For
      // example, in the View popup, if kViewSurfaces keeps nothing, the Separator(true) at index 0
      // has nothing above it and is erased.
      const bool above =
          std::any_of(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(at), is_entry);
      const bool below =
          std::any_of(entries.begin() + static_cast<std::ptrdiff_t>(at) + 1, entries.end(), is_entry);
      if ((slot.needs_above && !above) || (slot.needs_below && !below))
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return entries;
  }

 private:
  // An empty key always keeps the entry. Otherwise the book's boolean decides, with a default of
  // on for kOn, or on for kTurnOffMode only when turn_off_mode is set, and off in every other
  // case.
  bool Keeps(std::u16string_view key, KeyDefault fallback) const {
    if (key.empty()) return true;
    const bool value =
        fallback == KeyDefault::kOn || (fallback == KeyDefault::kTurnOffMode && environment_.turn_off_mode);
    return book_info_.GetBool(key, value);
  }

  // The book's key is checked before the environment condition, and both must allow the row.
  bool Kept(const CommandRow& row) const {
    if (!Keeps(row.key, row.key_default)) return false;
    switch (row.condition) {
      case MenuCondition::kNone:
        return true;
      case MenuCondition::kNotInTurnOffMode:
        return !environment_.turn_off_mode;
      case MenuCondition::kHardwareInfo:
        return environment_.hardware_info;
      case MenuCondition::kNotAdministrator:
        return !environment_.administrator;
    }
    return true;
  }

  std::u16string Label(std::u16string_view russian, std::u16string_view ukrainian) const {
    // The Ukrainian text is used only when the book's language is "ua" and that text is non-empty;
    // otherwise the Russian text is used.
    return std::u16string(ukrainian_ && !ukrainian.empty() ? ukrainian : russian);
  }

  // When the book's string under row.book_label is non-empty, it replaces the table label
  // entirely, cleaned by BookLabel and followed by the suffix. checked stays false until
  // UpdateMenuMarks runs.
  MenuEntry Item(const CommandRow& row) const {
    std::u16string label(LabelOf(row, ukrainian_));
    if (!row.book_label.empty()) {
      const std::u16string text = book_info_.GetString(row.book_label);
      if (!text.empty()) label = BookLabel(text) + std::u16string(row.book_label_suffix);
    }
    return {Kind::kItem, std::move(label), row.id, false, {}};
  }

  const SettingsStore& book_info_;
  const MenuEnvironment& environment_;
  bool ukrainian_;
};

// Returns the first match in depth-first order, as a pointer into the vectors; rebuilding or
// resizing the menu invalidates it.
const MenuEntry* FindIn(const std::vector<MenuEntry>& entries, CommandId id) {
  for (const MenuEntry& entry : entries) {
    if (entry.kind == Kind::kItem && entry.id == id) return &entry;
    if (entry.kind == Kind::kPopup) {
      if (const MenuEntry* found = FindIn(entry.items, id)) return found;
    }
  }
  return nullptr;
}

// Items whose command is not in the table are left unchanged. For value-based checks, the row's
// parameter must hold the alternative named by its check source, or std::get throws
// std::bad_variant_access.
void SetMarks(std::vector<MenuEntry>& entries, const MenuMarks& marks) {
  for (MenuEntry& entry : entries) {
    if (entry.kind == Kind::kPopup) SetMarks(entry.items, marks);
    if (entry.kind != Kind::kItem) continue;
    const CommandRow* row = FindCommand(entry.id);
    if (row == nullptr) continue;
    const CommandParameter& p = row->parameter;
    switch (row->check) {
      case CheckSource::kNone:
        break;
      case CheckSource::kVolume:
        // For example, a volume step of 50 is checked only while audio_volume is exactly 50.
        entry.checked = std::get<VolumeStep>(p).percent == marks.audio_volume;
        break;
      case CheckSource::kInputSurface:
        entry.checked = std::get<InputSurface>(p).type == marks.sensor_type;
        break;
      case CheckSource::kPipkin:
        entry.checked = marks.pipkin;
        break;
      case CheckSource::kLargeField:
        entry.checked = marks.large_field;
        break;
      case CheckSource::kFullScreen:
        entry.checked = marks.full_screen;
        break;
      case CheckSource::kFontLevel:
        entry.checked = std::get<FontLevel>(p).level == marks.font_level;
        break;
      case CheckSource::kContentHidden:
        entry.checked = marks.content_hidden;
        break;
      case CheckSource::kContentWide:
        entry.checked = marks.content_wide;
        break;
    }
    switch (row->state_label) {
      case StateLabel::kNone:
        break;
      case StateLabel::kLargeField:
        entry.label = marks.large_field ? u"&Уменьшить поле" : u"&Увеличить поле";
        break;
      case StateLabel::kContent:
        // Only the text is used; the string id returned by ContentItemLabel is dropped.
        entry.label = ContentItemLabel(marks.next_content_index, marks.hidden_allowed, marks.ukrainian).text;
        break;
    }
  }
}

}  // namespace

bool Menu::HasItems() const {
  // The generic lambda receives itself as self so that it can recurse into popups.
  const auto has_items = [](const auto& self, const std::vector<MenuEntry>& entries) -> bool {
    return std::any_of(entries.begin(), entries.end(), [&self](const MenuEntry& entry) {
      return entry.kind == Kind::kItem || (entry.kind == Kind::kPopup && self(self, entry.items));
    });
  };
  return has_items(has_items, bar_);
}

// The const_cast only restores the mutability of bar_, which is non-const in this overload.
MenuEntry* Menu::Find(CommandId id) { return const_cast<MenuEntry*>(FindIn(bar_, id)); }

const MenuEntry* Menu::Find(CommandId id) const { return FindIn(bar_, id); }

Menu BuildMenu(const SettingsStore& book_info, const MenuEnvironment& environment) {
  return Menu(MenuBuilder(book_info, environment).Build(kBarLayout));
}

// Only these four fields are written; the window-state fields keep whatever the caller set.
void ReadStoredMarks(const SettingsStore& user_config, const SettingsStore& book_info, MenuMarks& marks) {
  marks.audio_volume = user_config.GetInt(u"audio-volume", 100);
  marks.sensor_type = user_config.GetInt(u"sensor-type", 1);
  // The user config wins; the book's "pipkin" value is its default, and true applies when neither
  // store has the key.
  marks.pipkin = user_config.GetBool(u"pipkin", book_info.GetBool(u"pipkin", true));
  marks.ukrainian = book_info.GetString(u"language", u"ru") == u"ua";
}

void UpdateMenuMarks(Menu& menu, const MenuMarks& marks) { SetMarks(menu.bar_, marks); }

MenuLabel ContentItemLabel(int next_mode_index, bool hidden_allowed, bool ukrainian) {
  // With hiding not allowed, index 1 gets this label in either language. Indexes 0 and 1 have
  // Ukrainian forms, index 2 has only one text, and any other index falls back to the Russian
  // "show" label.
  if (next_mode_index == 1 && !hidden_allowed) return {61210, u"Свернуть с&одержание"};
  switch (next_mode_index) {
    case 0:
      return ukrainian ? MenuLabel{61211, u"Скрити &зміст"} : MenuLabel{61205, u"Скрыть с&одержание"};
    case 1:
      return ukrainian ? MenuLabel{61212, u"Показати &зміст"} : MenuLabel{61206, u"Показать с&одержание"};
    case 2:
      return {61209, u"Развернуть с&одержание"};
    default:
      return {61206, u"Показать с&одержание"};
  }
}

}  // namespace lumiread
