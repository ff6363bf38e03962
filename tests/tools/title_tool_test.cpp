// lumiread-book title: the title screen of the sample book and of packed books, without a window.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/book_image.h"
#include "support/run_command.h"

namespace lumiread {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Gives each test a private temporary folder, made in SetUp and removed in TearDown. Books written
// by WriteBook, the tool's home folder and any install.exe all go inside it.
class TitleToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so the template has to be a writable array
    // and not a string literal.
    char templ[] = "/tmp/lumiread-title-XXXXXX";
    folder_ = ::mkdtemp(templ);
  }
  // remove_all also deletes anything the tool wrote under home, along with the book and
  // install.exe.
  void TearDown() override { fs::remove_all(folder_); }

  // A book with "/book/info.txt" unless start is false, the title settings when not empty,
  // and "/install/info.txt" when install is set; returns its path.
  std::string WriteBook(const std::u16string& title, bool start, bool install) {
    // Each settings folder the lambda writes holds a single info.txt, encoded by BookText from the
    // given lines.
    ArchiveWriter writer;
    auto settings = [&](const char16_t* folder, const std::u16string& lines) {
      writer.OpenFolder(folder);
      writer.AddFile(u"info.txt", testing::BookText(lines));
      writer.CloseFolder();
    };
    // With start false, the same caption goes into "/other" instead. The book then has no
    // "/book/info.txt", which is the case the tests use to drop the start button.
    settings(start ? u"book" : u"other", u"caption=Книга\r\n");
    if (!title.empty()) settings(u"title", title);
    if (install) settings(u"install", u"x=1\r\n");
    std::string error;
    // The path is always folder_/book.vfs. Every call overwrites the previous book, so a test can
    // keep the first returned path and rerun it after writing a new book.
    const std::string path = (folder_ / "book.vfs").string();
    EXPECT_TRUE(testing::WriteBook(writer, path, &error)) << error;
    return path;
  }

  // No book path is added here, so callers quote the book themselves inside arguments.
  testing::CommandResult Run(const std::string& arguments) const {
    return testing::RunCommand("LUMIREAD_HOME='" + (folder_ / "home").string() + "' '" + LUMIREAD_BIN_DIR +
                               "/lumiread-book' title " + arguments + " 2>/dev/null");
  }

  fs::path folder_;
};

TEST_F(TitleToolTest, SampleBookTitleScreen) {
  // SAMPLE_BOOK is a string-literal macro. It is pasted between the quote literals at compile
  // time.
  testing::CommandResult r = Run("--json '" SAMPLE_BOOK "'");
  ASSERT_EQ(r.status, 0);
  const json expected = json::parse(R"({
    "show": true, "mode": "html", "caption": "Весёлая математика",
    "size": [656, 496], "content": [8, 128, 648, 488], "browser": [-2, -2, 668, 362],
    "buttons": [{"name": "start", "rect": [228, 448, 200, 40]}],
    "lines": [
      {"text": "Весёлая математика", "size": 44, "bold": true, "italic": false,
       "font": "Times New Roman", "y": 48, "color": [192, 64, 0]},
      {"text": "1 класс", "size": 28, "bold": false, "italic": true,
       "font": "Times New Roman", "y": 100, "color": [32, 80, 160]}]})");
  // The whole object is compared, so any extra or missing key fails the test, and not just a wrong
  // value.
  EXPECT_EQ(json::parse(r.out), expected);

  // A low work area takes its excess from the content height; the button follows the bottom.
  r = Run("--json --work-area 800x450 '" SAMPLE_BOOK "'");
  ASSERT_EQ(r.status, 0);
  const json shrunk = json::parse(r.out);
  // The height drops from 496 to 450, a loss of 46, while the width stays 656. The content bottom
  // moves from 488 to 442, the browser height from 362 to 316, and the button's y from 448 to 402:
  // each one is 46 less.
  EXPECT_EQ(shrunk["size"], json({656, 450}));
  EXPECT_EQ(shrunk["content"], json({8, 128, 648, 442}));
  EXPECT_EQ(shrunk["browser"], json({-2, -2, 668, 316}));
  EXPECT_EQ(shrunk["buttons"][0]["rect"], json({228, 402, 200, 40}));
}

TEST_F(TitleToolTest, MovieModeWithBothButtonsAndAnInstallerBeside) {
  const std::string book = WriteBook(
      u"swf=intro.swf\r\npath=anim\r\nwidth=400\r\nheight=300\r\nbt=1\r\nbtx=120\r\nbty=30\r\n", true, true);
  // The title settings give a 400 by 300 movie with buttons of 120 by 30. The expected rects fit
  // that size: y 270 is 300 − 30, start's x 270 is 400 − 120 − 10, and install's x is 10.
  testing::CommandResult r = Run("--json '" + book + "'");
  ASSERT_EQ(r.status, 0);
  json out = json::parse(r.out);
  EXPECT_EQ(out["mode"], "movie");
  EXPECT_TRUE(out["browser"].is_null());
  // "/book/info.txt" does hold caption=Книга, but the reported caption is "Lumi Read", so that
  // caption is not used for the title screen here.
  EXPECT_EQ(out["caption"], "Lumi Read");
  EXPECT_EQ(out["buttons"], json::parse(R"([{"name": "start", "rect": [270, 270, 120, 30]},
                                            {"name": "install", "rect": [10, 270, 120, 30]}])"));

  // No "/book/info.txt": "Установка" alone, centred; an "install.exe" beside the book offers it too.
  WriteBook(u"bt=1\r\nbtx=120\r\n", false, false);
  // This book has neither "/book/info.txt" nor "/install/info.txt", so no button is offered.
  EXPECT_EQ(json::parse(Run("--json '" + book + "'").out)["buttons"], json::array());
  // A file named install.exe is created next to the book; its only content is the two bytes "MZ".
  // The install button then appears. This book sets no bty, and the button's height is 40 instead
  // of 30.
  std::ofstream(folder_ / "install.exe") << "MZ";
  out = json::parse(Run("--json '" + book + "'").out);
  EXPECT_EQ(out["buttons"], json::parse(R"([{"name": "install", "rect": [260, 360, 120, 40]}])"));
}

TEST_F(TitleToolTest, NoTitleScreenAndBadWorkArea) {
  // An empty title writes no "/title" folder at all, and show comes back false.
  std::string book = WriteBook(u"", true, false);
  testing::CommandResult r = Run("--json '" + book + "'");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(json::parse(r.out)["show"], false);
  // "show=!true" is read as false. The caption is still reported, in the plain text format this
  // time, because --json is left out.
  book = WriteBook(u"show=!true\r\ncaption=Скрыт\r\n", true, false);
  r = Run("'" + book + "'");
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("show\tfalse\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("caption\tСкрыт\n"), std::string::npos) << r.out;

  // Each of these work areas makes the tool exit with status 1. The cases are: no height, a zero
  // width, no numbers at all, a negative height, an oversized width, and a trailing separator.
  for (const char* area : {"1920", "0x100", "x", "100x-5", "99999999x1", "1920x1080x"}) {
    EXPECT_EQ(Run(std::string("--work-area '") + area + "' '" + book + "'").status, 1) << area;
  }
}

}  // namespace
}  // namespace lumiread
