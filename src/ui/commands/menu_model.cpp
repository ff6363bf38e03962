#include "ui/model/menu_model.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>
#include <utility>

#include "app/settings_store.h"
#include "ui/model/content_width_model.h"

namespace lumiread {
namespace {

using Kind = MenuEntry::Kind;

MenuEntry Item(std::u16string label, int id) { return {Kind::kItem, std::move(label), id, false, {}}; }
MenuEntry Separator() { return {Kind::kSeparator, {}, 0, false, {}}; }
MenuEntry Popup(std::u16string label, std::vector<MenuEntry> items) {
  return {Kind::kPopup, std::move(label), 0, false, std::move(items)};
}

// The resource label of the series items; a book names its series with "menu-advertisement".
constexpr std::u16string_view kSeriesLabel = u"Книги &серии";

// A book's label is cut to this many characters and loses its control characters, so that a
// huge or multi-line text still leaves a usable bar.
constexpr size_t kMaxBookLabel = 120;

std::u16string BookLabel(std::u16string_view text) {
  std::u16string label(text.substr(0, kMaxBookLabel));
  std::replace_if(
      label.begin(), label.end(), [](char16_t c) { return c < 0x20; }, u' ');
  return label;
}

MenuEntry* FindIn(std::vector<MenuEntry>& entries, int id) {
  for (MenuEntry& entry : entries) {
    if (entry.kind == Kind::kItem && entry.id == id) return &entry;
    if (entry.kind == Kind::kPopup) {
      if (MenuEntry* found = FindIn(entry.items, id)) return found;
    }
  }
  return nullptr;
}

bool DeleteIn(std::vector<MenuEntry>& entries, int id) {
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->kind == Kind::kItem && it->id == id) {
      entries.erase(it);
      return true;
    }
    if (it->kind == Kind::kPopup && DeleteIn(it->items, id)) return true;
  }
  return false;
}

// Removes the entry at a position; nothing when the position is beyond the end.
void DeleteAt(std::vector<MenuEntry>& entries, size_t position) {
  if (position < entries.size()) entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(position));
}

void Check(Menu& menu, int id, bool checked) {
  if (MenuEntry* item = menu.Find(id)) item->checked = checked;
}

}  // namespace

