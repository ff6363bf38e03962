// `lumiread-book help` on books carrying help files: the help compiler's own file listed and
// its pages written byte for byte as chmlib's extraction tool writes them, a written file with
// a deep index, and the one-line failures with their exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "chm_writer.h"
#include "lumiread-vfs/archive_writer.h"
#include "support/book_image.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace lumiread {
namespace {

using nlohmann::json;

// Binary mode keeps the bytes exact for comparison with the tool's output; a file that cannot be
// opened gives an empty string.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class HelpCommandTest : public ::testing::Test {
 protected:
  // A book whose "/help" folder holds the help file under name; info is its book/info.txt.
  std::string WriteBook(const std::u16string& info, const std::u16string& name, const std::string& help) {
    ArchiveWriter writer;
    writer.OpenFolder(u"book");
    writer.AddFile(u"info.txt", testing::BookText(info));
    writer.CloseFolder();
    writer.OpenFolder(u"help");
    // An empty help string leaves the help folder without a file, the book with no help file to
    // find.
    if (!help.empty()) writer.AddFile(name, help);
    writer.CloseFolder();
    // Each call numbers a new book, book1.vfs, book2.vfs and so on, so books never overwrite each
    // other.
    const std::string path = folder_.path() + "/book" + std::to_string(++books_) + ".vfs";
    std::string error;
    EXPECT_TRUE(testing::WriteBook(writer, path, &error)) << error;
    return path;
  }

  // The tool's output, and its one line on standard error in err.
  testing::CommandResult Run(const std::string& arguments, std::string* err = nullptr) const {
    const std::string err_file = folder_.path() + "/err.txt";
    // LUMIREAD_HOME is set for this command only and standard error goes to err.txt, overwritten
    // by each call; arguments go in unquoted, so callers quote paths.
    const testing::CommandResult result =
        testing::RunCommand("LUMIREAD_HOME='" + folder_.path() + "/home' '" + LUMIREAD_BIN_DIR +
                            "/lumiread-book' help " + arguments + " 2>'" + err_file + "'");
    if (err != nullptr) *err = ReadWhole(err_file);
    return result;
  }

  testing::TempFolder folder_{"lumiread-help-command"};
  int books_ = 0;
};

TEST_F(HelpCommandTest, ListsARealHelpFileAndWritesItsPagesAsChmlibExtractsThem) {
  const std::string real = std::string(REAL_HELP_FILES) + "/ISPP.chm";
  // The info names no help file, yet the listing is expected to report ru.chm, the one file in the
  // help folder.
  const std::string book = WriteBook(u"caption=Книга\r\n", u"ru.chm", ReadWhole(real));
  const testing::CommandResult listing = Run("--json '" + book + "'");
  ASSERT_EQ(listing.status, 0);
  const json out = json::parse(listing.out);
  EXPECT_EQ(out["file"], "ru.chm");
  ASSERT_GT(out["contents"].size(), 10u);
  EXPECT_EQ(out["contents"][0]["depth"], 0);
  EXPECT_FALSE(out["contents"][0]["title"].get<std::string>().empty());

  const std::string extracted = folder_.path() + "/extracted";
  ASSERT_EQ(testing::RunCommand("extract_chmLib '" + real + "' '" + extracted + "' >/dev/null").status, 0);
  size_t pages = 0;
  for (const auto& file : std::filesystem::recursive_directory_iterator(extracted)) {
    const std::string ext = file.path().extension().string();
    if (ext != ".htm" && ext != ".html") continue;
    // Counted before the sampling below, so the total can be compared with the listing's page
    // count.
    ++pages;
    // What remains is the path inside the help file, starting with a slash, as --page takes it.
    const std::string inside = file.path().string().substr(extracted.size());
    // Every fifth page, to keep the run short; the page tests read them all.
    if (pages % 5 != 1) continue;
    const testing::CommandResult page = Run("--page '" + inside + "' '" + book + "'");
    EXPECT_EQ(page.status, 0) << inside;
    EXPECT_EQ(page.out, ReadWhole(file.path().string())) << inside;
  }
  EXPECT_EQ(out["pages"], pages);
  EXPECT_EQ(Run("--page " + out["default"].get<std::string>() + " '" + book + "'").status, 0);
}

