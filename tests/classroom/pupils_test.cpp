/*
 * Tests the pupil list. It covers which strings count as names, how the list is stored in settings
 * with '|' between names and cleaned on reading and storing, each pupil's private folder named by
 * the hex of the name, and when a book or the adults ask who is studying.
 */
#include "classroom/pupils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/settings_store.h"
#include "support/temp_folder.h"

namespace lumiread {
namespace {

TEST(PupilsTest, NamesArePlainLinesOfText) {
  // Names are refused when empty, longer than kMaxPupilName, padded with spaces, holding the '|'
  // separator, a line break or a control character, or bytes that are not text.
  const std::pair<std::string, bool> cases[] = {
      {"Аня", true},
      {"Иванов Пётр", true},
      {"../..", true},  // a folder name made of it is hex, so it is only a name
      {std::string(kMaxPupilName, 'a'), true},
      {std::string(kMaxPupilName + 1, 'a'), false},
      {"", false},
      {" Аня", false},
      {"Аня ", false},
      {"Аня|Боря", false},
      {"Аня\nБоря", false},
      {"\x7f", false},
      {"\xff\xfe", false},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(IsPupilName(name), valid) << name;
}

TEST(PupilsTest, TheListKeepsTheOrderOfAdding) {
  SettingsStore config;
  EXPECT_TRUE(ReadPupils(config).empty());
  EXPECT_TRUE(AddPupil(config, "Боря"));
  EXPECT_TRUE(AddPupil(config, "Аня"));
  // A duplicate is refused and the list is left as it was.
  EXPECT_FALSE(AddPupil(config, "Аня"));
  EXPECT_FALSE(AddPupil(config, "Вера|Галя"));
  EXPECT_EQ(ReadPupils(config), (std::vector<std::string>{"Боря", "Аня"}));
  // A list edited by hand keeps what is a name, once.
  config.Set(u"pupils", u"Аня||Боря|Аня|\u0001");
  // Empty entries, the repeated Аня and the control character are dropped; first occurrences keep
  // their order.
  EXPECT_EQ(ReadPupils(config), (std::vector<std::string>{"Аня", "Боря"}));
  // Storing applies the same rule: the second Вера and the name with '|' are left out.
  StorePupils(config, {"Вера", "Аня", "Вера", "a|b"});
  EXPECT_EQ(ReadPupils(config), (std::vector<std::string>{"Вера", "Аня"}));
}

TEST(PupilsTest, EachPupilHasAFolderOfTheirOwn) {
  testing::TempFolder folder;
  const std::string anya = PupilFolder(folder.dir(), "Аня");
  const std::string dots = PupilFolder(folder.dir(), "../..");
  EXPECT_NE(anya, dots);
  // The folder is named by the name's five bytes written as ten hex digits, so no path part of the
  // name is ever followed.
  EXPECT_EQ(dots, folder.dir() + "pupils/2e2e2f2e2e/");
  // The prefix "/pupils/" and the closing "/" take 9 characters, which leaves at most 255 for the
  // hex name.
  EXPECT_LE(PupilFolder("/", std::string(kMaxPupilName, 'a')).size(), 255u + 9);
  ASSERT_TRUE(MakePupilFolder(anya));
  // Making a folder that already exists succeeds.
  ASSERT_TRUE(MakePupilFolder(anya));
  struct stat info {};
  ASSERT_EQ(::stat(anya.c_str(), &info), 0);
  // Only the owner may read, write or enter it.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(PupilsTest, TheBookOrTheAdultsAskWhoIsStudying) {
  SettingsStore book;
  SettingsStore config;
  EXPECT_FALSE(AsksForPupil(book, config));
  book.Set(u"ask-pupil", u"1");
  // Either the book's ask-pupil setting or the adults' own setting makes the player ask.
  EXPECT_TRUE(AsksForPupil(book, config));
  book.Clear();
  SetAdultsAskForPupil(config, true);
  EXPECT_TRUE(AdultsAskForPupil(config));
  EXPECT_TRUE(AsksForPupil(book, config));
  EXPECT_FALSE(AccountPupilName().empty());
}

}  // namespace
}  // namespace lumiread
