/*
 * Checks how a command-line tail is prepared for a sibling program and how that program is
 * started. An admin option after a blank is disabled by replacing its "a", the tail is split into
 * arguments on blanks with quotes grouping, and the arguments reach a program run from the given
 * folder.
 */
#include "ui/player/sibling_program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "support/temp_folder.h"

namespace lumiread {
namespace {

TEST(NeutraliseAdminOption, EveryBlankPrecededOptionLosesItsA) {
  struct Case {
    std::u16string tail, expected;
  };
  // Only an option after a blank changes; one at the very start stays as it is.
  const Case cases[] = {
      {u" /admin", u" /_dmin"},
      {u" /admin /x /admin", u" /_dmin /x /_dmin"},
      {u"/admin", u"/admin"},  // at the very start: no blank before it
      {u" /nosplash", u" /nosplash"},
  };
  for (const Case& c : cases) EXPECT_EQ(NeutraliseAdminOption(c.tail), c.expected);
}

TEST(SplitArgumentTail, BlanksSeparateQuotesGroup) {
  EXPECT_EQ(SplitArgumentTail(u" /_dmin  \"my book.vfs\" /x"),
            (std::vector<std::string>{"/_dmin", "my book.vfs", "/x"}));
  // A quoted empty pair makes one empty argument, while blanks alone make none.
  EXPECT_EQ(SplitArgumentTail(u" \"\" "), (std::vector<std::string>{""}));
  EXPECT_TRUE(SplitArgumentTail(u"   ").empty());
}

TEST(StartProgramBeside, RunsOnlyTheFileInTheFolder) {
  testing::TempFolder folder("lumiread-sibling");
  const std::string marker = folder / "ran";
  {
    // A shell script named like the program, which writes its arguments into the marker file.
    std::ofstream script(folder / "install.exe");
    script << "#!/bin/sh\necho \"$@\" > '" << marker << "'\n";
  }
  std::filesystem::permissions(folder / "install.exe", std::filesystem::perms::owner_all);
  ASSERT_TRUE(StartProgramBeside(folder.path(), "install.exe", {"a b", "c"}));
  std::error_code ec;
  // The program runs on its own, so this polls up to 300 x 10 ms = 3 s for the marker to fill.
  for (int i = 0; i < 300 && (std::filesystem::file_size(marker, ec) == 0 || ec); ++i) ::usleep(10000);
  std::ifstream in(marker);
  std::string line;
  std::getline(in, line);
  // "a b" arrives as one argument; echo joins the arguments with spaces.
  EXPECT_EQ(line, "a b c");
  // A name with no file in the folder is not started.
  EXPECT_FALSE(StartProgramBeside(folder.path(), "AdminRun.exe", {}));
}

}  // namespace
}  // namespace lumiread
