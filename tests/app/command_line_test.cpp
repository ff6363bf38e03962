/*
 * Tests command-line reading in four stages. ArgumentTail finds where the program name ends,
 * whether quoted or not. ParseCommandLine searches that tail for the player's slash options.
 * ParseProcessArguments first removes its own double-dash options and a positional book path, then
 * rebuilds the tail from what is left. PlaceProgram and ReadProcessCommandLine settle the program
 * path, the book path and the working folder. Options and Expect let each table case compare every
 * option field against a default CommandLine changed in only the fields that case names.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <tuple>

#include "platform/process.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

// Start is converted to UTF-8 so a mismatch prints readably. argument_tail, book_path and the
// other path fields are not in the tuple, so tests that need them check them separately.
auto Options(const CommandLine& c) {
  return std::tuple(Utf16ToUtf8(c.start), c.no_title_bar, c.no_task_bar, c.task_bar, c.no_menu, c.menu_option,
                    c.turn_off_mode, c.install, c.splash, c.admin, c.wine, c.keyboard, c.delay, c.monitor);
}

// Applies change to a default-constructed CommandLine, so an empty case ({}) means every option is
// left at its default.
CommandLine Expect(const std::function<void(CommandLine&)>& change) {
  CommandLine c;
  change(c);
  return c;
}

TEST(ArgumentTailTest, FollowsTheProgramNameRules) {
  // A tail of nullopt means the line has no tail: a bare program name, an empty line, or an
  // opening quote that is never closed. A closed quoted name with nothing after it gives an empty
  // tail instead. Blanks before the first option stay in the tail.
  struct Case {
    std::u16string line;
    std::optional<std::u16string> tail;
  } cases[] = {
      {u"player", std::nullopt},
      {u"", std::nullopt},
      {u"player /nosplash", u" /nosplash"},
      {u"player  two  blanks", u"  two  blanks"},
      {u"\"/opt/my books/player\" /menu", u" /menu"},
      {u"\"/opt/my books/player\"/admin", u"/admin"},
      {u"\"player\"", u""},
      {u"\"unclosed /menu", std::nullopt},
  };
  // Each line goes through ArgumentTail and through ParseCommandLine, so the two must agree on
  // where the tail starts.
  for (const Case& c : cases) {
    std::optional<std::u16string_view> tail = ArgumentTail(c.line);
    // The string_view result is copied into an owned optional string so it can be compared with
    // the expected value, including nullopt.
    EXPECT_EQ(tail ? std::optional<std::u16string>(*tail) : std::nullopt, c.tail) << Utf16ToUtf8(c.line);
    EXPECT_EQ(ParseCommandLine(c.line).argument_tail, c.tail) << Utf16ToUtf8(c.line);
  }
}

// Options are found anywhere in the tail, and case matters. "junk/nosplashjunk" still turns the
// splash off because the search is for a substring, not a whole word. "player/nosplash" has no
// tail at all, since an unquoted program name runs up to the first blank.
TEST(CommandLineTest, ReadsOptionsBySubstringSearch) {
  struct Case {
    std::u16string line;
    CommandLine expected;
  } cases[] = {
      {u"player", {}},
      {u"player/nosplash", {}},  // no tail, so no options
      {u"player /nomenu /notaskbar", Expect([](auto& c) { c.no_menu = c.no_task_bar = true; })},
      {u"player /menu /taskbar", Expect([](auto& c) { c.menu_option = c.task_bar = true; })},
      {u"player /hidetitlebar", Expect([](auto& c) { c.no_title_bar = true; })},
      {u"player /notitlebar", Expect([](auto& c) { c.no_title_bar = true; })},
      {u"player /NoSplash /MENU", {}},  // case-sensitive
      {u"player junk/nosplashjunk", Expect([](auto& c) { c.splash = false; })},
      {u"player /install /admin /wine /nokb /turnoffmode", Expect([](auto& c) {
         // /nokb is the one option in this line that clears a field (keyboard); the others set
         // flags.
         c.install = c.admin = c.wine = c.turn_off_mode = true;
         c.keyboard = false;
       })},
      {u"player /start=Intro/Page1 /nosplash", Expect([](auto& c) {
         c.start = u"Intro/Page1";
         c.splash = false;
       })},
      {u"player /start=Глава 2", Expect([](auto& c) {
         // A start value ends at the next blank, so "/start=Глава 2" keeps only "Глава". A
         // non-empty start turns the splash off.
         c.start = u"Глава";
         c.splash = false;
       })},
      {u"player /start= /wine", Expect([](auto& c) { c.wine = true; })},  // empty start keeps the splash
      {u"player /delay=25", Expect([](auto& c) { c.delay = 25; })},
      {u"player /delay=12abc", Expect([](auto& c) { c.delay = 12; })},
      {u"player /delay=x", Expect([](auto& c) { c.delay = 0; })},
      {u"player /delay= 7", Expect([](auto& c) { c.delay = 7; })},
      {u"player /monitor=3", Expect([](auto& c) { c.monitor = 3, c.splash = false; })},
      {u"player /monitor=-1", Expect([](auto& c) { c.monitor = -1; })},
      {u"player /monitor=2 -monitor1", Expect([](auto& c) { c.monitor = 1, c.splash = false; })},
      {u"player -monitor 3 -monitor2", Expect([](auto& c) { c.monitor = 2, c.splash = false; })},
      {u"player -monitor 4 -monitor 2", Expect([](auto& c) { c.monitor = 4, c.splash = false; })},
      {u"player -monitor4 /monitor=1", Expect([](auto& c) { c.monitor = 4, c.splash = false; })},
      {u"\"/opt/my books/player\" /nosplash /delay=5", Expect([](auto& c) {
         // After a quoted program name with a blank inside, the tail begins right after the
         // closing quote. /delay= is read like atoi: "12abc" gives 12, " 7" gives 7 and "x" gives
         // 0. A delay alone leaves the splash on.
         c.splash = false;
         c.delay = 5;
       })},
      {u"\"/opt/my books/player\"/admin", Expect([](auto& c) { c.admin = true; })},
  };
  // The monitor cases show their precedence. An attached "-monitorN" wins over everything else
  // ("/monitor=2 -monitor1" gives 1; "-monitor4 /monitor=1" gives 4). The first spaced "-monitor
  // N" wins over a later one. A monitor of -1 leaves the splash on.
  for (const Case& c : cases) {
    EXPECT_EQ(Options(ParseCommandLine(c.line)), Options(c.expected)) << Utf16ToUtf8(c.line);
  }
}

// Values of --book, --key, --screenshot, --pdf and --goto are taken out before the tail is built.
// The slash words inside them ("/srv/menu/nomenu", "/tmp/nokb") therefore set no options, and only
// "/nosplash" and "/start=Intro" are read.
TEST(ProcessArgumentsTest, TakesThePlayersOwnOptionsOutBeforeTheSlashSearch) {
  CommandLine c =
      ParseProcessArguments({"/opt/my app/player", "--book", "/srv/menu/nomenu book.vfs", "/nosplash",
                             "--key", "00ff", "--screenshot=/tmp/nokb/shot.png", "--pdf",
                             "/tmp/nomenu/page.pdf", "--goto", "/Глава 1/menu", "--verbose", "/start=Intro"});
  EXPECT_EQ(c.book_path, "/srv/menu/nomenu book.vfs");
  EXPECT_TRUE(c.verbose);
  EXPECT_EQ(c.key, "00ff");
  EXPECT_EQ(c.screenshot, "/tmp/nokb/shot.png");
  EXPECT_EQ(c.pdf, "/tmp/nomenu/page.pdf");
  EXPECT_EQ(c.goto_path, "/Глава 1/menu");
  EXPECT_EQ(c.option_error, "");
  // The rebuilt tail holds the remaining arguments in order, each preceded by one blank; the
  // program path is not part of it.
  EXPECT_EQ(c.argument_tail, u" /nosplash /start=Intro");
  EXPECT_EQ(Options(c), Options(Expect([](auto& e) {
              e.splash = false;
              e.start = u"Intro";
            })));
}

// A positional argument that names an archive (.vfs or .exe in any case, or a numbered volume such
// as .001 or .01) becomes the book path. It is dropped from the tail, so "/home/x/menu/book.vfs"
// does not turn on /menu.
TEST(ProcessArgumentsTest, APositionalArchiveIsABookPathNotOptions) {
  struct Case {
    std::vector<std::string> arguments;
    std::string book;
    CommandLine options;
  } cases[] = {
      {{"/usr/bin/player", "/home/x/menu/book.vfs"}, "/home/x/menu/book.vfs", {}},
      {{"player", "/nosplash", "Books/NOMENU/Book.VFS"}, "Books/NOMENU/Book.VFS", Expect([](auto& c) {
         c.splash = false;
       })},
      {{"player", "/start=a.vfs"}, "", Expect([](auto& c) {
         // "/start=a.vfs" ends in .vfs but is read as the start option, not as a book.
         c.start = u"a.vfs";
         c.splash = false;
       })},
      {{"player", "--book=/given.vfs", "/other/menu.vfs"}, "/given.vfs", {}},
      {{"player", "/nomenu", "D:/Книги/BOOK.EXE"}, "D:/Книги/BOOK.EXE", Expect([](auto& c) {
         // A drive-letter path with a non-ASCII folder and upper-case .EXE is taken as the book
         // too.
         c.no_menu = true;
       })},
      // A volume set is named by its first file.
      {{"player", "/media/disk/Сказки.001"}, "/media/disk/Сказки.001", {}},
      {{"player", "/nosplash", "part.01"}, "part.01", Expect([](auto& c) { c.splash = false; })},
      {{"player", "-monitor", "2"}, "", Expect([](auto& c) { c.monitor = 2, c.splash = false; })},
      {{"player", "notes.1st", "1.", "."}, "", {}},
      {{"player", ".vfs", "-x.vfs"}, "", {}},
      {{"player"}, "", {}},
      {{}, "", {}},
  };
  // An explicit --book= wins, and the positional "/other/menu.vfs" then sets no option. Words such
  // as "1.", ".", ".vfs" and "-x.vfs", and "2" after -monitor, are not taken as books. An empty
  // argument list gives all defaults.
  for (const Case& c : cases) {
    CommandLine parsed = ParseProcessArguments(c.arguments);
    EXPECT_EQ(parsed.book_path, c.book) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(Options(parsed), Options(c.options)) << ::testing::PrintToString(c.arguments);
  }
}

// A value option at the end with no value sets option_error. Every option then stays at its
// default, even the /nomenu given before it.
TEST(ProcessArgumentsTest, AMissingOptionValueIsReportedAndNothingIsRead) {
  CommandLine c = ParseProcessArguments({"player", "/nomenu", "--book"});
  EXPECT_NE(c.option_error, "");
  EXPECT_EQ(Options(c), Options(CommandLine{}));
}

// A slash at the very start gives "/", and a name with no slash gives an empty folder.
TEST(FolderOfPathTest, EndsBeforeTheLastSlash) {
  EXPECT_EQ(FolderOfPath("/opt/books/player"), "/opt/books");
  EXPECT_EQ(FolderOfPath("/player"), "/");
  EXPECT_EQ(FolderOfPath("player"), "");
}

// program_path is always the executable given. A relative book path is made absolute against the
// current folder passed in ("/home/reader"), and ".." is resolved, so "books/../Диск" becomes
// "/home/reader/Диск". The program folder is the book's folder, or the executable's folder when
// there is no book.
TEST(PlaceProgramTest, ABookOpenedByPathHasItsOwnFolderAsTheProgramFolder) {
  struct Case {
    std::string book;
    std::string book_path;
    std::string program_folder;
  } cases[] = {
      {"", "", "/opt/lumiread"},
      {"/media/disk/book.vfs", "/media/disk/book.vfs", "/media/disk"},
      {"books/../Диск/BOOK.EXE", "/home/reader/Диск/BOOK.EXE", "/home/reader/Диск"},
      {"book.vfs", "/home/reader/book.vfs", "/home/reader"},
  };
  for (const Case& c : cases) {
    CommandLine line;
    line.book_path = c.book;
    PlaceProgram(line, "/opt/lumiread/lumiread", "/home/reader");
    EXPECT_EQ(line.program_path, "/opt/lumiread/lumiread") << c.book;
    EXPECT_EQ(line.book_path, c.book_path) << c.book;
    EXPECT_EQ(line.program_folder, c.program_folder) << c.book;
  }
}

TEST(ReadProcessCommandLineTest, PlacesTheProgramAndEntersItsFolder) {
  const std::filesystem::path before = std::filesystem::current_path();
  // Starting from "/" makes the change of working folder that ReadProcessCommandLine performs
  // observable.
  std::filesystem::current_path("/");
  const CommandLine c = ReadProcessCommandLine();
  EXPECT_EQ(c.program_path, ExecutablePath());
  EXPECT_EQ(c.program_folder, std::filesystem::path(ExecutablePath()).parent_path().string());
  EXPECT_EQ(std::filesystem::current_path().string(), c.program_folder);
  // The checks above are EXPECTs, so this restore always runs and later tests see the original
  // folder.
  std::filesystem::current_path(before);
}

}  // namespace
}  // namespace lumiread
