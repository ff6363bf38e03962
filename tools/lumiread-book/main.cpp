// lumiread-book: the book model without a window. Shows the merged book settings, the
// table of contents, what navigation addresses and movie messages do, and the page the
// player assembles for an entry, saving the reader's state as the player does.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/book_stores.h"
#include "book-maker/book_commands.h"
#include "book/archive_book_source.h"
#include "folders/user_folders.h"
#include "lumiread-book/book_mount.h"
#include "lumiread-book/class_commands.h"
#include "lumiread-book/exit_codes.h"
#include "lumiread-book/help_command.h"
#include "lumiread-book/say_command.h"
#include "lumiread-book/search_command.h"
#include "lumiread-book/title_command.h"
#include "platform/process.h"
#include "redirect/placeholders.h"
#include "redirect/run_file_reader.h"
#include "session/book_session.h"
#include "text/text_codec.h"
#include "ui/commands/menu_model.h"
#include "ui/kiosk/hardware_info.h"
#include "ui/layout/content_width_model.h"
#include "ui/layout/font_zoom.h"
#include "ui/layout/window_mode.h"
#include "ui/movie/movie_sound.h"
#include "vfs/book_archive.h"
#include "vfs/vfs_error.h"

namespace lumiread {
namespace {

using nlohmann::json;

// What the page command says when the page became a short error page, and its exit status:
// the archive tools' codes for damaged data (4) and for memory (7), and 8 for a page past
// the size limit.
struct PageFailure {
  // The word printed after "error" in text output and under "error" in JSON; empty when the page
  // built normally.
  const char* name;
  int status;
};
// Maps how assembly failed to the word and exit status RunPage reports; RunPage uses the status as
// its own exit code.
PageFailure DescribePageError(PageError error) {
  switch (error) {
    case PageError::kDamaged:
      return {"damaged", 4};
    case PageError::kNoMemory:
      return {"no-memory", 7};
    case PageError::kTooLarge:
      return {"too-large", 8};
    // No failure gives an empty name and status 0, which RunPage returns as success and which
    // suppresses the error line in text output.
    case PageError::kNone:
      break;
  }
  return {"", 0};
}

// All UTF-16 text from the book model passes through here before it is printed or put into JSON.
std::string U8(std::u16string_view text) { return Utf16ToUtf8(text); }

// Everything before the last slash: "books/a.vfs" gives "books", and a bare "a.vfs" gives "." so
// the book's folder is the current one.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// One set of fields filled by every book-model subcommand; only one subcommand parses per run, so
// the fields never conflict.
struct Options {
  std::string book;
  std::string key_hex;
  bool json = false;
  // The start link name used by nav when from is empty; from overrides it with a title path.
  std::string start;
  std::string from;
  std::vector<std::string> steps;
  std::string title_path;
  bool small_field = false;
  std::optional<int> sensor;
  std::string session;
  std::string html_out;
  bool turn_off_mode = false;
  std::optional<bool> admin;
  // The title command's work-area default, also shown in its help through capture_default_str.
  std::string work_area = "1920x1080";
};

// The program around navigation when no window exists: the page is "assembled" as
// soon as an entry becomes current, which is when the player remembers the position.
class ToolHost : public NavigationHost {
 public:
  // The folder passed in is the book's own folder, which ProgramFolder hands to the session.
  explicit ToolHost(std::string program_folder) : program_folder_(std::move(program_folder)) {}

  // Only sets a flag; RunNav turns it into RememberPosition at the point where the player would
  // finish assembling a page.
  void EntryBecameCurrent(ContentNode*) override { assembly_pending_ = true; }
  void PlayWave(std::string_view) override {}
  // Nothing is opened: the path goes to standard error and the call reports success so navigation
  // continues as if it had opened.
  bool OpenFile(const std::string& path) override {
    std::cerr << "lumiread-book: would open " << path << "\n";
    return true;
  }
  // Messages meant for a dialog become one line on standard error, caption first.
  void ShowMessage(const std::u16string& text, const std::u16string& caption) override {
    std::cerr << U8(caption) << ": " << U8(text) << "\n";
  }
  SettingsStore& BookState() override { return GetBookState(); }
  // The reader's state is saved as the player saves it; a failed save is reported but does not
  // change the exit status.
  void SaveBookState() override {
    if (!lumiread::SaveBookState()) std::cerr << "lumiread-book: cannot save " << BookStatePath() << "\n";
  }
  std::string ProgramFolder() override { return program_folder_; }
  // The tool never shuts down mid-navigation, so the session never sees a closing program.
  bool Closing() override { return false; }

