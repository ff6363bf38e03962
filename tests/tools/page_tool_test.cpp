// lumiread-book page run as a program on the page-assembly test book.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "page/page_book.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace lumiread {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class PageToolTest : public ::testing::Test {
 protected:
  // SetUp writes the test book into a fresh temporary folder. WritePageBook returns nullopt on
  // success, otherwise an error value. The ASSERT stops the test before any command is run against
  // a missing or partial book.
  void SetUp() override { ASSERT_EQ(page_test::WritePageBook(folder_ / "book.vfs"), std::nullopt); }

  testing::CommandResult Run(const std::string& arguments) const {
    return testing::RunCommand("LUMIREAD_HOME='" + (folder_ / "home") + "' '" + LUMIREAD_BIN_DIR +
                               "/lumiread-book' page '" + (folder_ / "book.vfs") + "' " + arguments +
                               " 2>/dev/null");
  }
  // Adds --json and requires exit status 0. The output is parsed with exceptions turned off (no
  // callback, false), so unparsable output yields a discarded value instead of throwing. The field
  // checks that follow then fail one by one rather than aborting the test.
  json RunJson(const std::string& arguments) const {
    const testing::CommandResult r = Run("--json " + arguments);
    EXPECT_EQ(r.status, 0);
    return json::parse(r.out, nullptr, false);
  }

  // Each test gets its own folder, named with this prefix. The fixture's later paths (book.vfs,
  // home, page.htm) all live under it.
  testing::TempFolder folder_{"lumiread-page-tool"};
};

TEST_F(PageToolTest, HtmlPageWithItsFoldersSettingsAndFinalHtml) {
  const std::string out = folder_ / "page.htm";
  const json page = RunJson("/Html --html '" + out + "'");
  EXPECT_EQ(page["kind"], "html");
  // The folders come back as an ordered array, "p01" before "lesson", and the comparison depends
  // on that order.
  EXPECT_EQ(page["folders"], json::array({"p01", "lesson"}));
  EXPECT_EQ(page["settings"], json({{"hide-content", "true"}, {"prop-x", "5"}}));
  EXPECT_EQ(page["swf"], "");
  EXPECT_EQ(page["flashvars"], "");
  // An html page still reports two button strings, both empty here, just as swf and flashvars are
  // empty strings rather than missing.
  EXPECT_EQ(page["bt"], json::array({"", ""}));
  const std::string page_file = page["page_file"];
  // Only the file name's suffix is checked, since the folder part of the reported page file varies
  // from run to run.
  EXPECT_TRUE(page_file.ends_with("/x-aaaaaaaa.htm")) << page_file;
  // The run folder is cleaned up as at exit.
  EXPECT_FALSE(fs::exists(page_file));
  // Besides the page file, the tool's temp folder under the test's LUMIREAD_HOME must be left with
  // no entries at all.
  EXPECT_TRUE(fs::is_empty(folder_ / "home/temp"));
  std::ifstream html(out, std::ios::binary);
  // Reads the whole html file as raw bytes, so the body text is matched exactly as it was written.
  const std::string bytes{std::istreambuf_iterator<char>(html), {}};
  EXPECT_NE(bytes.find("<body>p01 data []</body>"), std::string::npos) << bytes;
}

TEST_F(PageToolTest, MoviePageWithSensorSessionAndButtons) {
  const json page = RunJson("/Movie --sensor 0 --session s=1");
  EXPECT_EQ(page["kind"], "movie");
  EXPECT_EQ(page["swf"], "main.swf");
  // The session argument "s=1" turns up inside flashvars, after the fixed bAllowUrl and bKb flags
  // and before the screen values. The last value is non-ASCII and is compared as UTF-8 bytes.
  EXPECT_EQ(page["flashvars"],
            "bAllowUrl=true&bKb=true&s=1&screensplit=0&screentable=0&alphaBt=1&a=1&name=Привет");
  // The two button strings differ only in their bts value, 5 against 10.
  EXPECT_EQ(page["bt"],
            json::array({"&bt0_bt=1&bt0_gourl=go://next/&bts=5", "&bt0_bt=1&bt0_gourl=go://next/&bts=10"}));
  EXPECT_EQ(page["settings"]["base-swf"], "true");
  // The book's movies are a few bytes after the signature: damaged, so they may sound.
  EXPECT_EQ(page["sound"], json({{"swf", "may"}, {"bt", "may"}}));
}

// The same entry is rendered twice, with and without --small-field. Which data text ends up in the
// html shows which folder's data was used.
TEST_F(PageToolTest, SmallFieldTriesDataHtmFirst) {
  EXPECT_EQ(RunJson("/Wide")["folders"], json::array({"p02", "wide"}));
  const std::string large = folder_ / "large.htm", small = folder_ / "small.htm";
  ASSERT_EQ(Run("/Wide --html '" + large + "'").status, 0);
  ASSERT_EQ(Run("/Wide --small-field --html '" + small + "'").status, 0);
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
  };
  // Without the flag the text from "wide" is found; with it, the text from "p02" is found.
  EXPECT_NE(read(large).find("wide data2"), std::string::npos);
  EXPECT_NE(read(small).find("p02 data"), std::string::npos);
}

// Without --json the tool prints tab-separated key/value lines. Each folder gets its own "folder"
// line, in the order a2, a1, lesson.
TEST_F(PageToolTest, TextOutputAndUnknownEntry) {
  const testing::CommandResult r = Run("/Two");
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("kind\thtml\nfolder\ta2\nfolder\ta1\nfolder\tlesson\nsetting\tprop-x=1\n"),
            std::string::npos)
      << r.out;
  // An entry the book does not have gives exit status 5, separate from the status 1 that the title
  // tool uses for bad arguments.
  EXPECT_EQ(Run("/Nowhere").status, 5);
}

}  // namespace
}  // namespace lumiread
