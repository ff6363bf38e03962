// lumiread-book menu on books packed by the archive writer: the bar the player builds.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/book_image.h"
#include "support/run_command.h"

namespace lumiread {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class MenuToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/lumiread-menu-XXXXXX";
    folder_ = ::mkdtemp(templ);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A book whose settings are the given lines; returns its path.
  std::string WriteBook(const std::u16string& info) {
    ArchiveWriter writer;
    writer.OpenFolder(u"book");
    writer.AddFile(u"info.txt", testing::BookText(info));
    writer.CloseFolder();
    std::string error;
    const std::string path = (folder_ / "book.vfs").string();
    EXPECT_TRUE(testing::WriteBook(writer, path, &error)) << error;
    return path;
  }

  testing::CommandResult Run(const std::string& arguments) const {
    return testing::RunCommand("LUMIREAD_HOME='" + (folder_ / "home").string() + "' '" + LUMIREAD_BIN_DIR +
                               "/lumiread-book' menu " + arguments + " 2>/dev/null");
  }

  fs::path folder_;
};

// The command ids of a JSON bar, "-" for separators and popups in brackets.
std::string Shape(const json& entries) {
  std::string out;
  for (const json& entry : entries) {
    if (!out.empty()) out += ' ';
    if (entry.contains("separator")) {
      out += '-';
    } else if (entry.contains("items")) {
      EXPECT_TRUE(entry["id"].is_null());
      out += '[' + Shape(entry["items"]) + ']';
    } else {
      out += std::to_string(entry["id"].get<int>());
    }
  }
  return out;
}

TEST_F(MenuToolTest, JsonBarFollowsTheBookAndTheFlags) {
  const std::string book = WriteBook(u"caption=Книга\r\n");
  testing::CommandResult r = Run("--json --no-admin '" + book + "'");
  ASSERT_EQ(r.status, 0);
  json bar = json::parse(r.out);
  EXPECT_EQ(Shape(bar), "[32824 32814] [32772 32773 32799 - 32821] 32811");
  EXPECT_EQ(bar[0]["label"], "&Вид");
  EXPECT_EQ(bar[0]["items"][0]["label"], "На весь &экран\tF11");
  EXPECT_EQ(bar[0]["items"][1]["checked"], true);  // the contents start hidden
  EXPECT_EQ(bar[0]["items"][0]["checked"], false);

  r = Run("--json --admin --turnoffmode '" + book + "'");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(Shape(json::parse(r.out)), "[32824 32814 - 32833] [32772 32773 32799 -] 32811");
}

TEST_F(MenuToolTest, UkrainianMenuWithMarksAndBookLabels) {
  const std::string book = WriteBook(
      u"language=ua\r\nmenu-audio=true\r\nmenu-main-content=true\r\nmenu-main-pagesize=true\r\n"
      u"menu-advertisement=Серія\r\nmenu-help=false\r\npage-prop-x=4\r\npage-prop-y=3\r\n");
  const testing::CommandResult r = Run("--json --no-admin '" + book + "'");
  ASSERT_EQ(r.status, 0);
  const json bar = json::parse(r.out);
  ASSERT_EQ(Shape(bar),
            "[32824 32814] [32837 32838 32839 - 32840 32841 32842 32843 32844] 32815 32812 32811");
  EXPECT_EQ(bar[0]["items"][0]["label"], "На весь &екран\tF11");
  EXPECT_EQ(bar[1]["items"][8]["checked"], true);  // volume 100 when never stored
  EXPECT_EQ(bar[2]["label"], "&Уменьшить поле");
  EXPECT_EQ(bar[3]["label"], "Показати &зміст");
  EXPECT_EQ(bar[4]["label"], "Серія");
}

TEST_F(MenuToolTest, TextListingAndABookWithoutMenu) {
  std::string book = WriteBook(u"menu-tutor=false\r\n");
  testing::CommandResult r = Run("--no-admin '" + book + "'");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "&Помощь\n  &Инструкция...\\tF1\t32772\n  &О программе...\t32773\n"
            "  Книги &серии...\t32799\n  -\n  Перезапустить от имени &администратора\t32821\n"
            "Книги &серии\t32811\n");

  book = WriteBook(u"menu=false\r\n");
  r = Run("--json '" + book + "'");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(json::parse(r.out), json::array());
}

TEST_F(MenuToolTest, UnexpectedBookValuesLeaveAUsableMenu) {
  const std::string book =
      WriteBook(u"menu-advertisement=" + std::u16string(50000, u'\u044f') +
                u"\r\nmenu-main-return=yes\r\nmenu-main-return-text=\r\nmenu-exit=???\r\n"
                u"advertisement-link=/no/such/file.htm\r\nlanguage=\r\nmenu-help=\r\n");
  const testing::CommandResult r = Run("--json --no-admin '" + book + "'");
  ASSERT_EQ(r.status, 0);
  const json bar = json::parse(r.out);
  // Any value but the false ones counts as true; an empty value keeps the default.
  EXPECT_EQ(Shape(bar), "[32824 32814 - 32826] [32772 32773 32799 - 32821] 32810 32811");
  EXPECT_EQ(bar[2]["label"], "В&ернуться");
  EXPECT_LE(bar[3]["label"].get<std::string>().size(), 400u);
  EXPECT_FALSE(bar[3]["label"].get<std::string>().empty());
}

}  // namespace
}  // namespace lumiread
