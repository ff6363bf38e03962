/*
 * Turns the process's arguments into a CommandLine. CLI11 takes the double-dash options and a book
 * argument is set aside. Everything else is rejoined into one Windows-style command line, whose
 * tail is scanned for "/"-options and "-monitor" forms by plain substring search. PlaceProgram
 * then settles the book's path and the program folder, which ReadProcessCommandLine makes the
 * current directory.
 */
#include "app/command_line.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/process.h"
#include "text/decimal_text.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

// Every "/"-option name; a process argument "/" + name, alone or followed by '=',
// is an option and never a path.
constexpr std::array<std::u16string_view, 15> kOptionNames = {
    u"start",  u"notitlebar", u"hidetitlebar", u"notaskbar", u"taskbar",
    u"nomenu", u"menu",       u"turnoffmode",  u"install",   u"nosplash",
    u"admin",  u"wine",       u"nokb",         u"delay",     u"monitor"};

// "/" + name, built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) on the
// concatenation of a literal and a string.
std::u16string SlashOption(std::u16string_view name) {
  std::u16string option;
  option.reserve(name.size() + 2);
  option.push_back(u'/');
  option.append(name);
  return option;
}

// Matches "/" + name anywhere in the tail, case-sensitively and whatever follows it, so "/menubar"
// also counts as "/menu".
bool HasFlag(std::u16string_view tail, std::u16string_view name) {
  return tail.find(SlashOption(name)) != std::u16string_view::npos;
}

// The position right after "/" + name + "=", or npos.
size_t ValueStart(std::u16string_view tail, std::u16string_view name) {
  std::u16string option = SlashOption(name);
  option.push_back(u'=');
  size_t at = tail.find(option);
  return at == std::u16string_view::npos ? at : at + option.size();
}

std::u16string StringValue(std::u16string_view tail, std::u16string_view name) {
  size_t start = ValueStart(tail, name);
  if (start == std::u16string_view::npos) return {};
  // The value runs to the next space or the tail's end: in " /start=a.htm /nosplash" it is
  // "a.htm". An absent option gives an empty string.
  size_t end = tail.find(u' ', start);
  return std::u16string(tail.substr(start, end == std::u16string_view::npos ? end : end - start));
}

int IntValue(std::u16string_view tail, std::u16string_view name, int fallback) {
  size_t start = ValueStart(tail, name);
  return start == std::u16string_view::npos ? fallback : ReadDecimal(tail.substr(start));
}

void ReadOptions(std::u16string_view tail, CommandLine& c) {
  c.start = StringValue(tail, u"start");
  c.no_title_bar = HasFlag(tail, u"notitlebar") || HasFlag(tail, u"hidetitlebar");
  c.no_task_bar = HasFlag(tail, u"notaskbar");
  c.task_bar = HasFlag(tail, u"taskbar");
  c.no_menu = HasFlag(tail, u"nomenu");
  c.menu_option = HasFlag(tail, u"menu");
  c.turn_off_mode = HasFlag(tail, u"turnoffmode");
  c.install = HasFlag(tail, u"install");
  c.splash = !HasFlag(tail, u"nosplash");
  c.admin = HasFlag(tail, u"admin");
  c.wine = HasFlag(tail, u"wine");
  c.keyboard = !HasFlag(tail, u"nokb");
  c.delay = IntValue(tail, u"delay", -1);
  // Later forms override earlier ones, each tested from monitor 1 to 4.
  c.monitor = IntValue(tail, u"monitor", 0);
  for (char16_t n = u'1'; n <= u'4'; ++n) {
    if (tail.find(std::u16string(u"-monitor ") + n) != std::u16string_view::npos) c.monitor = n - u'0';
  }
  // In " /monitor=2 -monitor 3 -monitor1" the value goes 2, then 3 from the spaced form, then 1
  // from the joined form.
  for (char16_t n = u'1'; n <= u'4'; ++n) {
    if (tail.find(std::u16string(u"-monitor") + n) != std::u16string_view::npos) c.monitor = n - u'0';
  }
  // A chosen monitor or start page turns the splash off whatever "/nosplash" says.
  if (c.monitor > 0 || !c.start.empty()) c.splash = false;
}