  // True once after an entry became current.
  bool TakeAssembly() { return std::exchange(assembly_pending_, false); }

 private:
  std::string program_folder_;
  bool assembly_pending_ = false;
};

// The mounted book as the player opens it.
struct ToolBook {
  explicit ToolBook(const Options& options) : host(FolderOf(options.book)) {}

  // Members are built in declaration order, so source and host exist before session takes
  // references to them; reordering them would hand session unbuilt objects.
  ArchiveBookSource source{*GetBookArchive(), GetBookInfo()};
  ToolHost host;
  BookSession session{source, host};
};

// Mounts the book named on the command line; prints why not and returns the exit status.
int RunInfo(const Options& options) {
  // Prints the book settings as merged by the mount, as key=value lines or one JSON object; it can
  // only succeed and returns 0.
  const SettingsStore& info = GetBookInfo();
  if (options.json) {
    json out = json::object();
    for (const auto& [key, value] : info.entries()) out[U8(key)] = U8(value);
    std::cout << out.dump(2) << "\n";
  } else {
    for (const auto& [key, value] : info.entries()) std::cout << U8(key) << "=" << U8(value) << "\n";
  }
  return 0;
}

// Counts parent links up to the root, so a top-level node has depth 0 and a child of it has depth
// 1.
int Depth(const ContentNode& node) {
  int depth = 0;
  for (const ContentNode* p = node.parent; p != nullptr; p = p->parent) ++depth;
  return depth;
}

// Finds the key of the node's shared entry by comparing addresses, not contents; a node without
// one, or with one not in the map, gives an empty string.
std::string CommonKey(const ContentTree& tree, const ContentNode& node) {
  for (const auto& [key, entry] : tree.common_entries()) {
    if (&entry == node.common) return U8(key);
  }
  return {};
}

int RunToc(const Options& options) {
  ToolBook book(options);
  // The reference stays valid across LoadContents, which fills this same tree.
  const ContentTree& tree = book.session.contents();
  if (!book.session.LoadContents(nullptr)) {
    std::cerr << "lumiread-book: the book has no contents file\n";
    // A book without contents exits with the archive tools' not-found status.
    return static_cast<int>(VfsError::kNotFound);
  }
  json out = json::array();
  // Text output has one line per node: index, depth, title path, common key and folders, separated
  // by tabs.
  for (const ContentNode& node : tree.nodes()) {
    const std::string path = U8(tree.GetTitlePath(&node));
    const std::string common = CommonKey(tree, node);
    if (options.json) {
      out.push_back({{"index", node.index},
                     {"depth", Depth(node)},
                     {"title", U8(node.title)},
                     {"path", path},
                     {"common", node.common ? json(common) : json(nullptr)},
                     {"folders", U8(node.folders)}});
    } else {
      std::cout << node.index << "\t" << Depth(node) << "\t" << path << "\t" << common << "\t"
                << U8(node.folders) << "\n";
    }
  }
  if (options.json) std::cout << out.dump(2) << "\n";
  return 0;
}

// These three prefixes are handled as movie messages; every other step is treated as an address.
bool IsMovieMessage(const std::string& step) {
  return step.starts_with("session=") || step.starts_with("cmd=") || step.starts_with("StoreInfo=");
}

int RunNav(const Options& options) {
  ToolBook book(options);
  const ContentTree& tree = book.session.contents();
  Navigation& navigation = book.session.navigation();
  AddressHandler& addresses = book.session.addresses();
  if (!book.session.LoadContents(nullptr)) {
    std::cerr << "lumiread-book: the book has no contents file\n";
    return static_cast<int>(VfsError::kNotFound);
  }
  // With --from the start link is not used; when the title path matches no entry, navigation goes
  // to the root instead.
  if (!options.from.empty()) {
    if (navigation.FindByTitlePath(Utf8ToUtf16(options.from)) == nullptr) navigation.GoRoot();
  } else {
    // An empty --start still goes through OpenStartPage, which picks the start page from the
    // book's own links.
    navigation.OpenStartPage(Utf8ToUtf16(options.start));
  }
  // The player remembers the position at the end of every page assembly.
  auto assemble = [&] {
    // TakeAssembly clears the flag, so the position is remembered once per entry change and not
    // again after steps that left the entry as it was.
    if (book.host.TakeAssembly()) navigation.RememberPosition();
  };
  assemble();

  // The start position is read after the first assemble, so it is the entry that opening actually
  // reached.
  json out = {{"start", U8(tree.GetTitlePath())}, {"steps", json::array()}};
  if (!options.json) std::cout << "start\t" << U8(tree.GetTitlePath()) << "\n";
  for (const std::string& step : options.steps) {
    bool taken = true;
    if (IsMovieMessage(step)) {
      // Movie messages travel as 8-bit Windows-1251 text, so the UTF-8 step is converted through
      // UTF-16; a movie message always counts as taken.
      addresses.HandleMovieMessage(Utf16ToCp1251(Utf8ToUtf16(step)));
    } else {
      // An address counts as taken only when the handler reports that it handled it.
      taken = addresses.HandleUrl(Utf8ToUtf16(step));
    }
    // Assembly runs after each step, before the current position is read, as in the player.
    assemble();
    const std::string current = U8(tree.GetTitlePath());
    if (options.json) {
      out["steps"].push_back({{"step", step}, {"taken", taken}, {"current", current}});
    } else {
      std::cout << (taken ? "taken" : "not-taken") << "\t" << current << "\n";
    }
  }
  if (options.json) std::cout << out.dump(2) << "\n";
  return 0;
}

// A page view with its browser that remembers what it was told to load.
class ToolPageView : public PageView {
 public:
  // Claims an HTML view so assembly can choose HTML pages; the movie loaders only record the names
  // and flashvars that RunPage prints.
  bool HasHtmlView() const override { return true; }
  void LoadMainMovie(const std::string& name, const std::string& flashvars) override {
    main_movie = name;
    main_flashvars = flashvars;
  }
  void LoadLeftButtonMovie(const std::string& name, const std::string& flashvars) override {
    button_movie = name;
    left = flashvars;
  }
  // The right button movie's name is dropped because the left one's name is the one checked for
  // sound.
  void LoadRightButtonMovie(const std::string&, const std::string& flashvars) override { right = flashvars; }
  void SetAspectRatio(int, int) override {}
  void SetButtonLayout(bool) override {}
  void ShowMovie() override {}
  void ShowHtml() override {}
  void StopMainMovie() override {}
  // Reports every HTML navigation as done without loading anything.
  bool NavigateHtml(const std::string&) override { return true; }

