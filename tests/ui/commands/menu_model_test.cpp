/*
 * Tests the menu model and the command table it is built from. Build parses CRLF-separated
 * key=value text into a fresh SettingsStore and passes it, with a MenuEnvironment, to BuildMenu.
 * Shape flattens the resulting bar into one string, so each stripping case is a single string
 * comparison. UpdateMenuMarks and ReadStoredMarks are checked through Checked and item labels. The
 * CommandTable tests check the rows on their own: guards, uniqueness, shortcut scope, parameters
 * and adult actions.
 */
#include "ui/commands/menu_model.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/settings_store.h"
#include "ui/commands/command_table.h"

namespace lumiread {
namespace {

using enum CommandId;

// The menu as names: popups in brackets, separators as "-", items by command name.
std::string Shape(const std::vector<MenuEntry>& entries) {
  // Builds a space-separated list of tokens: "-" for a separator, CommandName for an item, and a
  // bracketed recursive Shape for a popup. For example, a popup with full-screen and hide-content
  // gives "[full-screen hide-content]", an empty popup gives "[]" and an empty list gives "".
  std::string out;
  for (const MenuEntry& entry : entries) {
    // A space goes only before entries after the first, so there is never a leading or trailing
    // space, even inside brackets.
    if (!out.empty()) out += ' ';
    switch (entry.kind) {
      case MenuEntry::Kind::kSeparator:
        out += '-';
        break;
      case MenuEntry::Kind::kItem:
        out += CommandName(entry.id);
        break;
      case MenuEntry::Kind::kPopup:
        // Each popup's contents are flattened by their own call, so nesting of any depth keeps its
        // brackets.
        out += '[' + Shape(entry.items) + ']';
        break;
    }
  }
  return out;
}

// A new SettingsStore is made on each call, so no setting carries over from one test case to the
// next; the environment defaults to a value-initialised MenuEnvironment.
Menu Build(std::u16string_view info, MenuEnvironment environment = {}) {
  SettingsStore book_info;
  book_info.Parse(info);
  return BuildMenu(book_info, environment);
}

// The checked items by name, in menu order.
std::string Checked(const Menu& menu) {
  std::string out;
  // Walks CommandRows() rather than the menu tree, so names come out in command-table order and
  // each id is looked up once.
  for (const CommandRow& row : CommandRows()) {
    const MenuEntry* item = menu.Find(row.id);
    // Commands stripped from the menu have no entry, so Find returns null and they are skipped
    // along with unchecked items.
    if (item == nullptr || !item->checked) continue;
    if (!out.empty()) out += ' ';
    out += row.name;
  }
  return out;
}

// Every popup and item switched on, so that one key at a time can be checked.
constexpr std::u16string_view kEverything =
    u"menu-exit=true\r\nmenu-turnoff=true\r\nmenu-parents=true\r\nmenu-font=true\r\n"
    u"menu-main-pagesize=true\r\nmenu-main-content=true\r\nmenu-main-return=true\r\n"
    u"menu-sensor-computer=true\r\nmenu-sensor-table=true\r\nmenu-sensor-board=true\r\n"
    u"menu-pipkin=true\r\nmenu-pagesize=true\r\nmenu-content-wide=true\r\nmenu-hide=true\r\n"
    u"menu-return=true\r\nmenu-options=true\r\nmenu-audio=true\r\nmenu-book=true\r\n"
    u"menu-help-license=true\r\nmenu-help-hardware=true\r\n";

// Shared by the book-popup case and the everything-on case of the stripping table, so both cases
// expect the same book popup.
constexpr std::string_view kBookPopupShape =
    "[search - read-aloud stop-reading next-sentence previous-sentence - forward back - new-folder delete "
    "bookmark mark delete-mark add-to-summary summary notes copy "
    "- load-marks save-marks print - "
    "book-exit]";
// The audio popup as it appears when menu-audio is on; shared the same way.
constexpr std::string_view kAudioShape =
    "[audio-open audio-start audio-stop - volume-20 volume-40 volume-60 volume-80 volume-100]";

// Each case pairs settings text and an environment with the expected bar. The empty case gives the
// baseline: a View popup, a Help popup and main-series. The other cases differ from it by one key
// or flag each.
TEST(MenuModelTest, StrippingTable) {
  struct Case {
    std::u16string_view info;
    MenuEnvironment environment;
    std::string shape;
  } cases[] = {
      // No keys: View keeps full screen and hide contents, Help its defaults, and the series item.
      {u"", {}, "[full-screen hide-content] [instruction about series - restart-admin] main-series"},
      // An administrator has no restart item; the separator before it stays.
      {u"", {.administrator = true}, "[full-screen hide-content] [instruction about series -] main-series"},
      // The shut-down mode brings "Выключение" with its separator; the exit item stays out.
      {u"",
       {.turn_off_mode = true},
       "[full-screen hide-content - turn-off] [instruction about series - restart-admin] main-series"},
      {u"menu-exit=true\r\n",
       {.turn_off_mode = true},
       "[full-screen hide-content - turn-off] [instruction about series - restart-admin] main-series"},
      {u"menu-turnoff=false\r\n",
       {.turn_off_mode = true},
       "[full-screen hide-content] [instruction about series - restart-admin] main-series"},
      {u"menu-exit=true\r\n",
       {},
       "[full-screen hide-content - exit] [instruction about series - restart-admin] main-series"},
      // One input surface keeps the separator after the surfaces.
      {u"menu-sensor-table=true\r\n",
       {},
       "[sensor-table - full-screen hide-content] [instruction about series - restart-admin] main-series"},
      // All thirteen counted View entries gone: the separator left at the top goes too.
      {u"menu-fullscreen=false\r\nmenu-content=false\r\nmenu-exit=true\r\n",
       {},
       "[exit] [instruction about series - restart-admin] main-series"},
      // Twelve gone: the separator before the exit item stays.
      {u"menu-fullscreen=false\r\nmenu-exit=true\r\n",
       {},
       "[hide-content - exit] [instruction about series - restart-admin] main-series"},
      // Thirteen gone and no exit or shut-down: an empty View popup, nothing else removed.
      {u"menu-fullscreen=false\r\nmenu-content=false\r\n",
       {},
       "[] [instruction about series - restart-admin] main-series"},
      // Every popup removed.
      {u"menu-tutor=false\r\nmenu-help=false\r\n", {}, "main-series"},
      {u"menu-tutor=false\r\nmenu-help=false\r\nmenu-main-advertisement=false\r\n", {}, ""},
      {u"menu-book=true\r\nmenu-audio=true\r\nmenu-tutor=false\r\nmenu-help=false\r\n",
       {},
       std::string(kBookPopupShape) + " " + std::string(kAudioShape) + " main-series"},
      // The book's key takes the reading items away with the separator after them.
      {u"menu-book=true\r\nmenu-read-aloud=false\r\nmenu-tutor=false\r\nmenu-help=false\r\n",
       {},
       "[search - forward back - new-folder delete bookmark mark delete-mark add-to-summary summary notes "
       "copy - "
       "load-marks save-marks print - book-exit] main-series"},
      // Help items; the hardware item needs the "hardinfo" file as well.
      {u"menu-help-instruction=false\r\nmenu-help-about=false\r\nmenu-help-advertisement=false\r\n"
       u"menu-help-license=true\r\nmenu-help-hardware=true\r\n",
       {},
       "[full-screen hide-content] [licence - restart-admin] main-series"},
      {u"menu-help-hardware=true\r\n",
       {.hardware_info = true},
       "[full-screen hide-content] [instruction about series hardware - restart-admin] main-series"},
      {u"menu-main-pagesize=true\r\nmenu-main-content=true\r\nmenu-main-return=true\r\n",
       {},
       "[full-screen hide-content] [instruction about series - restart-admin] main-page-size main-content "
       "main-return main-series"},
      // Everything on: the menu as loaded but for shut-down's default in the normal mode.
      {kEverything,
       {.hardware_info = true},
       std::string(kBookPopupShape) +
           " [sensor-computer sensor-table sensor-board - pipkin page-size full-screen hide-content "
           "wide-content hide-menu return [font-largest font-large font-medium font-small font-smallest] "
           "[statistics parent-options class-report] options - turn-off exit] " +
           std::string(kAudioShape) +
           " [instruction licence about series hardware - restart-admin] main-page-size main-content "
           "main-return main-series"},
  };
  // Each case builds its own menu, so a failure points at one row of the table.
  for (const Case& c : cases) {
    // The failure message prints the case's settings text, narrowed unit by unit to char, to tell
    // cases apart.
    EXPECT_EQ(Shape(Build(c.info, c.environment).bar()), c.shape)
        << std::string(c.info.begin(), c.info.end());
  }
}

// The Ukrainian menu must have the same shape as the Russian one; only labels change. Labels carry
// "&" before the access letter and a tab before the shortcut text. The kPageSize and kVolume100
// rows expect the same text in both languages.
TEST(MenuModelTest, LanguagesAndLabels) {
  const Menu russian = Build(kEverything);
  const Menu ukrainian = Build(std::u16string(kEverything) + u"language=ua\r\n");
  EXPECT_EQ(Shape(russian.bar()), Shape(ukrainian.bar()));
  struct Case {
    CommandId id;
    std::u16string_view russian;
    std::u16string_view ukrainian;
  } cases[] = {
      {kFullScreen, u"На весь &экран\tF11", u"На весь &екран\tF11"},
      {kHideContent, u"&Скрыть содержание\tCtrl+Z", u"Скрити &зміст\tCtrl+Z"},
      {kWideContent, u"&Развернуть содержание\tCtrl+Z", u"Показати &зміст\tCtrl+Z"},
      {kReturn, u"&Вернуться\tCtrl+Q", u"&Повернутися\tCtrl+Q"},
      {kExit, u"В&ыход\tAlt+F4", u"В&ихід\tAlt+F4"},
      {kInstruction, u"&Инструкция...\tF1", u"&Інструкція...\tF1"},
      {kRestartAdmin, u"Перезапустить от имени &администратора", u"Перезапустити від імені &адміністратора"},
      {kMainContent, u"Скрыть с&одержание", u"Скрити &зміст"},
      {kPageSize, u"&Большое поле\tF10", u"&Большое поле\tF10"},
      {kVolume100, u"Громкость 1&00%", u"Громкость 1&00%"},
  };
  for (const Case& c : cases) {
    // Find is dereferenced directly, since kEverything keeps every listed item in the menu.
    EXPECT_EQ(russian.Find(c.id)->label, c.russian) << CommandName(c.id);
    EXPECT_EQ(ukrainian.Find(c.id)->label, c.ukrainian) << CommandName(c.id);
  }
  // The Help popup, the one holding the instruction item.
  auto help_label = [](const Menu& menu) {
    for (const MenuEntry& popup : menu.bar()) {
      for (const MenuEntry& item : popup.items) {
        if (item.kind == MenuEntry::Kind::kItem && item.id == kInstruction) return popup.label;
      }
    }
    return std::u16string();
  };
  EXPECT_EQ(help_label(russian), u"&Помощь");
  EXPECT_EQ(help_label(ukrainian), u"&Допомога");
}

// The menu-advertisement text names two items: kSeries gets "..." appended and kMainSeries takes
// the text as is. menu-main-return-text replaces the kMainReturn label.
TEST(MenuModelTest, BookLabelsStayUsable) {
  const Menu named =
      Build(u"menu-main-return=true\r\nmenu-advertisement=Мои книги\r\nmenu-main-return-text=Назад\r\n");
  EXPECT_EQ(named.Find(kSeries)->label, u"Мои книги...");
  EXPECT_EQ(named.Find(kMainSeries)->label, u"Мои книги");
  EXPECT_EQ(named.Find(kMainReturn)->label, u"Назад");

  // Empty texts keep the resource labels; a huge text is cut.
  const Menu empty = Build(u"menu-main-return=true\r\nmenu-advertisement=\r\nmenu-main-return-text=\r\n");
  // An empty advertisement text must not leave main-series with an empty label.
  EXPECT_FALSE(empty.Find(kMainSeries)->label.empty());
  EXPECT_EQ(empty.Find(kMainReturn)->label, u"В&ернуться");
  // A 100000-unit text must come out at most 200 units long for main-series, while kSeries still
  // ends in "...".
  const Menu huge = Build(u"menu-advertisement=" + std::u16string(100000, u'x') + u"\r\n");
  EXPECT_LE(huge.Find(kMainSeries)->label.size(), 200u);
  EXPECT_EQ(huge.Find(kSeries)->label.substr(huge.Find(kSeries)->label.size() - 3), u"...");
}

// Marks set in a Ukrainian everything-on menu. sensor_type 2 checks sensor-board and font_level 1
// checks font-smallest, matching the row parameters tested in Parameters. large_field checks
// page-size and switches kMainPageSize to the smaller-field label.
TEST(MenuModelTest, MarksAndVariableLabels) {
  Menu menu = Build(std::u16string(kEverything) + u"language=ua\r\n");
  MenuMarks marks;
  marks.audio_volume = 60;
  marks.sensor_type = 2;
  marks.pipkin = false;
  marks.large_field = true;
  marks.full_screen = true;
  marks.font_level = 1;
  marks.content_hidden = false;
  marks.content_wide = true;
  marks.next_content_index = 0;
  marks.ukrainian = true;
  // Marks are applied in place to an already built menu, so the same menu can be updated again
  // below.
  UpdateMenuMarks(menu, marks);
  EXPECT_EQ(Checked(menu), "sensor-board page-size full-screen wide-content font-smallest volume-60");
  EXPECT_EQ(menu.Find(kMainPageSize)->label, u"&Уменьшить поле");
  EXPECT_EQ(menu.Find(kMainContent)->label, u"Скрити &зміст");
  // kMainContent has no check source, so index 0 changes only its label, the Ukrainian hide text,
  // and never checks it.
  EXPECT_EQ(FindCommand(kMainContent)->check, CheckSource::kNone);

  // Values without an item check nothing; the labels follow the state.
  marks = MenuMarks{};
  marks.audio_volume = 50;
  marks.sensor_type = 7;
  marks.font_level = 3;
  marks.large_field = false;
  marks.content_hidden = true;
  marks.next_content_index = 1;
  // With hidden contents not allowed, index 1 yields the Russian collapse label, the same as
  // ContentItemLabel(1, false, ...) in either language.
  marks.hidden_allowed = false;
  UpdateMenuMarks(menu, marks);
  EXPECT_EQ(Checked(menu), "pipkin hide-content font-medium");
  EXPECT_EQ(menu.Find(kMainPageSize)->label, u"&Увеличить поле");
  EXPECT_EQ(menu.Find(kMainContent)->label, u"Свернуть с&одержание");

  // A stripped menu takes the marks of the items it kept.
  Menu stripped = Build(u"");
  UpdateMenuMarks(stripped, marks);
  EXPECT_TRUE(stripped.Find(kHideContent)->checked);
}

// The same marks object is read twice. With only the book's pipkin=false, the defaults are volume
// 100 and sensor type 1. After the user config sets pipkin=true, that value wins over the book's
// false. Font level 3 and ukrainian false come with no keys set for them.
TEST(MenuModelTest, StoredMarks) {
  SettingsStore user_config;
  SettingsStore book_info;
  MenuMarks marks;
  book_info.Parse(u"pipkin=false\r\n");
  ReadStoredMarks(user_config, book_info, marks);
  EXPECT_EQ(marks.audio_volume, 100);
  EXPECT_EQ(marks.sensor_type, 1);
  EXPECT_FALSE(marks.pipkin);
  user_config.Parse(u"audio-volume=40\r\nsensor-type=0\r\npipkin=true\r\n");
  ReadStoredMarks(user_config, book_info, marks);
  EXPECT_EQ(marks.audio_volume, 40);
  EXPECT_EQ(marks.sensor_type, 0);
  EXPECT_TRUE(marks.pipkin);
  EXPECT_EQ(marks.font_level, 3);
  EXPECT_FALSE(marks.ukrainian);
}

// ContentItemLabel maps the next cycle index, whether hidden contents are allowed, and the
// language to an id and text. Indexes 2 and 3 give the same id and Russian text whatever the
// language flag. With hidden_allowed false, index 1 gives one id and text for both languages.
TEST(MenuModelTest, ContentItemLabelNamesWhatTheNextCycleDoes) {
  struct Case {
    int index;
    bool hidden_allowed;
    bool ukrainian;
    int id;
    std::u16string_view text;
  } cases[] = {
      {0, true, false, 61205, u"Скрыть с&одержание"},     {1, true, false, 61206, u"Показать с&одержание"},
      {2, true, false, 61209, u"Развернуть с&одержание"}, {3, true, false, 61206, u"Показать с&одержание"},
      {0, true, true, 61211, u"Скрити &зміст"},           {1, true, true, 61212, u"Показати &зміст"},
      {2, true, true, 61209, u"Развернуть с&одержание"},  {3, true, true, 61206, u"Показать с&одержание"},
      {1, false, false, 61210, u"Свернуть с&одержание"},  {1, false, true, 61210, u"Свернуть с&одержание"},
  };
  for (const Case& c : cases) {
    // MenuLabel compares id and text together; the failure message runs the three inputs together
    // as digits, such as "110" for index 1, allowed, Russian.
    EXPECT_EQ(ContentItemLabel(c.index, c.hidden_allowed, c.ukrainian),
              (MenuLabel{c.id, std::u16string(c.text)}))
        << c.index << c.hidden_allowed << c.ukrainian;
  }
}

// Default settings allow every listed command except the two return items, which need
// allow-return=true. The closed store turns off search, both page-size items and full screen, and
// nothing else listed. The title_bar_option flag alone turns full screen off.
TEST(CommandTableTest, GuardsFromTheBookAndTheCommandLine) {
  SettingsStore defaults;
  SettingsStore closed;
  closed.Parse(u"search=false\r\nallow-pagesize=false\r\nallow-fullscreen=false\r\nallow-return=false\r\n");
  SettingsStore open;
  open.Parse(u"allow-return=true\r\n");
  struct Case {
    CommandId id;
    bool with_defaults;
    bool with_closed;
  } cases[] = {
      {kSearch, true, false},     {kPageSize, true, false},   {kMainPageSize, true, false},
      {kFullScreen, true, false}, {kReturn, false, false},    {kMainReturn, false, false},
      {kMainContent, true, true}, {kPrint, true, true},       {kBookmark, true, true},
      {kLoadMarks, true, true},   {kExit, true, true},        {kVolume80, true, true},
      {kFontLarge, true, true},   {kSensorTable, true, true},
  };
  for (const Case& c : cases) {
    // Every id in the table is a real row, so the result is dereferenced unchecked.
    const CommandRow& row = *FindCommand(c.id);
    EXPECT_EQ(CommandAllowed(row, defaults, {}), c.with_defaults) << row.name;
    EXPECT_EQ(CommandAllowed(row, closed, {}), c.with_closed) << row.name;
  }
  EXPECT_TRUE(CommandAllowed(*FindCommand(kReturn), open, {}));
  EXPECT_TRUE(CommandAllowed(*FindCommand(kMainReturn), open, {}));
  EXPECT_FALSE(CommandAllowed(*FindCommand(kFullScreen), defaults, {.title_bar_option = true}));
  // An id outside the table gives null rather than a row.
  EXPECT_EQ(FindCommand(static_cast<CommandId>(12345)), nullptr);
}

// Ids and names must be unique and every row must have a Russian label. Every row must be
// reachable in the everything-on menu with hardware info present, the one environment in which
// hardware appears.
TEST(CommandTableTest, RowsAreWholeAndTheirKeysUnique) {
  std::set<CommandId> ids;
  std::set<std::u16string_view> keys;
  std::set<std::string_view> names;
  const Menu menu = Build(kEverything, {.hardware_info = true});
  for (const CommandRow& row : CommandRows()) {
    EXPECT_TRUE(ids.insert(row.id).second) << row.name;
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_FALSE(row.russian.empty()) << row.name;
    EXPECT_FALSE(LabelOf(row, true).empty()) << row.name;
    // No key runs two commands, and every command is in the menu with every key on.
    if (!row.shortcut.empty()) {
      // insert(...).second is false on a repeated shortcut, so two commands on one key fail here;
      // rows without a shortcut are exempt.
      EXPECT_TRUE(keys.insert(row.shortcut).second) << row.name;
    }
    EXPECT_NE(menu.Find(row.id), nullptr) << row.name;
    // An item without an action has nothing else a handler would need.
    if (row.inert) {
      // An inert row may carry neither a shortcut nor a check source.
      EXPECT_TRUE(row.shortcut.empty()) << row.name;
      EXPECT_EQ(row.check, CheckSource::kNone) << row.name;
    }
  }
  // The keys of the file and print dialogs work only with their items.
  for (const CommandId id : {kLoadMarks, kSaveMarks, kPrint})
    EXPECT_EQ(FindCommand(id)->scope, ShortcutScope::kItem) << CommandName(id);
  EXPECT_EQ(FindCommand(kBookmark)->scope, ShortcutScope::kWindow);
  EXPECT_EQ(FindCommand(kBookmark)->shortcut, u"Ctrl+B");
  // An unknown id is named by its decimal value.
  EXPECT_EQ(CommandName(static_cast<CommandId>(12345)), "12345");
}

// Each parameter is a variant; std::get throws std::bad_variant_access if a row holds another
// alternative, which fails the test. Font levels run from 5 for largest to 1 for smallest; input
// surfaces use 0 for the computer and 2 for the board.
TEST(CommandTableTest, Parameters) {
  EXPECT_EQ(std::get<FontLevel>(FindCommand(kFontLargest)->parameter).level, 5);
  EXPECT_EQ(std::get<FontLevel>(FindCommand(kFontSmallest)->parameter).level, 1);
  EXPECT_EQ(std::get<VolumeStep>(FindCommand(kVolume20)->parameter).percent, 20);
  EXPECT_EQ(std::get<VolumeStep>(FindCommand(kVolume100)->parameter).percent, 100);
  EXPECT_EQ(std::get<InputSurface>(FindCommand(kSensorComputer)->parameter).type, 0);
  EXPECT_EQ(std::get<InputSurface>(FindCommand(kSensorBoard)->parameter).type, 2);
  EXPECT_EQ(std::get<HelpPage>(FindCommand(kAbout)->parameter).page, u"About.htm");
  EXPECT_EQ(std::get<HelpPage>(FindCommand(kLicence)->parameter).page, u"License.htm");
  EXPECT_EQ(std::get<HelpPage>(FindCommand(kInstruction)->parameter).page, u"");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(FindCommand(kPipkin)->parameter));
  // kOptions and kParentOptions share the settings action, while kBookmark and kSummary have none.
  EXPECT_EQ(FindCommand(kOptions)->adult, AdultAction::kSettings);
  EXPECT_EQ(FindCommand(kTurnOff)->adult, AdultAction::kShutDown);
  EXPECT_EQ(FindCommand(kExit)->adult, AdultAction::kExit);
  EXPECT_EQ(FindCommand(kStatistics)->adult, AdultAction::kStatistics);
  EXPECT_EQ(FindCommand(kPrint)->adult, AdultAction::kDisk);
  EXPECT_EQ(FindCommand(kBookmark)->adult, std::nullopt);
  EXPECT_EQ(FindCommand(kParentOptions)->adult, AdultAction::kSettings);
  EXPECT_EQ(FindCommand(kSummary)->adult, std::nullopt);
}

}  // namespace
}  // namespace lumiread