Menu Menu::Load(bool ukrainian) {
  auto pick = [ukrainian](std::u16string_view russian, std::u16string_view ukrainian_text) {
    return std::u16string(ukrainian ? ukrainian_text : russian);
  };
  const std::u16string series(kSeriesLabel);
  Menu menu;
  menu.bar_ = {
      Popup(u"&Книга", {Item(u"&Поиск\tCtrl+F", kCmdSearch),
                        Separator(),
                        Item(u"Вперёд\tCtrl+Right", kCmdForward),
                        Item(u"Назад\tCtrl+Left", kCmdBack),
                        Separator(),
                        Item(u"Создать папку", kCmdNewFolder),
                        Item(u"Удалить\tDel", kCmdDelete),
                        Item(u"Сделать закладку\tCtrl+B", kCmdBookmark),
                        Item(u"Сделать пометку\tCtrl+W", kCmdMark),
                        Item(u"Удалить пометку", kCmdDeleteMark),
                        Item(u"Добавить в конспект\tCtrl+E", kCmdAddToSummary),
                        Item(u"&Конспект...", kCmdSummary),
                        Item(u"&Заметки...", kCmdNotes),
                        Item(u"Копировать\tCtrl+C", kCmdCopy),
                        Separator(),
                        Item(u"Загрузить пометки...\tCtrl+O", kCmdLoadMarks),
                        Item(u"Сохранить пометки...\tCtrl+S", kCmdSaveMarks),
                        Item(u"Печать...\tCtrl+P", kCmdPrint),
                        Separator(),
                        Item(u"В&ыход\tAtl+F4", kCmdBookExit)}),
      Popup(
          u"&Вид",
          {Item(u"К&омпьютер", kCmdSensorComputer), Item(u"Интерактивный с&тол/пол", kCmdSensorTable),
           Item(u"Интерактивная &доска/стена", kCmdSensorBoard), Separator(), Item(u"&Пипкин", kCmdPipkin),
           Item(u"&Большое поле\tF10", kCmdPageSize),
           Item(pick(u"На весь &экран\tF11", u"На весь &екран\tF11"), kCmdFullScreen),
           Item(pick(u"&Скрыть содержание\tCtrl+Z", u"Скрити &зміст\tCtrl+Z"), kCmdHideContent),
           Item(pick(u"&Развернуть содержание\tCtrl+Z", u"Показати &зміст\tCtrl+Z"), kCmdWideContent),
           Item(u"Скрыть &меню", kCmdHideMenu),
           Item(pick(u"&Вернуться\tCtrl+Q", u"&Повернутися\tCtrl+Q"), kCmdReturn),
           Popup(u"Размер &шрифта",
                 {Item(u"Самый к&рупный\tCtrl+5", kCmdFontLargest), Item(u"&Крупный\tCtrl+4", kCmdFontLarge),
                  Item(u"&Средний\tCtrl+3", kCmdFontMedium), Item(u"&Мелкий\tCtrl+2", kCmdFontSmall),
                  Item(u"Самый м&елкий\tCtrl+1", kCmdFontSmallest)}),
           Popup(u"&Родители",
                 {Item(u"&Статистика", kCmdStatistics), Item(u"&Настройки...", kCmdParentOptions)}),
           Item(u"&Настройки...", kCmdOptions), Separator(), Item(u"Выключение", kCmdTurnOff),
           Item(pick(u"В&ыход\tAlt+F4", u"В&ихід\tAlt+F4"), kCmdExit)}),
      Popup(u"&Аудио", {Item(u"&Открыть...", kCmdAudioOpen), Item(u"&Запуск", kCmdAudioStart),
                        Item(u"&Стоп", kCmdAudioStop), Separator(), Item(u"Громкость &20%", kCmdVolume20),
                        Item(u"Громкость &40%", kCmdVolume40), Item(u"Громкость &60%", kCmdVolume60),
                        Item(u"Громкость &80%", kCmdVolume80), Item(u"Громкость 1&00%", kCmdVolume100)}),
      Popup(pick(u"&Помощь", u"&Допомога"),
            {Item(pick(u"&Инструкция...\tF1", u"&Інструкція...\tF1"), kCmdInstruction),
             Item(pick(u"&Лицензия...", u"&Ліцензія..."), kCmdLicence),
             Item(pick(u"&О программе...", u"&Про програму..."), kCmdAbout),
             Item(series + u"...", kCmdSeries), Item(u"О&б оборудовании...", kCmdHardware), Separator(),
             Item(pick(u"Перезапустить от имени &администратора", u"Перезапустити від імені &адміністратора"),
                  kCmdRestartAdmin)}),
      Item(u"&Большое поле", kCmdMainPageSize),
      Item(pick(u"Скрыть с&одержание", u"Скрити &зміст"), kCmdMainContent),
      Item(u"В&ернуться", kCmdMainReturn),
      Item(series, kCmdMainSeries),
  };
  return menu;
}

MenuEntry* Menu::Find(int id) { return FindIn(bar_, id); }

const MenuEntry* Menu::Find(int id) const { return FindIn(const_cast<std::vector<MenuEntry>&>(bar_), id); }

bool Menu::Delete(int id) { return DeleteIn(bar_, id); }

std::string HardwareInfoPath(const std::string& program_folder) { return program_folder + "/hardinfo"; }

