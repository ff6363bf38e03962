// The command-line record: the "/"-options books and their launchers pass, read by plain
// substring search in the text after the program name, and the player's own
// Linux-style options, taken out of the arguments before that search.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumiread {

struct CommandLine {
  std::u16string start;        // "/start=": link name of the first page
  bool no_title_bar = false;   // "/notitlebar" or "/hidetitlebar"
  bool no_task_bar = false;    // "/notaskbar"
  bool task_bar = false;       // "/taskbar"
  bool no_menu = false;        // "/nomenu"
  bool menu_option = false;    // "/menu"
  bool turn_off_mode = false;  // "/turnoffmode"
  bool install = false;        // "/install"
  bool splash = true;          // cleared by "/nosplash", a start page or a monitor choice
  bool admin = false;          // "/admin"
  bool wine = false;           // "/wine"
  bool keyboard = true;        // cleared by "/nokb"
  int delay = -1;              // "/delay=": start delay in tenths of a second
  int monitor = 0;             // "/monitor=", "-monitor N", "-monitorN": counted from 1

  // The text after the program name; nullopt when there is none.
  std::optional<std::u16string> argument_tail;
  std::string program_path;  // the program file
  // Where "start:" addresses, "hardinfo" and the programs beside the player are found, and the
  // current directory: the named book's folder, else program_path up to its last '/' (empty when
  // it has none). A book made for Windows keeps them beside itself, wherever the player is.
  std::string program_folder;

  // The player's own options: "--book PATH" or a positional "*.vfs", "*.exe" (a book made for
  // Windows) or "*.001" argument (a volume set named by its first file, any number of digits),
  // made absolute when the record is built,
  // "--key HEX", "--screenshot OUT.png", "--pdf OUT.pdf", "--goto TITLEPATH" (also
  // "--name=value").
  std::string book_path;
  std::string key;
  std::string screenshot;
  std::string pdf;  // the first page written as a PDF, as --screenshot writes a picture
  std::string goto_path;
  bool verbose = false;      // "--verbose": addresses refused by the closed room are logged
  std::string option_error;  // why the player's own options could not be read; empty when fine
};

// The text after the program name: after the closing double quote when the command
// line starts with one (nullopt without a closing quote), else from the first blank
// on, the blank included (nullopt without a blank).
std::optional<std::u16string_view> ArgumentTail(std::u16string_view command_line);

// The options of a whole command line (program name first); program path and folder
// stay empty.
CommandLine ParseCommandLine(std::u16string_view command_line);

// The options of a process's arguments (program name first): the player's own
// options and their values are taken out first, so that the slashes of a path never
// read as "/"-options; the rest is joined with blanks (the program name quoted when
// it holds a blank) and read by ParseCommandLine.
CommandLine ParseProcessArguments(const std::vector<std::string>& arguments);

// The folder part of a path: up to, not including, its last '/'; empty without one.
std::string FolderOfPath(const std::string& path);

// Sets program_path, and program_folder from it or, for a book opened by path, from the book's
// path, which is first made absolute against start_folder (the directory the player was started
// in) when it is relative.
void PlaceProgram(CommandLine& c, const std::string& program_path, const std::string& start_folder);

// The record of this process's arguments and program file (PlaceProgram); reading it makes the
// program folder the current directory. The main frame may then clear no_title_bar and no_menu.
CommandLine ReadProcessCommandLine();

}  // namespace lumiread
