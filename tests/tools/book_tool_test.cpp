// lumiread-book run as a program on a book packed by the archive writer.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/book_image.h"
#include "support/run_command.h"

namespace lumiread {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A settings or contents file as a book stores it: FF FE, UTF-16LE, CR LF lines.
using testing::BookText;

using Result = testing::CommandResult;

class BookToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/lumiread-book-XXXXXX";
    folder_ = ::mkdtemp(templ);
    ArchiveWriter writer;
    writer.OpenFolder(u"book");
    writer.AddFile(u"info.txt", BookText(u"caption=Книга\r\ndisktitle=Тест\r\n"));
    writer.AddFile(u"info2.txt", BookText(u"caption=old\r\nlanguage=ua\r\n"));
    writer.AddFile(u"link.txt", BookText(u"task=/Глава 2/Задача\r\n"));
    writer.AddFile(u"content.txt", BookText(u"\uFEFF0\tcover\tОбложка\tp01/\r\n"
                                            u"0\t\tchapter\tГлава 1\tc1/\r\n"
                                            u"1\tlesson\tУрок\tc1l/\r\n"
                                            u"0\tchapter\tГлава 2\tc2/\r\n"
                                            u"1\tlesson\tЗадача\tc2t/\r\n"));
    writer.CloseFolder();
    std::string error;
    ASSERT_TRUE(testing::WriteBook(writer, book(), &error)) << error;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string book() const { return (folder_ / "book.vfs").string(); }

  // Runs the tool with its own per-user home; stderr is dropped.
  Result Run(const std::string& arguments) const {
    const std::string command = "LUMIREAD_HOME='" + (folder_ / "home").string() + "' '" + LUMIREAD_BIN_DIR +
                                "/lumiread-book' " + arguments + " 2>/dev/null";
    return testing::RunCommand(command);
  }

  fs::path folder_;
};

TEST_F(BookToolTest, InfoMergesBothSettingsFilesWithInfoTxtWinning) {
  const Result r = Run("info --json '" + book() + "'");
  ASSERT_EQ(r.status, 0);
  const json info = json::parse(r.out);
  EXPECT_EQ(info["caption"], "Книга");
  EXPECT_EQ(info["language"], "ua");
}

TEST_F(BookToolTest, TocListsEntriesWithDepthsPathsAndCommonKeys) {
  const Result r = Run("toc --json '" + book() + "'");
  ASSERT_EQ(r.status, 0);
  const json toc = json::parse(r.out);
  ASSERT_EQ(toc.size(), 5u);
  EXPECT_EQ(toc[2]["path"], "/Глава 1/Урок");
  EXPECT_EQ(toc[2]["depth"], 1);
  EXPECT_EQ(toc[2]["index"], 2);
  EXPECT_EQ(toc[1]["common"], "chapter");  // two tabs count as one separator
  EXPECT_EQ(toc[4]["common"], "lesson");
  EXPECT_EQ(toc[4]["folders"], "c2t/");
}

TEST_F(BookToolTest, NavigationIsRememberedAcrossRuns) {
  Result r = Run("nav --json '" + book() +
                 "' go://next/ go://in/ go://nowhere/ http://example.org/ "
                 "'StoreInfo=Type=right&Enter=2'");
  ASSERT_EQ(r.status, 0);
  json nav = json::parse(r.out);
  EXPECT_EQ(nav["start"], "/Обложка");
  const char* expected[][2] = {{"true", "/Глава 1"},
                               {"true", "/Глава 1/Урок"},
                               {"true", "/Глава 1/Урок"},
                               {"false", "/Глава 1/Урок"},
                               {"true", "/Глава 1/Урок"}};
  ASSERT_EQ(nav["steps"].size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(nav["steps"][i]["taken"].dump(), expected[i][0]) << i;
    EXPECT_EQ(nav["steps"][i]["current"], expected[i][1]) << i;
  }
  // The next run starts where the reader left off; a start link or --from overrides it.
  r = Run("nav --json '" + book() + "'");
  EXPECT_EQ(json::parse(r.out)["start"], "/Глава 1/Урок");
  r = Run("nav --json --start task '" + book() + "'");
  EXPECT_EQ(json::parse(r.out)["start"], "/Глава 2/Задача");
  r = Run("nav --json --from '/глава 2' '" + book() + "'");
  EXPECT_EQ(json::parse(r.out)["start"], "/Глава 2");
  // No run folder is left behind.
  EXPECT_TRUE(fs::is_empty(folder_ / "home" / "temp"));
}

TEST_F(BookToolTest, FailuresGiveTheArchiveErrorOrUsageStatus) {
  EXPECT_EQ(Run("toc '" + (folder_ / "missing.vfs").string() + "'").status, 5);  // not found
  EXPECT_EQ(Run("toc --key 00 '" + book() + "'").status, 2);  // not an archive with that key
  EXPECT_EQ(Run("toc").status, 1);
}

}  // namespace
}  // namespace lumiread
