// lumiread-book menu on books packed by the archive writer: the bar the player builds.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/book_image.h"
#include "support/run_command.h"
#include "ui/commands/command_table.h"

namespace lumiread {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A command's number as the tool prints it.
std::string Id(CommandId id) { return std::to_string(static_cast<int>(id)); }

class MenuToolTest : public ::testing::Test {
 protected:
  // A fresh folder under /tmp for each test, removed again in TearDown.
  void SetUp() override {
    char templ[] = "/tmp/lumiread-menu-XXXXXX";
    folder_ = ::mkdtemp(templ);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A book whose settings are the given lines; returns its path.
  std::string WriteBook(const std::u16string& info) {
    // The book holds only book/info.txt; every call rewrites the same book.vfs.
    ArchiveWriter writer;
    writer.OpenFolder(u"book");
    writer.AddFile(u"info.txt", testing::BookText(info));
    writer.CloseFolder();
    std::string error;
    const std::string path = (folder_ / "book.vfs").string();
    EXPECT_TRUE(testing::WriteBook(writer, path, &error)) << error;
    return path;
  }

  // Runs the menu subcommand with a home inside the test folder; stderr is dropped.
  testing::CommandResult Run(const std::string& arguments) const {
    return testing::RunCommand("LUMIREAD_HOME='" + (folder_ / "home").string() + "' '" + LUMIREAD_BIN_DIR +
                               "/lumiread-book' menu " + arguments + " 2>/dev/null");
  }

  fs::path folder_;
};

// The command ids of a JSON bar by name, "-" for separators and popups in brackets.
std::string Shape(const json& entries) {
  // Built recursively: "-" for a separator, a popup's items in brackets (a popup's id must be
  // null), otherwise the command's name from its id, all joined by spaces.
  std::string out;
  for (const json& entry : entries) {
    if (!out.empty()) out += ' ';
    if (entry.contains("separator")) {
      out += '-';
    } else if (entry.contains("items")) {
      EXPECT_TRUE(entry["id"].is_null());
      out += '[' + Shape(entry["items"]) + ']';
    } else {
      out += CommandName(static_cast<CommandId>(entry["id"].get<int>()));
    }
  }
  return out;
}

TEST_F(MenuToolTest, JsonBarFollowsTheBookAndTheFlags) {
  const std::string book = WriteBook(u"caption=Книга\r\n");
  testing::CommandResult r = Run("--json --no-admin '" + book + "'");
  ASSERT_EQ(r.status, 0);
  json bar = json::parse(r.out);
  // With --no-admin the help popup ends in restart-admin; --admin with --turnoffmode below adds
  // turn-off to the view popup and leaves the help popup ending in its separator.
  EXPECT_EQ(Shape(bar), "[full-screen hide-content] [instruction about series - restart-admin] main-series");
  EXPECT_EQ(bar[0]["label"], "&Вид");
  EXPECT_EQ(bar[0]["items"][0]["label"], "На весь &экран\tF11");
  EXPECT_EQ(bar[0]["items"][1]["checked"], true);  // the contents start hidden
  EXPECT_EQ(bar[0]["items"][0]["checked"], false);

  r = Run("--json --admin --turnoffmode '" + book + "'");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(Shape(json::parse(r.out)),
            "[full-screen hide-content - turn-off] [instruction about series -] main-series");
}

TEST_F(MenuToolTest, UkrainianMenuWithMarksAndBookLabels) {
  // language=ua switches labels, menu-audio adds the audio popup, the main-* keys add top-level
  // items, menu-advertisement relabels main-series, and menu-help=false drops the help popup.
  const std::string book = WriteBook(
      u"language=ua\r\nmenu-audio=true\r\nmenu-main-content=true\r\nmenu-main-pagesize=true\r\n"
      u"menu-advertisement=Серія\r\nmenu-help=false\r\npage-prop-x=4\r\npage-prop-y=3\r\n");
  const testing::CommandResult r = Run("--json --no-admin '" + book + "'");
  ASSERT_EQ(r.status, 0);
  const json bar = json::parse(r.out);
  ASSERT_EQ(Shape(bar),
            "[full-screen hide-content] [audio-open audio-start audio-stop - volume-20 volume-40 volume-60 "
            "volume-80 volume-100] main-page-size main-content main-series");
  EXPECT_EQ(bar[0]["items"][0]["label"], "На весь &екран\tF11");
  // Index 8 is volume-100 in the audio popup.
  EXPECT_EQ(bar[1]["items"][8]["checked"], true);  // volume 100 when never stored
  // This label stays as shown even with language=ua.
  EXPECT_EQ(bar[2]["label"], "&Уменьшить поле");
  EXPECT_EQ(bar[3]["label"], "Показати &зміст");
  EXPECT_EQ(bar[4]["label"], "Серія");
}

TEST_F(MenuToolTest, TextListingAndABookWithoutMenu) {
  std::string book = WriteBook(u"menu-tutor=false\r\n");
  testing::CommandResult r = Run("--no-admin '" + book + "'");
  ASSERT_EQ(r.status, 0);
  // Text form: one line per item, popup items indented two spaces, label and command number split
  // by a tab; a label's own tab prints as the two characters backslash and t. menu-tutor=false
  // removed the view popup.
  EXPECT_EQ(r.out, "&Помощь\n  &Инструкция...\\tF1\t" + Id(CommandId::kInstruction) +
                       "\n  &О программе...\t" + Id(CommandId::kAbout) + "\n  Книги &серии...\t" +
                       Id(CommandId::kSeries) + "\n  -\n  Перезапустить от имени &администратора\t" +
                       Id(CommandId::kRestartAdmin) + "\nКниги &серии\t" + Id(CommandId::kMainSeries) + "\n");

  // menu=false gives an empty bar.
  book = WriteBook(u"menu=false\r\n");
  r = Run("--json '" + book + "'");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(json::parse(r.out), json::array());
}

TEST_F(MenuToolTest, UnexpectedBookValuesLeaveAUsableMenu) {
  // A 50000-character label, non-standard truth values, an empty return text, a link to no file
  // and empty language and help values.
  const std::string book =
      WriteBook(u"menu-advertisement=" + std::u16string(50000, u'\u044f') +
                u"\r\nmenu-main-return=yes\r\nmenu-main-return-text=\r\nmenu-exit=???\r\n"
                u"advertisement-link=/no/such/file.htm\r\nlanguage=\r\nmenu-help=\r\n");
  const testing::CommandResult r = Run("--json --no-admin '" + book + "'");
  ASSERT_EQ(r.status, 0);
  const json bar = json::parse(r.out);
  // Any value but the false ones counts as true; an empty value keeps the default.
  EXPECT_EQ(
      Shape(bar),
      "[full-screen hide-content - exit] [instruction about series - restart-admin] main-return main-series");
  // The empty return text keeps the default label.
  EXPECT_EQ(bar[2]["label"], "В&ернуться");
  // The long label is cut to at most 400 bytes but never to nothing.
  EXPECT_LE(bar[3]["label"].get<std::string>().size(), 400u);
  EXPECT_FALSE(bar[3]["label"].get<std::string>().empty());
}

}  // namespace
}  // namespace lumiread
