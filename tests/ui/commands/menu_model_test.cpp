#include "ui/model/menu_model.h"

#include <gtest/gtest.h>

#include <string>

#include "app/settings_store.h"
#include "ui/model/content_width_model.h"

namespace lumiread {
namespace {

// The menu as ids: popups in brackets, separators as "-", items by command id.
std::string Shape(const std::vector<MenuEntry>& entries) {
  std::string out;
  for (const MenuEntry& entry : entries) {
    if (!out.empty()) out += ' ';
    switch (entry.kind) {
      case MenuEntry::Kind::kSeparator:
        out += '-';
        break;
      case MenuEntry::Kind::kItem:
        out += std::to_string(entry.id);
        break;
      case MenuEntry::Kind::kPopup:
        out += '[' + Shape(entry.items) + ']';
        break;
    }
  }
  return out;
}

Menu Build(std::u16string_view info, MenuEnvironment environment = {}) {
  SettingsStore book_info;
  book_info.Parse(info);
  return BuildMenu(book_info, environment);
}

// Every popup and item switched on, so that one key at a time can be checked.
constexpr std::u16string_view kEverything =
    u"menu-exit=true\r\nmenu-turnoff=true\r\nmenu-parents=true\r\nmenu-font=true\r\n"
    u"menu-main-pagesize=true\r\nmenu-main-content=true\r\nmenu-main-return=true\r\n"
    u"menu-sensor-computer=true\r\nmenu-sensor-table=true\r\nmenu-sensor-board=true\r\n"
    u"menu-pipkin=true\r\nmenu-pagesize=true\r\nmenu-content-wide=true\r\nmenu-hide=true\r\n"
    u"menu-return=true\r\nmenu-options=true\r\nmenu-audio=true\r\nmenu-book=true\r\n"
    u"menu-help-license=true\r\nmenu-help-hardware=true\r\n";

constexpr std::string_view kBookPopupShape =
    "[32771 - 32787 32788 - 32797 32798 32789 32791 32794 32790 32784 32785 32805 - 32793 32792 32795 - "
    "32774]";
constexpr std::string_view kAudioShape = "[32837 32838 32839 - 32840 32841 32842 32843 32844]";

TEST(MenuModelTest, StrippingTable) {
  struct Case {
    std::u16string_view info;
    MenuEnvironment environment;
    std::string shape;
  } cases[] = {
      // No keys: View keeps full screen and hide contents, Help its defaults, and the series item.
      {u"", {}, "[32824 32814] [32772 32773 32799 - 32821] 32811"},
      // An administrator has no restart item; the separator before it stays.
      {u"", {.administrator = true}, "[32824 32814] [32772 32773 32799 -] 32811"},
      // The shut-down mode brings "Выключение" with its separator; the exit item stays out.
      {u"", {.turn_off_mode = true}, "[32824 32814 - 32833] [32772 32773 32799 - 32821] 32811"},
      {u"menu-exit=true\r\n",
       {.turn_off_mode = true},
       "[32824 32814 - 32833] [32772 32773 32799 - 32821] 32811"},
      {u"menu-turnoff=false\r\n", {.turn_off_mode = true}, "[32824 32814] [32772 32773 32799 - 32821] 32811"},
      {u"menu-exit=true\r\n", {}, "[32824 32814 - 32826] [32772 32773 32799 - 32821] 32811"},
      // One input surface keeps the separator after the surfaces.
      {u"menu-sensor-table=true\r\n", {}, "[32830 - 32824 32814] [32772 32773 32799 - 32821] 32811"},
      // All thirteen counted View entries gone: the separator left at the top goes too.
      {u"menu-fullscreen=false\r\nmenu-content=false\r\nmenu-exit=true\r\n",
       {},
       "[32826] [32772 32773 32799 - 32821] 32811"},
      // Twelve gone: the separator before the exit item stays.
      {u"menu-fullscreen=false\r\nmenu-exit=true\r\n",
       {},
       "[32814 - 32826] [32772 32773 32799 - 32821] 32811"},
      // Thirteen gone and no exit or shut-down: an empty View popup, nothing else removed.
      {u"menu-fullscreen=false\r\nmenu-content=false\r\n", {}, "[] [32772 32773 32799 - 32821] 32811"},
      // Every popup removed.
      {u"menu-tutor=false\r\nmenu-help=false\r\n", {}, "32811"},
      {u"menu-tutor=false\r\nmenu-help=false\r\nmenu-main-advertisement=false\r\n", {}, ""},
      {u"menu-book=true\r\nmenu-audio=true\r\nmenu-tutor=false\r\nmenu-help=false\r\n",
       {},
       std::string(kBookPopupShape) + " " + std::string(kAudioShape) + " 32811"},
      // Help items; the hardware item needs the "hardinfo" file as well.
      {u"menu-help-instruction=false\r\nmenu-help-about=false\r\nmenu-help-advertisement=false\r\n"
       u"menu-help-license=true\r\nmenu-help-hardware=true\r\n",
       {},
       "[32824 32814] [32802 - 32821] 32811"},
      {u"menu-help-hardware=true\r\n",
       {.hardware_info = true},
       "[32824 32814] [32772 32773 32799 32835 - 32821] 32811"},
      {u"menu-main-pagesize=true\r\nmenu-main-content=true\r\nmenu-main-return=true\r\n",
       {},
       "[32824 32814] [32772 32773 32799 - 32821] 32815 32812 32810 32811"},
      // Everything on: the menu as loaded but for shut-down's default in the normal mode.
      {kEverything,
       {.hardware_info = true},
       std::string(kBookPopupShape) +
           " [32829 32830 32831 - 32782 32823 32824 32814 32827 32834 32828 [32816 32817 32818 32819 32820] "
           "[32807 32808] 32832 - 32833 32826] " +
           std::string(kAudioShape) + " [32772 32802 32773 32799 32835 - 32821] 32815 32812 32810 32811"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shape(Build(c.info, c.environment).bar()), c.shape)
        << std::string(c.info.begin(), c.info.end());
  }
}

TEST(MenuModelTest, LanguagesAndLabels) {
  const Menu russian = Build(kEverything);
  const Menu ukrainian = Build(std::u16string(kEverything) + u"language=ua\r\n");
  EXPECT_EQ(Shape(russian.bar()), Shape(ukrainian.bar()));
  struct Case {
    int id;
    std::u16string_view russian;
    std::u16string_view ukrainian;
  } cases[] = {
      {kCmdFullScreen, u"На весь &экран\tF11", u"На весь &екран\tF11"},
      {kCmdHideContent, u"&Скрыть содержание\tCtrl+Z", u"Скрити &зміст\tCtrl+Z"},
      {kCmdWideContent, u"&Развернуть содержание\tCtrl+Z", u"Показати &зміст\tCtrl+Z"},
      {kCmdReturn, u"&Вернуться\tCtrl+Q", u"&Повернутися\tCtrl+Q"},
      {kCmdExit, u"В&ыход\tAlt+F4", u"В&ихід\tAlt+F4"},
      {kCmdInstruction, u"&Инструкция...\tF1", u"&Інструкція...\tF1"},
      {kCmdRestartAdmin, u"Перезапустить от имени &администратора",
       u"Перезапустити від імені &адміністратора"},
      {kCmdMainContent, u"Скрыть с&одержание", u"Скрити &зміст"},
      {kCmdPageSize, u"&Большое поле\tF10", u"&Большое поле\tF10"},
      {kCmdVolume100, u"Громкость 1&00%", u"Громкость 1&00%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(russian.Find(c.id)->label, c.russian) << c.id;
    EXPECT_EQ(ukrainian.Find(c.id)->label, c.ukrainian) << c.id;
  }
  EXPECT_EQ(russian.bar()[kHelpPopup].label, u"&Помощь");
  EXPECT_EQ(ukrainian.bar()[kHelpPopup].label, u"&Допомога");
}

TEST(MenuModelTest, BookLabelsStayUsable) {
  const Menu named =
      Build(u"menu-main-return=true\r\nmenu-advertisement=Мои книги\r\nmenu-main-return-text=Назад\r\n");
  EXPECT_EQ(named.Find(kCmdSeries)->label, u"Мои книги...");
  EXPECT_EQ(named.Find(kCmdMainSeries)->label, u"Мои книги");
  EXPECT_EQ(named.Find(kCmdMainReturn)->label, u"Назад");

  // Empty texts keep the resource labels; a huge text is cut.
  const Menu empty = Build(u"menu-main-return=true\r\nmenu-advertisement=\r\nmenu-main-return-text=\r\n");
  EXPECT_FALSE(empty.Find(kCmdMainSeries)->label.empty());
  EXPECT_EQ(empty.Find(kCmdMainReturn)->label, u"В&ернуться");
  const Menu huge = Build(u"menu-advertisement=" + std::u16string(100000, u'x') + u"\r\n");
  EXPECT_LE(huge.Find(kCmdMainSeries)->label.size(), 200u);
  EXPECT_EQ(huge.Find(kCmdSeries)->label.substr(huge.Find(kCmdSeries)->label.size() - 3), u"...");
}

TEST(MenuModelTest, MarksAndVariableLabels) {
  Menu menu = Build(std::u16string(kEverything) + u"language=ua\r\n");
  MenuMarks marks;
  marks.audio_volume = 60;
  marks.sensor_type = 2;
  marks.pipkin = false;
  marks.large_field = true;
  marks.full_screen = true;
  marks.font_level = 1;
  marks.content_mode = kContentWide;
  marks.next_content_index = 0;
  marks.ukrainian = true;
  UpdateMenuMarks(menu, marks);
  std::vector<int> checked;
  for (int id = kCmdSearch; id <= kCmdVolume100; ++id) {
    if (const MenuEntry* item = menu.Find(id); item != nullptr && item->checked) checked.push_back(id);
  }
  EXPECT_EQ(checked, (std::vector<int>{kCmdFontSmallest, kCmdPageSize, kCmdFullScreen, kCmdWideContent,
                                       kCmdSensorBoard, kCmdVolume60}));
  EXPECT_EQ(menu.Find(kCmdMainPageSize)->label, u"&Уменьшить поле");
  EXPECT_EQ(menu.Find(kCmdMainContent)->label, u"Скрити &зміст");
  for (int id : checked) EXPECT_TRUE(IsMarkableItem(id)) << id;
  EXPECT_FALSE(IsMarkableItem(kCmdMainContent));

  // Values without an item check nothing; the labels follow the state.
  marks = MenuMarks{};
  marks.audio_volume = 50;
  marks.sensor_type = 7;
  marks.font_level = 3;
  marks.large_field = false;
  marks.content_mode = kContentHidden;
  marks.next_content_index = 1;
  marks.hidden_allowed = false;
  UpdateMenuMarks(menu, marks);
  checked.clear();
  for (int id = kCmdSearch; id <= kCmdVolume100; ++id) {
    if (const MenuEntry* item = menu.Find(id); item != nullptr && item->checked) checked.push_back(id);
  }
  EXPECT_EQ(checked, (std::vector<int>{kCmdPipkin, kCmdHideContent, kCmdFontMedium}));
  EXPECT_EQ(menu.Find(kCmdMainPageSize)->label, u"&Увеличить поле");
  EXPECT_EQ(menu.Find(kCmdMainContent)->label, u"Свернуть с&одержание");

  // A stripped menu takes the marks of the items it kept.
  Menu stripped = Build(u"");
  UpdateMenuMarks(stripped, marks);
  EXPECT_TRUE(stripped.Find(kCmdHideContent)->checked);
}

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

  // The contents: hidden at first, normal next; a book that forbids hiding.
  ContentWidthModel content_width;
  content_width.Configure(0, 1, 0, false);
  ReadContentMarks(content_width, marks);
  EXPECT_EQ(marks.content_mode, kContentHidden);
  EXPECT_EQ(marks.next_content_index, 1);
  EXPECT_TRUE(marks.hidden_allowed);
  content_width.Configure(0, 1, 50, true);
  content_width.SetMode(kContentNormal);
  ReadContentMarks(content_width, marks);
  EXPECT_EQ(marks.content_mode, kContentNormal);
  EXPECT_EQ(marks.next_content_index, 2);
  EXPECT_FALSE(marks.hidden_allowed);
}

TEST(MenuModelTest, CommandGuards) {
  SettingsStore defaults;
  SettingsStore closed;
  closed.Parse(u"search=false\r\nallow-pagesize=false\r\nallow-fullscreen=false\r\nallow-return=false\r\n");
  SettingsStore open;
  open.Parse(u"allow-return=true\r\n");
  struct Case {
    int id;
    CommandAction with_defaults;
    CommandAction with_closed;
  } cases[] = {
      {kCmdSearch, CommandAction::kToggleSearch, CommandAction::kNone},
      {kCmdPageSize, CommandAction::kToggleLargeField, CommandAction::kNone},
      {kCmdMainPageSize, CommandAction::kToggleLargeField, CommandAction::kNone},
      {kCmdFullScreen, CommandAction::kToggleFullScreen, CommandAction::kNone},
      {kCmdReturn, CommandAction::kNone, CommandAction::kNone},
      {kCmdMainContent, CommandAction::kCycleContent, CommandAction::kCycleContent},
      {kCmdBookExit, CommandAction::kNone, CommandAction::kNone},
      {kCmdPrint, CommandAction::kPrint, CommandAction::kPrint},
      {kCmdBookmark, CommandAction::kBookmark, CommandAction::kBookmark},
      {kCmdMark, CommandAction::kMarkPassage, CommandAction::kMarkPassage},
      {kCmdDeleteMark, CommandAction::kDeleteMark, CommandAction::kDeleteMark},
      {kCmdAddToSummary, CommandAction::kAddToSummary, CommandAction::kAddToSummary},
      {kCmdSummary, CommandAction::kSummary, CommandAction::kSummary},
      {kCmdNotes, CommandAction::kNotes, CommandAction::kNotes},
      {kCmdCopy, CommandAction::kCopy, CommandAction::kCopy},
      {kCmdLoadMarks, CommandAction::kLoadMarks, CommandAction::kLoadMarks},
      {kCmdSaveMarks, CommandAction::kSaveMarks, CommandAction::kSaveMarks},
      {kCmdExit, CommandAction::kExit, CommandAction::kExit},
      {kCmdVolume80, CommandAction::kVolume, CommandAction::kVolume},
      {kCmdFontLarge, CommandAction::kFontLevel, CommandAction::kFontLevel},
      {kCmdSensorTable, CommandAction::kSetSensor, CommandAction::kSetSensor},
      {12345, CommandAction::kNone, CommandAction::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsInertItem(c.id), c.id == kCmdBookExit) << c.id;
    EXPECT_EQ(DecideCommand(c.id, defaults, {}), c.with_defaults) << c.id;
    EXPECT_EQ(DecideCommand(c.id, closed, {}), c.with_closed) << c.id;
  }
  EXPECT_EQ(DecideCommand(kCmdReturn, open, {}), CommandAction::kReturn);
  EXPECT_EQ(DecideCommand(kCmdMainReturn, open, {}), CommandAction::kReturn);
  EXPECT_EQ(DecideCommand(kCmdFullScreen, defaults, {.title_bar_option = true}), CommandAction::kNone);
}

TEST(MenuModelTest, CommandValues) {
  EXPECT_EQ(FontLevelOf(kCmdFontLargest), 5);
  EXPECT_EQ(FontLevelOf(kCmdFontSmallest), 1);
  EXPECT_EQ(FontLevelOf(kCmdVolume20), 0);
  EXPECT_EQ(FontZoomPercent(3), 100);
  EXPECT_LT(FontZoomPercent(1), FontZoomPercent(2));
  EXPECT_LT(FontZoomPercent(4), FontZoomPercent(5));
  EXPECT_EQ(FontZoomPercent(0), 100);
  EXPECT_EQ(VolumeOf(kCmdVolume20), 20);
  EXPECT_EQ(VolumeOf(kCmdVolume100), 100);
  EXPECT_EQ(VolumeOf(kCmdAudioStop), 0);
  EXPECT_EQ(SensorTypeOf(kCmdSensorComputer), 0);
  EXPECT_EQ(SensorTypeOf(kCmdSensorBoard), 2);
  EXPECT_EQ(SensorTypeOf(kCmdPipkin), -1);
  SettingsStore user_config;
  EXPECT_EQ(StoredFontLevel(user_config), 3);
  user_config.Parse(u"font-level=9\r\n");
  EXPECT_EQ(StoredFontLevel(user_config), 3);
  user_config.Parse(u"font-level=5\r\n");
  EXPECT_EQ(StoredFontLevel(user_config), 5);
  // Every accelerator's command is one of the menu's.
  const Menu menu = Build(kEverything);
  for (const Accelerator& accelerator : Accelerators()) EXPECT_NE(menu.Find(accelerator.id), nullptr);
  // The file dialogs' keys work only with their items, and no key runs two commands.
  EXPECT_EQ(ItemShortcut(kCmdLoadMarks), u"Ctrl+O");
  EXPECT_EQ(ItemShortcut(kCmdSaveMarks), u"Ctrl+S");
  EXPECT_EQ(ItemShortcut(kCmdPrint), u"Ctrl+P");
  EXPECT_EQ(ItemShortcut(kCmdBookmark), u"");
  for (const Accelerator& accelerator : Accelerators()) {
    for (const int id : {kCmdLoadMarks, kCmdSaveMarks, kCmdPrint})
      EXPECT_NE(accelerator.keys, ItemShortcut(id));
  }
}

TEST(MenuModelTest, HardwareInfoText) {
  EXPECT_EQ(HardwareInfoText(""), u"");
  EXPECT_EQ(HardwareInfoText("\xff"), u"");
  EXPECT_EQ(HardwareInfoText(std::string_view("\xff\xfe"
                                              "A\0\x16\x04"
                                              "x",
                                              7)),
            u"A\u0416");
}

TEST(MenuModelTest, SeriesPlan) {
  SettingsStore book_info;
  EXPECT_EQ(PlanSeries(book_info), (SeriesPlan{u"", false}));
  book_info.Parse(u"advertisement-link=http://example.org/\r\nadvertisement-link-force=true\r\n");
  EXPECT_EQ(PlanSeries(book_info), (SeriesPlan{u"http://example.org/", true}));
  EXPECT_EQ(HelpPageOf(kCmdAbout), u"About.htm");
  EXPECT_EQ(HelpPageOf(kCmdLicence), u"License.htm");
  EXPECT_EQ(HelpPageOf(kCmdInstruction), u"");
}

}  // namespace
}  // namespace lumiread
