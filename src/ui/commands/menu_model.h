// The main window's menu bar without a toolkit: the two menus (Russian and Ukrainian) as
// loaded, the book's "menu-*" keys that strip them, the variable labels and check marks, the
// accelerators, and what each command does with its guards. The window renders the tree and
// dispatches the command ids; lumiread-book prints the same tree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumiread {

class ContentWidthModel;
class SettingsStore;

// Command ids of the menu items.
enum MenuCommand : int {
  kCmdSearch = 32771,
  kCmdInstruction = 32772,
  kCmdAbout = 32773,
  kCmdBookExit = 32774,
  kCmdPipkin = 32782,
  kCmdSummary = 32784,
  kCmdNotes = 32785,
  kCmdForward = 32787,
  kCmdBack = 32788,
  kCmdBookmark = 32789,
  kCmdAddToSummary = 32790,
  kCmdMark = 32791,
  kCmdSaveMarks = 32792,
  kCmdLoadMarks = 32793,
  kCmdDeleteMark = 32794,
  kCmdPrint = 32795,
  kCmdNewFolder = 32797,
  kCmdDelete = 32798,
  kCmdSeries = 32799,
  kCmdLicence = 32802,
  kCmdCopy = 32805,
  kCmdStatistics = 32807,
  kCmdParentOptions = 32808,
  kCmdMainReturn = 32810,
  kCmdMainSeries = 32811,
  kCmdMainContent = 32812,
  kCmdHideContent = 32814,
  kCmdMainPageSize = 32815,
  kCmdFontLargest = 32816,
  kCmdFontLarge = 32817,
  kCmdFontMedium = 32818,
  kCmdFontSmall = 32819,
  kCmdFontSmallest = 32820,
  kCmdRestartAdmin = 32821,
  kCmdPageSize = 32823,
  kCmdFullScreen = 32824,
  kCmdExit = 32826,
  kCmdWideContent = 32827,
  kCmdReturn = 32828,
  kCmdSensorComputer = 32829,
  kCmdSensorTable = 32830,
  kCmdSensorBoard = 32831,
  kCmdOptions = 32832,
  kCmdTurnOff = 32833,
  kCmdHideMenu = 32834,
  kCmdHardware = 32835,
  kCmdAudioOpen = 32837,
  kCmdAudioStart = 32838,
  kCmdAudioStop = 32839,
  kCmdVolume20 = 32840,
  kCmdVolume40 = 32841,
  kCmdVolume60 = 32842,
  kCmdVolume80 = 32843,
  kCmdVolume100 = 32844,
};

// One entry of a menu: an item with a command id, a popup with entries, or a separator.
// Labels keep the mnemonic "&" and the tab before the shown shortcut text.
struct MenuEntry {
  enum class Kind { kItem, kPopup, kSeparator };
  Kind kind = Kind::kItem;
  std::u16string label;
  int id = 0;
  bool checked = false;
  std::vector<MenuEntry> items;
  friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

class Menu {
 public:
  // The menu resource as loaded: 139 Ukrainian, 138 Russian.
  static Menu Load(bool ukrainian);

  const std::vector<MenuEntry>& bar() const { return bar_; }
  std::vector<MenuEntry>& bar() { return bar_; }

  // The first item with the id, searching popups depth first; null when there is none.
  MenuEntry* Find(int id);
  const MenuEntry* Find(int id) const;
  // Removes the first item with the id; false when there was none.
  bool Delete(int id);