Menu BuildMenu(const SettingsStore& book_info, const MenuEnvironment& environment) {
  auto key = [&book_info](std::u16string_view name, bool fallback) {
    return book_info.GetBool(name, fallback);
  };
  Menu menu = Menu::Load(book_info.GetString(u"language", u"ru") == u"ua");
  std::vector<MenuEntry>& view = menu.bar()[kViewPopup].items;

  // Exit and shut-down: in the shut-down mode only the book's "menu-turnoff" decides.
  const bool exit_deleted =
      !(key(u"menu-exit", false) && !environment.turn_off_mode) && menu.Delete(kCmdExit);
  const bool turn_off_deleted = !key(u"menu-turnoff", environment.turn_off_mode) && menu.Delete(kCmdTurnOff);
  if (exit_deleted && turn_off_deleted) DeleteAt(view, 14);

  // The View entries removed here are counted: when all of them went, the separator left at
  // the top goes too.
  int view_deleted = 0;
  if (!key(u"menu-parents", false)) {
    DeleteAt(view, 12);
    ++view_deleted;
  }
  if (!key(u"menu-font", false)) {
    DeleteAt(view, 11);
    ++view_deleted;
  }

  if (!key(u"menu-main-pagesize", false)) menu.Delete(kCmdMainPageSize);
  if (!key(u"menu-main-content", false)) menu.Delete(kCmdMainContent);
  if (!key(u"menu-main-return", false)) menu.Delete(kCmdMainReturn);
  if (!key(u"menu-main-advertisement", true)) menu.Delete(kCmdMainSeries);

  int surfaces_deleted = 0;
  for (const auto& [name, id] :
       {std::pair{u"menu-sensor-computer", kCmdSensorComputer},
        std::pair{u"menu-sensor-table", kCmdSensorTable}, std::pair{u"menu-sensor-board", kCmdSensorBoard}}) {
    if (!key(name, false) && menu.Delete(id)) ++surfaces_deleted;
  }
  view_deleted += surfaces_deleted;
  if (surfaces_deleted == 3) DeleteAt(view, 0);

  for (const auto& [name, fallback, id] :
       {std::tuple{u"menu-pipkin", false, kCmdPipkin}, std::tuple{u"menu-pagesize", false, kCmdPageSize},
        std::tuple{u"menu-fullscreen", true, kCmdFullScreen},
        std::tuple{u"menu-content", true, kCmdHideContent},
        std::tuple{u"menu-content-wide", false, kCmdWideContent},
        std::tuple{u"menu-hide", false, kCmdHideMenu}, std::tuple{u"menu-return", false, kCmdReturn},
        std::tuple{u"menu-options", false, kCmdOptions}}) {
    if (!key(name, fallback) && menu.Delete(id)) ++view_deleted;
  }
  if (view_deleted == 13) DeleteAt(view, 0);

  // From the right, so that the positions stay valid.
  std::vector<MenuEntry>& bar = menu.bar();
  if (!key(u"menu-help", true)) DeleteAt(bar, kHelpPopup);
  if (!key(u"menu-audio", false)) DeleteAt(bar, kAudioPopup);
  if (!key(u"menu-tutor", true)) DeleteAt(bar, kViewPopup);
  if (!key(u"menu-book", false)) DeleteAt(bar, kBookPopup);

  const std::u16string series = book_info.GetString(u"menu-advertisement");
  if (!series.empty()) {
    if (MenuEntry* item = menu.Find(kCmdSeries)) item->label = BookLabel(series) + u"...";
    if (MenuEntry* item = menu.Find(kCmdMainSeries)) item->label = BookLabel(series);
  }
  const std::u16string return_text = book_info.GetString(u"menu-main-return-text");
  if (!return_text.empty()) {
    if (MenuEntry* item = menu.Find(kCmdMainReturn)) item->label = BookLabel(return_text);
  }

  if (!key(u"menu-help-instruction", true)) menu.Delete(kCmdInstruction);
  if (!key(u"menu-help-license", false)) menu.Delete(kCmdLicence);
  if (!key(u"menu-help-about", true)) menu.Delete(kCmdAbout);
  if (!key(u"menu-help-advertisement", true)) menu.Delete(kCmdSeries);
  if (!(key(u"menu-help-hardware", false) && environment.hardware_info)) menu.Delete(kCmdHardware);
  if (environment.administrator) menu.Delete(kCmdRestartAdmin);
  return menu;
}

