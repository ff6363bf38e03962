#include "ui/open/recent_books.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace lumiread {
namespace {

using Paths = std::vector<std::string>;
using namespace std::string_literals;

void Touch(const std::string& path) { std::ofstream(path) << "book"; }

TEST(RecentBooksTest, ParseKeepsWhatADamagedFileStillHolds) {
  struct Case {
    std::string_view name;
    std::string text;
    Paths paths;
  } cases[] = {
      {"empty", "", {}},
      {"one line without a newline", "/b/one.vfs", {"/b/one.vfs"}},
      {"byte-order mark and CRLF", "\xEF\xBB\xBF/b/one.vfs\r\n/b/two.vfs\r\n", {"/b/one.vfs", "/b/two.vfs"}},
      {"blank, relative and repeated lines",
       "\n\nbooks/x.vfs\n/b/one.vfs\n  /b/sp.vfs\n/b/one.vfs\n",
       {"/b/one.vfs"}},
      {"a zero byte and bytes that are not UTF-8",
       "/b/z\0ero.vfs\n/b/\xFF\xFE.vfs\n/b/\xD0.vfs\n/b/кот.vfs\n"s,
       {"/b/кот.vfs"}},
      {"lone CR is part of no path", "/b/a.vfs\r/b/c.vfs\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(RecentBooks::Parse(c.text).paths(), c.paths) << c.name;

  std::string many;
  for (int i = 0; i < 25; ++i) many += "/b/" + std::to_string(i) + ".vfs\n";
  const Paths kept = RecentBooks::Parse(many).paths();
  ASSERT_EQ(kept.size(), RecentBooks::kMaxBooks);
  EXPECT_EQ(kept.front(), "/b/0.vfs");
  EXPECT_EQ(kept.back(), "/b/9.vfs");
}

TEST(RecentBooksTest, AddPutsFirstCollapsesTheSameFileAndCaps) {
  testing::TempFolder folder("lumiread-recent");
  std::filesystem::create_directory(folder / "shelf");
  Touch(folder / "shelf/a.vfs");
  std::filesystem::create_symlink(folder / "shelf", folder / "link");

  RecentBooks books;
  books.Add(folder / "shelf/a.vfs");
  books.Add(folder / "shelf/b.vfs");  // missing files are recorded too: only the list drops them
  // The same file through a link and a detour: one entry, now first.
  books.Add(folder / "link/../shelf/./a.vfs");
  const std::string real = std::filesystem::canonical(folder / "shelf").string();
  EXPECT_EQ(books.paths(), (Paths{real + "/a.vfs", real + "/b.vfs"}));
  books.Add(folder / "link/a.vfs");
  EXPECT_EQ(books.paths(), (Paths{real + "/a.vfs", real + "/b.vfs"}));

  for (int i = 0; i < 12; ++i) books.Add("/nowhere/" + std::to_string(i) + ".vfs");
  ASSERT_EQ(books.paths().size(), RecentBooks::kMaxBooks);
  EXPECT_EQ(books.paths().front(), "/nowhere/11.vfs");
  EXPECT_EQ(books.paths().back(), "/nowhere/2.vfs");

  // A name the file cannot hold on one line is not recorded.
  RecentBooks odd;
  odd.Add("/b/two\nlines.vfs");
  odd.Add("/b/\xFF.vfs");
  EXPECT_TRUE(odd.paths().empty());
}

TEST(RecentBooksTest, DropMissingKeepsTheOrderOfTheBooksStillThere) {
  testing::TempFolder folder("lumiread-recent");
  Touch(folder / "a.vfs");
  Touch(folder / "c.vfs");
  std::filesystem::create_directory(folder / "d.vfs");  // a folder is no book
  RecentBooks books =
      RecentBooks::Parse(folder / "c.vfs\n" + folder / "b.vfs\n" + folder / "d.vfs\n" + folder / "a.vfs\n");
  books.DropMissing();
  EXPECT_EQ(books.paths(), (Paths{folder / "c.vfs", folder / "a.vfs"}));
}

TEST(RecentBooksTest, TheFileRoundTripsAndADamagedOneGivesWhatItHolds) {
  testing::TempFolder folder("lumiread-recent");
  const std::string file = folder / "recent-books.txt";
  FoldersError error = FoldersError::kNone;
  EXPECT_TRUE(LoadRecentBooks(file, &error).paths().empty());
  EXPECT_EQ(error, FoldersError::kNotFound);

  for (int i = 0; i < 12; ++i) ASSERT_TRUE(RecordRecentBook("/b/" + std::to_string(i) + ".vfs", file));
  ASSERT_TRUE(RecordRecentBook("/b/5.vfs", file));
  const Paths stored = LoadRecentBooks(file).paths();
  ASSERT_EQ(stored.size(), RecentBooks::kMaxBooks);
  EXPECT_EQ(stored[0], "/b/5.vfs");
  EXPECT_EQ(stored[1], "/b/11.vfs");
  EXPECT_EQ(stored[9], "/b/2.vfs");
  EXPECT_EQ(RecentBooks::Parse(LoadRecentBooks(file).Serialize()).paths(), stored);
  // The newest book again changes nothing, so the file is not replaced.
  const auto inode = [&] {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
  };
  const auto before = inode();
  ASSERT_TRUE(RecordRecentBook("/b/5.vfs", file));
  EXPECT_EQ(inode(), before);
  ASSERT_TRUE(RecordRecentBook("/b/11.vfs", file));
  EXPECT_NE(inode(), before);
  ASSERT_TRUE(RecordRecentBook("/b/5.vfs", file));

  // Cut in the middle of a line and followed by junk: the whole lines before stay.
  std::string text = LoadRecentBooks(file).Serialize();
  text.resize(text.find("/b/9.vfs") + 4);
  text += "\0\xC3\x28\n"s;
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  EXPECT_EQ(LoadRecentBooks(file).paths(), (Paths{"/b/5.vfs", "/b/11.vfs", "/b/10.vfs"}));
}

// The title rides after the line's last tab: a file of paths alone still reads, a path with a
// tab of its own keeps it, a title's tabs and line breaks do not break the line.
TEST(RecentBooksTest, TitlesRoundTripBesideTheirPaths) {
  RecentBooks books = RecentBooks::Parse("/b/old.vfs\n/b/new.vfs\tАзбука\n/b/bad.vfs\t\xC3\x28\n");
  EXPECT_EQ(books.paths(), (Paths{"/b/old.vfs", "/b/new.vfs", "/b/bad.vfs"}));
  EXPECT_EQ(books.TitleOf("/b/old.vfs"), "");
  EXPECT_EQ(books.TitleOf("/b/new.vfs"), "Азбука");
  EXPECT_EQ(books.TitleOf("/b/bad.vfs"), "");
  books.Add("/b/a\tb.vfs");
  books.Add("/b/title.vfs", "Сказки\tи\nбыли");
  books.Add("/b/new.vfs");  // opened again, title unknown: the one kept stays
  const RecentBooks read = RecentBooks::Parse(books.Serialize());
  EXPECT_EQ(read.paths(), (Paths{"/b/new.vfs", "/b/title.vfs", "/b/a\tb.vfs", "/b/old.vfs", "/b/bad.vfs"}));
  EXPECT_EQ(read.TitleOf("/b/new.vfs"), "Азбука");
  EXPECT_EQ(read.TitleOf("/b/title.vfs"), "Сказки и были");
  EXPECT_EQ(read.TitleOf("/b/a\tb.vfs"), "");
  EXPECT_EQ(read.TitleOf("/nowhere.vfs"), "");
}

TEST(RecentBooksTest, ALineShowsTheFileNameAndItsFolder) {
  EXPECT_EQ(DescribeRecentBook("/home/reader/Книги/Азбука.vfs"),
            (RecentBookLine{"Азбука.vfs", "/home/reader/Книги"}));
  EXPECT_EQ(DescribeRecentBook("/book.vfs"), (RecentBookLine{"book.vfs", "/"}));
}

TEST(RecentBooksTest, OnlyAnInteractiveStartWithNothingFoundOffersTheChoice) {
  const NoBookFacts offered{
      .book_named = false, .mount_error = VfsError::kNotFound, .interactive = true, .kiosk = false};
  EXPECT_TRUE(OffersBookChoice(offered));
  NoBookFacts named = offered;
  named.book_named = true;
  NoBookFacts damaged = offered;  // a book beside the program that does not mount is an error
  damaged.mount_error = VfsError::kNotArchive;
  NoBookFacts headless = offered;
  headless.interactive = false;
  NoBookFacts kiosk = offered;
  kiosk.kiosk = true;
  for (const NoBookFacts& facts : {named, damaged, headless, kiosk}) EXPECT_FALSE(OffersBookChoice(facts));

  for (const char* option : {"/notitlebar", "/hidetitlebar", "/notaskbar", "/nomenu", "/turnoffmode"}) {
    EXPECT_TRUE(IsKioskStart(ParseProcessArguments({"lumiread", option}))) << option;
  }
  EXPECT_FALSE(IsKioskStart(ParseProcessArguments({"lumiread", "/nosplash", "/menu", "/taskbar"})));
}

}  // namespace
}  // namespace lumiread