 private:
  std::vector<MenuEntry> bar_;
};

// Bar positions of the popups as loaded.
inline constexpr int kBookPopup = 0;
inline constexpr int kViewPopup = 1;
inline constexpr int kAudioPopup = 2;
inline constexpr int kHelpPopup = 3;

// What besides BookInfo decides the menu.
struct MenuEnvironment {
  bool turn_off_mode = false;  // the "turnoffmode" command-line option
  bool administrator = false;  // the user already is one (root)
  bool hardware_info = false;  // the file "hardinfo" exists in the program's folder
};

// The file whose text the hardware item shows, in the program's folder (no trailing '/').
std::string HardwareInfoPath(const std::string& program_folder);

// The menu of the book: resource 139 when "language" is "ua", else 138, stripped by the
// book's "menu-*" keys, with the book's labels. Marks are not set (see UpdateMenuMarks).
Menu BuildMenu(const SettingsStore& book_info, const MenuEnvironment& environment);

// The settings the check marks and variable labels show.
struct MenuMarks {
  int audio_volume = 100;  // UserConfig "audio-volume"
  int sensor_type = 1;     // UserConfig "sensor-type"
  bool pipkin = true;      // UserConfig "pipkin", default BookInfo "pipkin"
  bool large_field = true;
  bool full_screen = false;
  int font_level = 3;  // 1 ... 5
  // The contents pane: its mode and the index of the mode after it (ContentWidthModel).
  int content_mode = 1;
  int next_content_index = 1;
  bool hidden_allowed = true;
  bool ukrainian = false;
  friend bool operator==(const MenuMarks&, const MenuMarks&) = default;
};

// The stored settings the marks read: volume, input surface, mascot, font level and the
// language; the window's state (large field, full screen, contents) is left as given.
void ReadStoredMarks(const SettingsStore& user_config, const SettingsStore& book_info, MenuMarks& marks);

// The contents pane's part of the marks: its mode, the mode after it, whether hiding is
// allowed.
void ReadContentMarks(const ContentWidthModel& content_width, MenuMarks& marks);

// The Book popup's items without an action (the exit, forward and back, folder items): they are
// shown disabled.
bool IsInertItem(int id);

// Whether the item can carry a check mark (volumes, surfaces, mascot, page size, full
// screen, font levels, the two contents items).
bool IsMarkableItem(int id);

// Sets every check mark and the variable labels of the page-size (32815) and the contents
// (32812) top-level items.
void UpdateMenuMarks(Menu& menu, const MenuMarks& marks);

// A key combination that runs a command whether or not its item is in the menu. Alt+F4 is
// left to the window manager, which closes the window as the exit item does.
struct Accelerator {
  std::u16string_view keys;  // in the form the menus show ("Ctrl+Z")
  int id;
};
std::vector<Accelerator> Accelerators();
// Keys that run a command only while its item is in the menu: loading and saving marks and
// printing open file or print dialogs, which a book offers with its Book popup ("menu-book")
// or not at all. Empty for other ids.
std::u16string_view ItemShortcut(int id);

// The font level of a font command (32816 ... 32820 give 5 ... 1), 0 for other ids.
int FontLevelOf(int id);
// The zoom of pages and the contents tree at a font level, in percent: 80, 90, 100, 115, 130;
// a level outside 1 ... 5 counts as 3.
int FontZoomPercent(int level);
// The stored font level (UserConfig "font-level"), 3 when missing or out of range.
int StoredFontLevel(const SettingsStore& user_config);
// The volume step of a volume command, 0 for other ids.
int VolumeOf(int id);
// The input surface (UserConfig "sensor-type") of a surface command, -1 for other ids.
int SensorTypeOf(int id);

// What a command does once its guard let it through.
enum class CommandAction {
  kNone,  // an item without an action, or a guard said no
  kToggleSearch,
  kSetSensor,
  kTogglePipkin,
  kToggleLargeField,
  kToggleFullScreen,
  kHideContent,  // ToggleMode hidden
  kWideContent,  // ToggleMode wide
  kCycleContent,
  kToggleMenu,
  kReturn,  // one level up in the contents
  kFontLevel,
  kStatistics,     // the parents' answer report
  kParentMessage,  // the text "Parent Options"
  kOptionsDialog,
  kTurnOff,
  kExit,
  kAudioOpen,
  kAudioStart,
  kAudioStop,
  kVolume,
  kHelp,      // the help contents
  kHelpPage,  // a help page (HelpPageOf)
  kSeries,
  kHardware,
  kRestartAdmin,
  kPrint,         // the page through the print dialog (a printer, or a PDF file)
  kBookmark,      // a bookmark of the current page
  kMarkPassage,   // a mark of the page's selected text
  kDeleteMark,    // the mark chosen in the marks tab
  kAddToSummary,  // the page's selected text to the summary
  kSummary,       // the summary dialog
  kNotes,         // the book's notes dialog
  kCopy,          // the page's selected text to the clipboard
  kLoadMarks,     // marks from a file the reader chooses
  kSaveMarks,     // the marks to a file the reader chooses
};

struct CommandGuards {
  bool title_bar_option = false;  // a title-bar command-line option is in force
};

// The action of a command id with the book's guards: "search", "allow-pagesize",
// "allow-fullscreen" (not while a title-bar option is in force), "allow-return".
CommandAction DecideCommand(int id, const SettingsStore& book_info, const CommandGuards& guards);

// The help page the help commands open: "About.htm", "License.htm"; empty for others.
std::u16string_view HelpPageOf(int id);

// The series command: open the link straight away ("advertisement-link-force"), or show
// the help page "sk.htm" first and the link only when that fails.
struct SeriesPlan {
  std::u16string link;  // "advertisement-link"; empty: none
  bool force_link = false;
  friend bool operator==(const SeriesPlan&, const SeriesPlan&) = default;
};
SeriesPlan PlanSeries(const SettingsStore& book_info);

// The text of "hardinfo": UTF-16 little-endian after a two-byte byte-order mark; an odd last
// byte is dropped, a file shorter than the mark gives an empty text.
std::u16string HardwareInfoText(std::string_view bytes);

}  // namespace lumiread