void ReadStoredMarks(const SettingsStore& user_config, const SettingsStore& book_info, MenuMarks& marks) {
  marks.audio_volume = user_config.GetInt(u"audio-volume", 100);
  marks.sensor_type = user_config.GetInt(u"sensor-type", 1);
  marks.pipkin = user_config.GetBool(u"pipkin", book_info.GetBool(u"pipkin", true));
  marks.font_level = StoredFontLevel(user_config);
  marks.ukrainian = book_info.GetString(u"language", u"ru") == u"ua";
}

void ReadContentMarks(const ContentWidthModel& content_width, MenuMarks& marks) {
  marks.content_mode = content_width.mode();
  marks.next_content_index = ContentWidthModel::ModeIndex(content_width.NextMode(content_width.mode()));
  marks.hidden_allowed = (content_width.allowed() & kContentHidden) != 0;
}

bool IsInertItem(int id) {
  constexpr std::array kInert = {kCmdBookExit, kCmdForward, kCmdBack, kCmdNewFolder, kCmdDelete};
  return std::find(kInert.begin(), kInert.end(), id) != kInert.end();
}

bool IsMarkableItem(int id) {
  return VolumeOf(id) != 0 || SensorTypeOf(id) >= 0 || FontLevelOf(id) != 0 || id == kCmdPipkin ||
         id == kCmdPageSize || id == kCmdFullScreen || id == kCmdHideContent || id == kCmdWideContent;
}

void UpdateMenuMarks(Menu& menu, const MenuMarks& marks) {
  for (int step = 0; step < 5; ++step)
    Check(menu, kCmdVolume20 + step, marks.audio_volume == 20 * (step + 1));
  for (int type = 0; type < 3; ++type) Check(menu, kCmdSensorComputer + type, marks.sensor_type == type);
  Check(menu, kCmdPipkin, marks.pipkin);
  Check(menu, kCmdPageSize, marks.large_field);
  Check(menu, kCmdFullScreen, marks.full_screen);
  for (int id = kCmdFontLargest; id <= kCmdFontSmallest; ++id)
    Check(menu, id, FontLevelOf(id) == marks.font_level);
  Check(menu, kCmdHideContent, marks.content_mode == kContentHidden);
  Check(menu, kCmdWideContent, marks.content_mode == kContentWide);
  if (MenuEntry* item = menu.Find(kCmdMainPageSize))
    item->label = marks.large_field ? u"&Уменьшить поле" : u"&Увеличить поле";
  if (MenuEntry* item = menu.Find(kCmdMainContent))
    item->label = ContentItemLabel(marks.next_content_index, marks.hidden_allowed, marks.ukrainian).text;
}

std::vector<Accelerator> Accelerators() {
  return {{u"Ctrl+1", kCmdFontSmallest},
          {u"Ctrl+2", kCmdFontSmall},
          {u"Ctrl+3", kCmdFontMedium},
          {u"Ctrl+4", kCmdFontLarge},
          {u"Ctrl+5", kCmdFontLargest},
          {u"Ctrl+F", kCmdSearch},
          {u"Ctrl+Q", kCmdReturn},
          {u"Ctrl+Z", kCmdMainContent},
          {u"F1", kCmdInstruction},
          {u"F10", kCmdPageSize},
          {u"F11", kCmdFullScreen},
          // The marks keys: they change nothing outside the book's own marks.
          {u"Ctrl+B", kCmdBookmark},
          {u"Ctrl+W", kCmdMark},
          {u"Ctrl+E", kCmdAddToSummary},
          {u"Ctrl+C", kCmdCopy}};
}

std::u16string_view ItemShortcut(int id) {
  if (id == kCmdLoadMarks) return u"Ctrl+O";
  if (id == kCmdSaveMarks) return u"Ctrl+S";
  if (id == kCmdPrint) return u"Ctrl+P";
  return {};
}

int FontLevelOf(int id) {
  return id >= kCmdFontLargest && id <= kCmdFontSmallest ? 5 - (id - kCmdFontLargest) : 0;
}