bool IsSlashOption(std::string_view argument) {
  if (argument.empty() || argument.front() != '/') return false;
  // With no '=', find gives npos and npos - 1 is a huge length, so the name runs to the end.
  // "/delay=5" gives "delay" and "/nokb" gives "nokb", matched case-sensitively.
  std::u16string name = Utf8ToUtf16(argument.substr(1, argument.find('=') - 1));
  return std::find(kOptionNames.begin(), kOptionNames.end(), name) != kOptionNames.end();
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view lower_suffix) {
  // The text must be strictly longer than the suffix, so ".vfs" alone is no book. Only the text
  // side is lowered, so lower_suffix must already be lowercase.
  return text.size() > lower_suffix.size() &&
         std::equal(lower_suffix.begin(), lower_suffix.end(), text.end() - lower_suffix.size(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// The first file of a volume set: a name with an extension of digits only ("book.001").
bool IsVolumeName(std::string_view argument) {
  const size_t dot = argument.rfind('.');
  // "book.001" passes; "book.1a", ".001", "book." and "dir/.001" do not.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == argument.size() || argument[dot - 1] == '/') {
    return false;
  }
  return std::all_of(argument.begin() + static_cast<ptrdiff_t>(dot) + 1, argument.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// An archive, the first volume of a set, or a book made for Windows: a program file with its
// archive appended.
bool IsBookArgument(std::string_view argument) {
  if (argument.empty() || argument.front() == '-' || IsSlashOption(argument)) return false;
  return EndsWithIgnoringCase(argument, ".vfs") || EndsWithIgnoringCase(argument, ".exe") ||
         IsVolumeName(argument);
}

}  // namespace

std::optional<std::u16string_view> ArgumentTail(std::u16string_view command_line) {
  size_t start;
  // A quoted program name ends after its closing quote, and without one there is no tail. An
  // unquoted name ends at the first space, which the tail keeps; "lumiread" alone yields nullopt.
  if (!command_line.empty() && command_line.front() == u'"') {
    start = command_line.find(u'"', 1);
    if (start != std::u16string_view::npos) ++start;
  } else {
    start = command_line.find(u' ');
  }
  if (start == std::u16string_view::npos) return std::nullopt;
  return command_line.substr(start);
}

CommandLine ParseCommandLine(std::u16string_view command_line) {
  CommandLine c;
  if (std::optional<std::u16string_view> tail = ArgumentTail(command_line)) {
    c.argument_tail = std::u16string(*tail);
    ReadOptions(*tail, c);
  }
  return c;
}

CommandLine ParseProcessArguments(const std::vector<std::string>& arguments) {
  CLI::App app;
  app.set_help_flag();
  app.allow_extras();
  std::string book, key, screenshot, pdf, go_to;
  app.add_option("--book", book);
  app.add_option("--key", key);
  app.add_option("--screenshot", screenshot);
  app.add_option("--pdf", pdf);
  app.add_option("--goto", go_to);
  bool verbose = false;
  app.add_flag("--verbose", verbose);
  std::string error;
  std::vector<std::string> rest;
  if (arguments.size() > 1) {
    // rend() - 1 leaves out the program name. With one argument or none, nothing is parsed and
    // rest stays empty.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend() - 1);  // CLI11 takes them reversed
    try {
      app.parse(reversed);
      // After an error, rest stays empty, so neither a book argument nor any text comes from the
      // arguments.
      rest = app.remaining();
    } catch (const CLI::Error& e) {
      // Without knowing which arguments were values, none is read as a "/"-option.
      error = e.what();
    }
  }

  std::string book_argument;
  std::string text;
  if (!arguments.empty()) {
    const std::string& program = arguments.front();
    // Quoting a program path that holds a space lets ArgumentTail find where it ends. With no
    // arguments, text stays empty and yields no tail.
    text = program.find(' ') == std::string::npos ? program : '"' + program + '"';
  }
  for (const std::string& argument : rest) {
    // Only the first book-like argument becomes the book; later ones are dropped and never reach
    // the text.
    if (IsBookArgument(argument)) {
      if (book_argument.empty()) book_argument = argument;
      continue;
    }
    text += ' ' + argument;
  }

  CommandLine c = ParseCommandLine(Utf8ToUtf16(text));
  c.book_path = book.empty() ? book_argument : book;
  c.key = key;
  c.screenshot = screenshot;
  c.pdf = pdf;
  c.goto_path = go_to;
  c.verbose = verbose;
  c.option_error = error;
  return c;
}

std::string FolderOfPath(const std::string& path) {
  // "/a/b.vfs" gives "/a", "/b.vfs" gives "/", and a name with no slash gives an empty folder.
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

void PlaceProgram(CommandLine& c, const std::string& program_path, const std::string& start_folder) {
  c.program_path = program_path;
  if (c.book_path.empty()) {
    c.program_folder = FolderOfPath(program_path);
    return;
  }
  // A relative book is joined to the start folder and normalized: "/home/u" with "../books/x.vfs"
  // gives "/home/books/x.vfs", whose folder becomes the program folder.
  if (c.book_path.front() != '/') {
    c.book_path = (std::filesystem::path(start_folder) / c.book_path).lexically_normal().string();
  }
  c.program_folder = FolderOfPath(c.book_path);
}

CommandLine ReadProcessCommandLine() {
  CommandLine c = ParseProcessArguments(ProcessArguments());
  std::error_code error;
  // If the current folder cannot be read, the start folder is empty and a relative book path stays
  // relative, only normalized.
  PlaceProgram(c, ExecutablePath(), std::filesystem::current_path(error).string());
  // Relative names ("*.vfs", helper programs) are resolved in the program's folder.
  // A folder that cannot be entered leaves the current directory as it was.
  if (!c.program_folder.empty()) {
    [[maybe_unused]] int entered = ::chdir(c.program_folder.c_str());
  }
  return c;
}

}  // namespace lumiread