  std::string main_movie, main_flashvars, button_movie, left, right;
};

// A frame with no window: the timer and pane calls do nothing.
class ToolPageFrame : public PageFrame {
 public:
  void StartDelayTimer(int) override {}
  void HideContentPane() override {}
  void ShowContentPane() override {}
};

// The page file's bytes as the browser would read them: through the placeholder.
std::optional<std::string> ReadExposedFile(const std::string& path) {
  // The page is read through the run-file reader, the same path the browser takes, so placeholders
  // are resolved as in the player.
  RunFileReader reader;
  if (!reader.Open(path)) return std::nullopt;
  std::string content;
  // Reads in 64 KiB chunks until Read returns 0 at the end.
  char buffer[1 << 16];
  ssize_t n;
  while ((n = reader.Read(buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<size_t>(n));
  // A read error returns no content at all, even when part of the file was read.
  if (n < 0) return std::nullopt;
  return content;
}

// Writes the HTML bytes unchanged in binary mode; false when the file cannot be opened, fully
// written or closed.
bool WriteHtml(const std::string& path, const std::string& html) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(html.data(), 1, html.size(), file) == html.size();
  // fclose is evaluated first, so the file is closed even after a short write.
  return std::fclose(file) == 0 && written;
}

// Assembles one entry's page and prints what the player would load; the exit status comes from how
// assembly went.
int RunPage(const Options& options) {
  ToolBook book(options);
  ToolPageView view;
  ToolPageFrame frame;
  PageState& state = book.session.page();
  // Page state is set before the assembler is built; the default large field tries data2.htm
  // before data.htm.
  state.large_field = !options.small_field;
  state.exchange.session = Utf8ToUtf16(options.session);
  SettingsStore& user_config = GetUserConfig();
  // The sensor type goes into the user's settings before the page services are made from them.
  if (options.sensor) user_config.SetInt(u"sensor-type", *options.sensor);
  const CommandLine command_line;
  PageAssembler assembler(book.session.PageServicesFor(book.source.archive(), user_config, command_line, view,
                                                       frame, GetRunFolder()),
                          state);

  if (!book.session.LoadContents(nullptr)) {
    std::cerr << "lumiread-book: the book has no contents file\n";
    return static_cast<int>(VfsError::kNotFound);
  }
  // The title path must match an entry exactly; there is no fallback to the root as in nav.
  ContentNode* entry = book.session.navigation().FindByTitlePath(Utf8ToUtf16(options.title_path));
  if (entry == nullptr) {
    std::cerr << "lumiread-book: no entry " << options.title_path << "\n";
    return static_cast<int>(VfsError::kNotFound);
  }
  assembler.AssemblePage(entry);
  // Read before WithdrawAll below, since the page file is read through its placeholder and the
  // withdrawal removes it.
  const std::optional<std::string> html = ReadExposedFile(state.page_path);
  // Whether each movie the page loads can make a sound, as its window decides for its looks.
  const auto sound_of = [&](const std::string& movie) -> std::string {
    // A movie name is checked only when one was loaded: "" for none, "missing" when the assembler
    // cannot read it, else "may" or "none".
    if (movie.empty()) return {};
    const PageFile file = assembler.ReadPageFile(movie);
    if (!file.valid()) return "missing";
    return MayMakeSound(file.view()) ? "may" : "none";
  };
  // Both sounds are checked before the withdrawal for the same reason as the HTML read.
  const std::string movie_sound = sound_of(view.main_movie);
  const std::string button_sound = sound_of(view.button_movie);
  // The player withdraws every placeholder at exit, and the remover has deleted them before the
  // run folder goes with the user folders.
  WithdrawAll();
  AwaitRemovals();
  // Written from the copy taken earlier; when that read failed the file is written empty, and a
  // write failure exits with the usage status even if the page had failed.
  if (!options.html_out.empty() && !WriteHtml(options.html_out, html.value_or(std::string()))) {
    std::cerr << "lumiread-book: cannot write " << options.html_out << "\n";
    return kUsageError;
  }

  json folders = json::array();
  for (const std::u16string& folder : state.page_folder_list) folders.push_back(U8(folder));
  json settings = json::object();
  for (const auto& [key, value] : state.page_settings.entries()) settings[U8(key)] = U8(value);
  // Empty when the page loaded no button movie.
  const std::string& left = view.left;
  const std::string& right = view.right;
  // The exit status below is this failure's status, so a page that became an error page still
  // prints everything but exits non-zero.
  const PageFailure failure = DescribePageError(state.error);
  if (options.json) {
    const json out = {{"kind", state.is_html_page ? "html" : "movie"},
                      {"folders", folders},
                      {"settings", settings},
                      {"swf", U8(state.movie_swf_name)},
                      {"flashvars", view.main_flashvars},
                      {"bt", {left, right}},
                      {"sound", {{"swf", movie_sound}, {"bt", button_sound}}},
                      {"page_file", state.page_path},
                      {"error", failure.name}};
    // Flashvars are 8-bit text: bytes that are not UTF-8 show as U+FFFD.
    std::cout << out.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
    // JSON output always includes "error", empty when the page built normally.
    return failure.status;
  }
  std::cout << "kind\t" << (state.is_html_page ? "html" : "movie") << "\n";
  for (const std::u16string& folder : state.page_folder_list) std::cout << "folder\t" << U8(folder) << "\n";
  for (const auto& [key, value] : state.page_settings.entries()) {
    std::cout << "setting\t" << U8(key) << "=" << U8(value) << "\n";
  }
  std::cout << "swf\t" << U8(state.movie_swf_name) << "\n"
            << "flashvars\t" << view.main_flashvars << "\n"
            << "bt-left\t" << left << "\n"
            << "bt-right\t" << right << "\n"
            << "swf-sound\t" << movie_sound << "\n"
            << "bt-sound\t" << button_sound << "\n"
            << "page_file\t" << state.page_path << "\n";
  // Text output adds the error line only on failure.
  if (failure.status != 0) std::cout << "error\t" << failure.name << "\n";
  return failure.status;
}

// Popups carry a null id and their nested items; plain items carry their command id; separators
// are a bare marker.
json MenuJson(const std::vector<MenuEntry>& entries) {
  json out = json::array();
  for (const MenuEntry& entry : entries) {
    if (entry.kind == MenuEntry::Kind::kSeparator) {
      out.push_back({{"separator", true}});
    } else if (entry.kind == MenuEntry::Kind::kPopup) {
      out.push_back({{"label", U8(entry.label)},
                     {"id", nullptr},
                     {"checked", entry.checked},
                     {"items", MenuJson(entry.items)}});
    } else {
      out.push_back(
          {{"label", U8(entry.label)}, {"id", static_cast<int>(entry.id)}, {"checked", entry.checked}});
    }
  }
  return out;
}

// One line per entry, indented by depth: the label with the tab shown as "\t", the command id
// and "*" for a check mark; separators as "-".
void PrintMenu(const std::vector<MenuEntry>& entries, int depth) {
  for (const MenuEntry& entry : entries) {
    // Two spaces per depth level: a depth-2 entry starts with four spaces.
    std::string line(static_cast<size_t>(depth) * 2, ' ');
    if (entry.kind == MenuEntry::Kind::kSeparator) {
      std::cout << line << "-\n";
      continue;
    }
    // A label's own tab would clash with the tab separators, so a label "Open\tCtrl+O" with id 5,
    // checked, at depth 0 prints as "Open\\tCtrl+O", a tab, 5, a tab, "*".
    for (char c : U8(entry.label)) line += c == '\t' ? std::string("\\t") : std::string(1, c);
    // Only plain items show an id; popups have none to show.
    if (entry.kind == MenuEntry::Kind::kItem) line += "\t" + std::to_string(static_cast<int>(entry.id));
    if (entry.checked) line += "\t*";
    std::cout << line << "\n";
    // Children of a popup follow directly under it, one level deeper.
    if (entry.kind == MenuEntry::Kind::kPopup) PrintMenu(entry.items, depth + 1);
  }
}

// The menu bar the player builds for the book at start-up: none when the book has no menu.
int RunMenu(const Options& options) {
  const SettingsStore& book_info = GetBookInfo();
  CommandLine command_line;
  command_line.turn_off_mode = options.turn_off_mode;
  std::vector<MenuEntry> bar;
  // The chrome decision uses the same book settings and /turnoffmode flag as the player; when it
  // builds no menu the output is an empty list or no lines.
  if (DecideChrome(book_info, command_line).build_menu) {
    MenuEnvironment environment;
    environment.turn_off_mode = options.turn_off_mode;
    // Without --admin or --no-admin the optional stays empty and the process's own rights decide.
    environment.administrator = options.admin.value_or(IsAdministrator());
    std::error_code error;
    // The error_code overload keeps a failed check from throwing; any error counts as no hardware
    // info file.
    environment.hardware_info = std::filesystem::exists(HardwareInfoPath(FolderOf(options.book)), error);
    Menu menu = BuildMenu(book_info, environment);
    MenuMarks marks;
    // Marks are gathered from stored settings, the stored font level and the book's content width
    // before one UpdateMenuMarks call applies them all.
    ReadStoredMarks(GetUserConfig(), book_info, marks);
    marks.font_level = StoredFontLevel(GetUserConfig());
    ReadContentMarks(ContentWidthModelFromBook(book_info), marks);
    UpdateMenuMarks(menu, marks);
    bar = menu.bar();
  }
  if (options.json) {
    std::cout << MenuJson(bar).dump(2) << "\n";
  } else {
    PrintMenu(bar, 0);
  }
  return 0;
}

// Help texts of options that several commands take.
constexpr const char* kBookHelp = "a .vfs file, the first file of a volume set, or a program file";
constexpr const char* kKeyHelp =
    "archive key as 64 hex digits (default: $LUMIREAD_ARCHIVE_KEY, else built in)";

// Builds the command line, runs the one subcommand given, and returns its exit status.
int Main(int argc, char** argv) {
  CLI::App app{"The book model of a Lumiread book without a window"};
  app.require_subcommand(1);
  Options options;
  // Every book-model subcommand gets the same BOOK, --key and --json, all writing into the one
  // Options.
  auto common = [&](CLI::App* command) {
    command->add_option("BOOK", options.book, kBookHelp)->required();
    command->add_option("--key", options.key_hex, kKeyHelp);
    command->add_flag("--json", options.json, "print JSON");
    return command;
  };
  CLI::App* info = common(app.add_subcommand("info", "the merged book settings"));
  CLI::App* toc = common(app.add_subcommand("toc", "the table of contents"));
  CLI::App* nav =
      common(app.add_subcommand("nav", "open the start page, then apply addresses and movie messages"));
  nav->add_option("--start", options.start, "name of a start link in /book/link.txt");
  nav->add_option("--from", options.from, "title path to start from instead of the stored position");
  nav->add_option("STEP", options.steps, "go://..., inner://..., session=..., cmd=..., StoreInfo=...");
  CLI::App* page =
      common(app.add_subcommand("page",
                                "assemble the page of an entry as the player does (exit 4 damaged, 7 out of "
                                "memory, 8 too large: the page became an error page)"));
  page->add_option("TITLEPATH", options.title_path, "title path of the entry, such as /Chapter 1/Task")
      ->required();
  page->add_flag("--small-field", options.small_field, "the page-size toggle off: data.htm before data2.htm");
  page->add_option("--sensor", options.sensor, "the user's sensor-type (0 computer, 1 table, 2 board)");
  page->add_option("--session", options.session, "the session text movies set");
  page->add_option("--html", options.html_out, "write the final page HTML to this file");
  CLI::App* menu = common(app.add_subcommand("menu", "the menu bar the player builds for the book"));
  menu->add_flag("--turnoffmode", options.turn_off_mode, "as with the player's /turnoffmode option");
  // The "!" form makes --no-admin store false into the same optional, so both flags set it and
  // neither leaves it empty.
  menu->add_flag("--admin,!--no-admin", options.admin,
                 "the user counts as an administrator or not (default: whether the tool runs as root)");
  CLI::App* title = common(app.add_subcommand("title", "what the title screen shows for the book"));
  title->add_option("--work-area", options.work_area, "the desktop's work area as WIDTHxHEIGHT")
      ->capture_default_str();

  // The commands of other files take plain options: the tool's whole command line is read here.
  BookMakerOptions maker;
  CLI::App* make =
      app.add_subcommand("make", "convert a readable book source into the book's encodings and pack it");
  make->add_option("SRC_DIR", maker.source, "the book's source: the folder holding book/ (and title/)")
      ->required();
  make->add_option("OUT", maker.out, "the book file to write, such as mybook.vfs")->required();
  CLI::App* check =
      app.add_subcommand("check", "report broken pages, links, moves, files and settings of a book");
  check->add_option("BOOK_OR_SRC_DIR", maker.source, "a packed book, or a book source folder")->required();
  check->add_flag("--json", maker.json, "print a JSON list of {level, kind, path, detail}");
  // make and check share one BookMakerOptions, so the key option writes into the same field for
  // both.
  for (CLI::App* command : {make, check}) {
    command->add_option("--key", maker.key_hex, kKeyHelp);
  }

  SearchOptions search_options;
  CLI::App* search = app.add_subcommand("search",
                                        "the entries whose title or page holds every word of the query, "
                                        "best first (exit 9: no index could be had)");
  search->add_option("BOOK", search_options.book, kBookHelp)->required();
  search->add_option("QUERY", search_options.query, "words; letter case and word endings do not matter")
      ->required();
  search->add_option("--key", search_options.key_hex, kKeyHelp);
  search->add_option("--limit", search_options.limit, "the most hits to print")->capture_default_str();
  search->add_flag("--json", search_options.json, "print a JSON list of {path, title, snippet}");
  HelpOptions help_options;
  CLI::App* help = app.add_subcommand(
      "help",
      "the book's help file as the help window reads it: its contents, or one page's bytes (exit 4 damaged, "
      "5 no help file or no such page, 10 no help reader program)");
  help->add_option("BOOK", help_options.book, kBookHelp)->required();
  help->add_option("--key", help_options.key_hex, kKeyHelp);
  help->add_flag("--json", help_options.json,
                 "print JSON {file, pages, default, contents: [{depth, title, page}]}");
  help->add_option("--page", help_options.page, "write this page's bytes, such as /html/About.htm")
      ->excludes("--json");

  SayOptions say_options;
  CLI::App* say =
      app.add_subcommand("say",
                         "a page read aloud: its text, the sentences and words with the sample where "
                         "each begins, the sound (exit 10: no voice, 11: the WAV cannot be written)");
  say->add_option("BOOK", say_options.book, kBookHelp)->required();
  say->add_option("TITLEPATH", say_options.title_path, "title path of the entry, such as /Chapter 1/Task")
      ->required();
  say->add_option("--key", say_options.key_hex, kKeyHelp);
  say->add_option("--wav", say_options.wav, "write the sound to this WAV file");
  say->add_flag("--json", say_options.json,
                "print JSON: {voice, rate, text, samples, sentences: [{..., words}]}");
  ClassShipOptions ship_options;
  CLI::App* class_ship = app.add_subcommand(
      "class-ship",
      "ship this user's (or a pupil's) answers of the book to the class database now, as the player "
      "does, and print how many were new (exit 12: the server failed, 13: its tables are of another "
      "version, 14: the files failed)");
  ClassReportOptions report_options;
  CLI::App* class_report = app.add_subcommand(
      "class-report",
      "the teacher's report from the class database: per pupil and exercise the tries, right "
      "answers, last answer and time (exit 12: the server failed, 13: its tables are of another "
      "version)");
  constexpr const char* kDbHelp =
      "the class database as libpq takes it (\"host=... dbname=... user=...\" or postgresql://...); the "
      "password from ~/.pgpass, PGPASSWORD or the string; TLS unless the server is on this machine";
  class_ship->add_option("BOOK", ship_options.book, kBookHelp)->required();
  class_ship->add_option("--key", ship_options.key_hex, kKeyHelp);
  class_ship->add_option("--pupil", ship_options.pupil,
                         "a pupil of a shared account (default: the account's own)");
  class_ship->add_option("--db", ship_options.connection, kDbHelp)->required();
  class_ship->add_flag("--json", ship_options.json,
                       "print JSON {new, known, conflicting: [journal offsets]}");
  class_report->add_option("--db", report_options.connection, kDbHelp)->required();
  class_report->add_option("--class", report_options.class_name, "only this class");
  class_report->add_option("--book", report_options.book, "only this book (its digest)");
  // The --json flag is created inside the excludes call, which receives its pointer, so --csv and
  // --json cannot both be given.
  class_report->add_flag("--csv", report_options.csv, "print the CSV the parents' report writes")
      ->excludes(
          class_report->add_flag("--json", report_options.json, "print JSON {books, pupils, exercises}"));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help or the parse error; help requests return 0 and every other parse
    // failure returns the usage status.
    const int status = app.exit(e);
    return status == 0 ? 0 : kUsageError;
  }
  // These commands take their own option structs and run before the book is mounted here; RunSay,
  // for one, mounts the book itself.
  if (make->parsed()) return RunMake(maker);
  if (check->parsed()) return RunCheck(maker);
  if (search->parsed()) return RunSearch(search_options);
  if (help->parsed()) return RunHelp(help_options);
  if (say->parsed()) return RunSay(say_options);
  if (class_ship->parsed()) return RunClassShip(ship_options);
  if (class_report->parsed()) return RunClassReport(report_options);
  // The remaining commands share one mounted book; a failed mount returns the mount's status and
  // skips the releases below.
  if (const int status = MountBook(options.book, options.key_hex); status != 0) return status;
  // Stays the usage status only if no book-model subcommand matched.
  int status = kUsageError;
  if (info->parsed()) status = RunInfo(options);
  if (toc->parsed()) status = RunToc(options);
  if (nav->parsed()) status = RunNav(options);
  if (page->parsed()) status = RunPage(options);
  if (menu->parsed()) status = RunMenu(options);
  if (title->parsed()) status = RunTitle(options.book, options.work_area, options.json);
  // The archive is released before the user folders, after the chosen command finished.
  ReleaseBookArchive();
  ReleaseUserFolders();
  return status;
}

}  // namespace
}  // namespace lumiread

int main(int argc, char** argv) { return lumiread::Main(argc, argv); }