int FontZoomPercent(int level) {
  constexpr std::array<int, 5> kZoom = {80, 90, 100, 115, 130};
  return level >= 1 && level <= 5 ? kZoom[static_cast<size_t>(level - 1)] : 100;
}

int StoredFontLevel(const SettingsStore& user_config) {
  const int level = user_config.GetInt(u"font-level", 3);
  return level >= 1 && level <= 5 ? level : 3;
}

int VolumeOf(int id) { return id >= kCmdVolume20 && id <= kCmdVolume100 ? 20 * (id - kCmdVolume20 + 1) : 0; }

int SensorTypeOf(int id) {
  return id >= kCmdSensorComputer && id <= kCmdSensorBoard ? id - kCmdSensorComputer : -1;
}

CommandAction DecideCommand(int id, const SettingsStore& book_info, const CommandGuards& guards) {
  using A = CommandAction;
  if (FontLevelOf(id) != 0) return A::kFontLevel;
  if (VolumeOf(id) != 0) return A::kVolume;
  if (SensorTypeOf(id) >= 0) return A::kSetSensor;
  switch (id) {
    case kCmdSearch:
      return book_info.GetBool(u"search", true) ? A::kToggleSearch : A::kNone;
    case kCmdPipkin:
      return A::kTogglePipkin;
    case kCmdPageSize:
    case kCmdMainPageSize:
      return book_info.GetBool(u"allow-pagesize", true) ? A::kToggleLargeField : A::kNone;
    case kCmdFullScreen:
      return book_info.GetBool(u"allow-fullscreen", true) && !guards.title_bar_option ? A::kToggleFullScreen
                                                                                      : A::kNone;
    case kCmdHideContent:
      return A::kHideContent;
    case kCmdWideContent:
      return A::kWideContent;
    case kCmdMainContent:
      return A::kCycleContent;
    case kCmdHideMenu:
      return A::kToggleMenu;
    case kCmdReturn:
    case kCmdMainReturn:
      return book_info.GetBool(u"allow-return", false) ? A::kReturn : A::kNone;
    case kCmdStatistics:
      return A::kStatistics;
    case kCmdPrint:
      return A::kPrint;
    case kCmdBookmark:
      return A::kBookmark;
    case kCmdMark:
      return A::kMarkPassage;
    case kCmdDeleteMark:
      return A::kDeleteMark;
    case kCmdAddToSummary:
      return A::kAddToSummary;
    case kCmdSummary:
      return A::kSummary;
    case kCmdNotes:
      return A::kNotes;
    case kCmdCopy:
      return A::kCopy;
    case kCmdLoadMarks:
      return A::kLoadMarks;
    case kCmdSaveMarks:
      return A::kSaveMarks;
    case kCmdParentOptions:
      return A::kParentMessage;
    case kCmdOptions:
      return A::kOptionsDialog;
    case kCmdTurnOff:
      return A::kTurnOff;
    case kCmdExit:
      return A::kExit;
    case kCmdAudioOpen:
      return A::kAudioOpen;
    case kCmdAudioStart:
      return A::kAudioStart;
    case kCmdAudioStop:
      return A::kAudioStop;
    case kCmdInstruction:
      return A::kHelp;
    case kCmdAbout:
    case kCmdLicence:
      return A::kHelpPage;
    case kCmdSeries:
    case kCmdMainSeries:
      return A::kSeries;
    case kCmdHardware:
      return A::kHardware;
    case kCmdRestartAdmin:
      return A::kRestartAdmin;
    default:
      return A::kNone;
  }
}

std::u16string_view HelpPageOf(int id) {
  if (id == kCmdAbout) return u"About.htm";
  if (id == kCmdLicence) return u"License.htm";
  return {};
}

SeriesPlan PlanSeries(const SettingsStore& book_info) {
  return {book_info.GetString(u"advertisement-link"), book_info.GetBool(u"advertisement-link-force", false)};
}

std::u16string HardwareInfoText(std::string_view bytes) {
  std::u16string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    text.push_back(
        static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
  }
  return text;
}

}  // namespace lumiread