TEST_F(HelpCommandTest, ListsTheContentsOfAFileWithADeepIndexAsText) {
  std::vector<testing::ChmEntry> entries = {
      {"/toc.hhc",
       "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"\xD1\xEF\xF0\xE0\xE2\xEA\xE0\">"
       "<param name=\"Local\" value=\"html/p0.htm\"></OBJECT><UL><LI><OBJECT type=\"text/sitemap\">"
       "<param name=\"Name\" value=\"Inner\"><param name=\"Local\" "
       "value=\"html/p1.htm\"></OBJECT></UL></UL>"}};
  for (int i = 0; i < 500; ++i)
    entries.push_back({"/html/p" + std::to_string(i) + ".htm", std::to_string(i)});
  testing::ChmLayout layout;
  // A chunk size of 0xc0 instead of 0x1000 holds few entries per chunk, so 501 entries need at
  // least three index levels.
  const std::string help = testing::BuildChm(entries, {.chunk_size = 0xc0}, &layout);
  ASSERT_GE(layout.index_levels, 3u);
  const std::string book = WriteBook(u"help-file=справка.chm\r\n", u"справка.chm", help);
  const testing::CommandResult listing = Run("'" + book + "'");
  ASSERT_EQ(listing.status, 0);
  // Tab-separated lines: file, page count, default page, then a topic line per toc entry with
  // depth, title and local path.
  EXPECT_EQ(listing.out,
            "file\tсправка.chm\npages\t500\ndefault\t/html/p0.htm\n"
            "topic\t0\tСправка\thtml/p0.htm\ntopic\t1\tInner\thtml/p1.htm\n");
  EXPECT_EQ(Run("--page html/p499.htm '" + book + "'").out, "499");
}

TEST_F(HelpCommandTest, FailuresAreOneLineNamingTheFile) {
  testing::ChmLayout layout;
  const std::string good = testing::BuildChm({{"/html/a.htm", "a"}}, {}, &layout);
  std::string window_wraps = good;
  // Four bytes at offset 0x10 of the LZX control data are patched in a copy of a good file, which
  // must then fail as damaged.
  window_wraps.replace(layout.control_data + 0x10, 4, std::string("\x00\x00\x02\x00", 4));
  const std::string crashing =
      testing::BuildChm({{"/html/a.htm", "a"}}, {.hostile_repeat_offset = 0x80000000u});
  // Books are written as the array is built, in table order; status 4 goes with damaged and 5 with
  // not found.
  const struct {
    std::string book;
    std::string arguments;
    int status;
    std::string line;
  } cases[] = {
      {WriteBook(u"caption=x\r\n", u"ru.chm", window_wraps), "", 4, "help file ru.chm: damaged"},
      {WriteBook(u"caption=x\r\n", u"ru.chm", crashing), "--page /html/a.htm ", 4,
       "help file ru.chm, page /html/a.htm: damaged"},
      {WriteBook(u"caption=x\r\n", u"ru.chm", good), "--page /html/b.htm ", 5,
       "help file ru.chm, page /html/b.htm: not found"},
      {WriteBook(u"caption=x\r\n", u"ru.chm", ""), "", 5, "help file ru.chm: not found"},
      {WriteBook(u"help-file=../x.chm\r\n", u"x.chm", good), "", 5, "help file (none): not found"},
  };
  // In the last case help-file climbs out with ../, so x.chm is not used and the line names no
  // file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string err;
    EXPECT_EQ(Run(c.arguments + "'" + c.book + "'", &err).status, c.status);
    // err is all of standard error, so this also checks there is exactly one line, prefixed with
    // the tool's name.
    EXPECT_EQ(err, "lumiread-book: " + c.line + "\n");
  }
}

}  // namespace
}  // namespace lumiread
