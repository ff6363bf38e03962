// The lumiread-vfs tool run as a program on archives the writer builds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "support/run_command.h"
#include "vfs_fixture.h"

// Entry shapes name only the fields a case changes.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace lumiread {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

using Result = testing::CommandResult;

// Runs the tool with arguments (already quoted for the shell) and optional environment
// assignments; stderr is dropped.
Result Tool(const std::string& arguments, const std::string& environment = "") {
  // The environment assignments come before the quoted tool path, so they apply to this one
  // process only. Arguments must already be quoted: Q does that for paths. stderr goes to
  // /dev/null, so out holds stdout alone.
  return testing::RunCommand(environment + " '" + LUMIREAD_BIN_DIR + "/lumiread-vfs' " + arguments +
                             " 2>/dev/null");
}

// The same, with what the tool says on stderr in out.
Result ToolSaying(const std::string& arguments) {
  // The order of the redirections matters: "2>&1" first sends stderr to the captured stdout, then
  // ">/dev/null" drops stdout, so out holds only what the tool wrote on stderr.
  return testing::RunCommand(" '" + std::string(LUMIREAD_BIN_DIR) + "/lumiread-vfs' " + arguments +
                             " 2>&1 >/dev/null");
}

// Each test starts from a fresh temporary folder holding a source tree with one empty folder, a CR
// LF text file, a 20000-byte page and a three-byte file.
class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv(kArchiveKeyVariable);
    fs::create_directories(folder_ / "src/Book/Data");
    fs::create_directories(folder_ / "src/FP");
    fs::create_directories(folder_ / "src/Empty");
    WriteBytes(folder_ / "src/Book/Info.txt", "title=Книга\r\n");
    WriteBytes(folder_ / "src/Book/Data/page.htm", std::string(20000, 'h'));
    WriteBytes(folder_ / "src/FP/fp22.dll", "MZ\x90");
  }
  // Single quotes keep paths with blanks as one argument to the shell.
  std::string Q(const std::string& name) const { return "'" + (folder_ / name) + "'"; }
  TempFolder folder_;
};

// Names are stored lower-cased ("Book/Data" is listed as "/book/data"), cat finds "/BOOK/info.txt"
// regardless of case, and extract writes the lower-cased names.
TEST_F(ToolTest, PackListCatExtractVerifyRoundTrip) {
  ASSERT_EQ(Tool("pack " + Q("src") + " " + Q("book.vfs")).status, 0);
  const Result ls = Tool("ls " + Q("book.vfs"));
  EXPECT_EQ(ls.status, 0);
  EXPECT_NE(ls.out.find("/book/data/page.htm"), std::string::npos) << ls.out;
  EXPECT_NE(ls.out.find("20000"), std::string::npos);
  // In ls the compressed page carries the " z " mark and the three-byte file carries " . ".
  EXPECT_NE(ls.out.find(" z /book/data/page.htm"), std::string::npos) << ls.out;
  EXPECT_NE(ls.out.find(" . /fp/fp22.dll"), std::string::npos) << ls.out;
  EXPECT_NE(ls.out.find("/empty/"), std::string::npos);
  // With a folder argument, ls lists only that folder, so nothing under /book appears.
  EXPECT_EQ(Tool("ls " + Q("book.vfs") + " /FP").out.find("/book"), std::string::npos);

  const Result cat = Tool("cat " + Q("book.vfs") + " /BOOK/info.txt");
  EXPECT_EQ(cat.status, 0);
  EXPECT_EQ(cat.out, "title=Книга\r\n");

  ASSERT_EQ(Tool("extract " + Q("book.vfs") + " " + Q("out")).status, 0);
  EXPECT_EQ(ReadBytes(folder_ / "out/book/data/page.htm"), std::string(20000, 'h'));
  EXPECT_EQ(ReadBytes(folder_ / "out/fp/fp22.dll"), "MZ\x90");
  EXPECT_TRUE(fs::is_directory(folder_ / "out/empty"));

  const Result verify = Tool("verify " + Q("book.vfs"));
  EXPECT_EQ(verify.status, 0);
  // Three files are counted: the empty folder adds nothing to the total.
  EXPECT_NE(verify.out.find("3 files, 0 damaged"), std::string::npos) << verify.out;
}

TEST_F(ToolTest, StoreLevelVolumesAndBundle) {
  ASSERT_EQ(Tool("pack --store " + Q("src") + " " + Q("stored.vfs")).status, 0);
  // With --store nothing is compressed, so no line of the listing carries the " z " mark.
  EXPECT_EQ(Tool("ls " + Q("stored.vfs")).out.find(" z "), std::string::npos);
  // A 100-byte volume size spreads the archive over set.001, set.002 and so on; cat and verify
  // open the whole set through its first volume.
  ASSERT_EQ(Tool("pack --level 1 --volume-size 100 " + Q("src") + " " + Q("set.001")).status, 0);
  EXPECT_TRUE(fs::exists(folder_ / "set.002"));
  EXPECT_EQ(Tool("cat " + Q("set.001") + " book/info.txt").out, "title=Книга\r\n");
  EXPECT_EQ(Tool("verify " + Q("set.001")).status, 0);

  WriteBytes(folder_ / "program", "#!/bin/sh\necho program\nexit 0\n");
  fs::permissions(folder_ / "program", fs::perms::owner_all);
  // The program is put in front of the archive: the output starts with its bytes, keeps owner
  // execute permission and still opens as an archive.
  ASSERT_EQ(Tool("bundle " + Q("program") + " " + Q("set.001") + " " + Q("bundled")).status, 0);
  EXPECT_EQ(Tool("cat " + Q("bundled") + " /fp/fp22.dll").out, "MZ\x90");
  EXPECT_EQ(ReadBytes(folder_ / "bundled").substr(0, 9), "#!/bin/sh");
  EXPECT_TRUE((fs::status(folder_ / "bundled").permissions() & fs::perms::owner_exec) != fs::perms::none);
}

TEST_F(ToolTest, KeysAndExitStatuses) {
  // A 64-digit hex key works, while "12" and "xyz" are refused as bad usage (1). A well-formed key
  // that is not this archive's gives 2, as for a file that is no archive.
  const std::string hex(64, 'd');
  ASSERT_EQ(Tool("pack --key " + hex + " " + Q("src") + " " + Q("keyed.vfs")).status, 0);
  EXPECT_EQ(Tool("ls " + Q("keyed.vfs")).status, 2);  // built-in key: not this archive's
  EXPECT_EQ(Tool("ls --key " + hex + " " + Q("keyed.vfs")).status, 0);
  // The key can also come from the environment; Tool puts the assignment in front of the command.
  EXPECT_EQ(Tool("verify " + Q("keyed.vfs"), "LUMIREAD_ARCHIVE_KEY=" + hex).status, 0);
  EXPECT_EQ(Tool("ls --key 12 " + Q("keyed.vfs")).status, 1);
  EXPECT_EQ(Tool("ls " + Q("keyed.vfs"), "LUMIREAD_ARCHIVE_KEY=xyz").status, 1);

  ASSERT_EQ(Tool("pack " + Q("src") + " " + Q("book.vfs")).status, 0);
  // Status 5 is for a missing path in the archive or a missing archive file, and status 6 is for a
  // folder where a file is expected.
  EXPECT_EQ(Tool("cat " + Q("book.vfs") + " /book/missing").status, 5);
  EXPECT_EQ(Tool("cat " + Q("book.vfs") + " /book").status, 6);
  EXPECT_EQ(Tool("ls " + Q("nothing.vfs")).status, 5);
  WriteBytes(folder_ / "junk.vfs", "not an archive at all");
  EXPECT_EQ(Tool("verify " + Q("junk.vfs")).status, 2);
  EXPECT_EQ(Tool("frobnicate").status, 1);
  EXPECT_EQ(Tool("pack --level 12 " + Q("src") + " " + Q("x.vfs")).status, 1);
  EXPECT_EQ(Tool("pack " + Q("src") + " " + Q("x.vfs") + " --volume-size 10").status,
            1);  // no number in the name

  // Two names equal once lower-cased cannot be packed.
  WriteBytes(folder_ / "src/Book/info.TXT", "twin");
  // "Info.txt" and "info.TXT" become one name once lower-cased, so pack refuses the tree.
  EXPECT_EQ(Tool("pack " + Q("src") + " " + Q("twins.vfs")).status, 1);
}

TEST_F(ToolTest, WindowsProgramFilesWithTheirBook) {
  ASSERT_EQ(Tool("pack " + Q("src") + " " + Q("book.vfs")).status, 0);
  // The archive is appended after a program 0x500 bytes long, and cat finds it behind the program
  // image.
  const std::string program = PeProgram({.sections = {{0x200, 0x300}}, .length = 0x500});
  WriteBytes(folder_ / "book.exe", program + ReadBytes(folder_ / "book.vfs"));
  EXPECT_EQ(Tool("cat " + Q("book.exe") + " book/info.txt").out, "title=Книга\r\n");
  // A signed program with its book appended by cat: the book starts after the certificate table.
  const std::string signed_program =
      PeProgram({.sections = {{0x200, 0x300}}, .length = 0x600, .certificates = PeTable{0x500, 0x100}});
  WriteBytes(folder_ / "signed.exe", signed_program + ReadBytes(folder_ / "book.vfs"));
  EXPECT_EQ(Tool("cat " + Q("signed.exe") + " book/info.txt").out, "title=Книга\r\n");
  // Bundling such a program copies only its book.
  WriteBytes(folder_ / "player", "#!/bin/sh\n");
  // Given book.exe as the archive, bundle puts only the appended book behind the player, not the
  // program in front of it.
  ASSERT_EQ(Tool("bundle " + Q("player") + " " + Q("book.exe") + " " + Q("bundled")).status, 0);
  EXPECT_EQ(Tool("cat " + Q("bundled") + " book/info.txt").out, "title=Книга\r\n");

  // Headers that lie, and a program with no book: one line naming the file, status 2.
  WriteBytes(folder_ / "hostile.exe",
             PeProgram({.sections = {{0x200, 0xFFFFFFFF}}, .length = 0x500, .section_count = 0xFFFF}));
  for (const char* name : {"hostile.exe", "plain.exe"}) {
    // plain.exe is written on the second pass only: the program with nothing appended.
    if (std::string(name) == "plain.exe") WriteBytes(folder_ / name, program);
    const Result result = ToolSaying("ls " + Q(name));
    EXPECT_EQ(result.status, 2) << name;
    // The expected line is built with the same DescribeBookOpenError call, so this checks the
    // exact wording and that it ends with one newline.
    EXPECT_EQ(result.out, "lumiread-vfs: " + (folder_ / name) + ": " +
                              DescribeBookOpenError(folder_ / name, VfsError::kNotArchive) + "\n");
    EXPECT_NE(result.out.find("certificate table"), std::string::npos) << result.out;
  }
}

TEST_F(ToolTest, VerifyNamesDamagedFiles) {
  ArchiveWriter writer;
  writer.AddFile(u"good", "fine");
  // The damaged entry makes verify, cat and extract all exit with 4; extract still writes the
  // undamaged file.
  writer.AddFile(u"bad", std::string(64, 'b'), {.damage = true});
  WriteBytes(folder_ / "damaged.vfs", testing::BuildImage(writer));
  const Result verify = Tool("verify " + Q("damaged.vfs"));
  EXPECT_EQ(verify.status, 4);
  EXPECT_NE(verify.out.find("2 files, 1 damaged"), std::string::npos) << verify.out;
  EXPECT_EQ(Tool("cat " + Q("damaged.vfs") + " bad").status, 4);
  EXPECT_EQ(Tool("extract " + Q("damaged.vfs") + " " + Q("out")).status, 4);
  EXPECT_EQ(ReadBytes(folder_ / "out/good"), "fine");
}

TEST_F(ToolTest, PackTakesOnlyWhatIsInTheSourceFolder) {
  fs::create_directories(folder_ / "outside");
  WriteBytes(folder_ / "outside/shadow", "secret");
  // Four links (two leading out of src, one to a file inside, one relative to a folder inside) and
  // a named pipe. Each is reported on stderr, and pack still exits 0.
  fs::create_symlink(folder_ / "outside", folder_ / "src/etc");
  fs::create_symlink(folder_ / "outside/shadow", folder_ / "src/Book/shadow");
  fs::create_symlink(folder_ / "src/Book/Info.txt", folder_ / "src/alias.txt");
  fs::create_symlink("Book/Data", folder_ / "src/pages");
  ::mkfifo((folder_ / "src/pipe").c_str(), 0600);

  const Result packed = ToolSaying("pack " + Q("src") + " " + Q("book.vfs"));
  EXPECT_EQ(packed.status, 0) << packed.out;
  for (const char* link : {"src/etc", "src/Book/shadow", "src/alias.txt", "src/pages"})
    EXPECT_NE(packed.out.find("symbolic link not followed: " + (folder_ / link)), std::string::npos)
        << packed.out;
  EXPECT_NE(packed.out.find("not a file or folder: " + (folder_ / "src/pipe")), std::string::npos);
  const std::string plain = Tool("ls " + Q("book.vfs")).out;
  // "alias" also catches alias.txt; none of these names may appear anywhere in the listing.
  for (const char* name : {"etc", "shadow", "alias", "pages", "pipe"})
    EXPECT_EQ(plain.find(name), std::string::npos) << plain;

  // Followed, links inside the source are packed as what they lead to; links out never.
  const Result followed = ToolSaying("pack --follow-links " + Q("src") + " " + Q("followed.vfs"));
  EXPECT_EQ(followed.status, 0) << followed.out;
  EXPECT_NE(followed.out.find("leads outside the source folder: " + (folder_ / "src/etc")),
            std::string::npos);
  EXPECT_NE(followed.out.find("leads outside the source folder: " + (folder_ / "src/Book/shadow")),
            std::string::npos);
  EXPECT_EQ(Tool("cat " + Q("followed.vfs") + " alias.txt").out, "title=Книга\r\n");
  EXPECT_EQ(Tool("cat " + Q("followed.vfs") + " pages/page.htm").out, std::string(20000, 'h'));
  EXPECT_EQ(Tool("ls " + Q("followed.vfs")).out.find("shadow"), std::string::npos);
}

TEST_F(ToolTest, FailedPackLeavesTheOldOutputWhole) {
  ASSERT_EQ(Tool("pack " + Q("src") + " " + Q("book.vfs")).status, 0);
  const std::string before = ReadBytes(folder_ / "book.vfs");
  WriteBytes(folder_ / "src/Book/info.TXT", "twin");
  // The failed pack exits 1 and leaves the earlier book.vfs byte for byte.
  EXPECT_EQ(Tool("pack " + Q("src") + " " + Q("book.vfs")).status, 1);
  EXPECT_EQ(ReadBytes(folder_ / "book.vfs"), before);
  fs::remove(folder_ / "src/Book/info.TXT");
  // Volumes that cannot all be written leave none: the folder of the set is missing.
  EXPECT_EQ(Tool("pack --volume-size 100 " + Q("src") + " " + Q("missing/set.001")).status, 1);
  ASSERT_EQ(Tool("pack --volume-size 100 " + Q("src") + " " + Q("set.001")).status, 0);
  // book.vfs and the volumes set.001... only: no temporary file is left behind.
  for (const auto& entry : fs::directory_iterator(folder_.path())) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file()) continue;
    // Only book.vfs and volume names of seven characters such as set.001 may remain as regular
    // files.
    EXPECT_TRUE(name == "book.vfs" || (name.starts_with("set.") && name.size() == 7)) << name;
  }
}

TEST_F(ToolTest, ExtractSkipsNamesItCannotWriteAndNeverLeavesDest) {
  ArchiveWriter writer;
  writer.OpenFolder(u"book");
  // The 300-character name is too long to be written. The two lone surrogates both become the
  // replacement character, whose UTF-8 bytes appear in the expected message, and the second of the
  // two is reported as skipped.
  writer.AddFile(std::u16string(300, u'n'), "too long");
  writer.AddFile(u"\xD800.txt", "first lone surrogate");
  writer.AddFile(u"\xD801.txt", "second lone surrogate, the same name once converted");
  writer.AddFile(u"good.txt", "good");
  writer.CloseFolder();
  writer.OpenFolder(u"linked");
  writer.AddFile(u"escape.txt", "must stay inside");
  writer.CloseFolder();
  WriteBytes(folder_ / "names.vfs", testing::BuildImage(writer));
  fs::create_directories(folder_ / "out");
  fs::create_directories(folder_ / "outside");
  // A folder of the archive already planted in DEST as a link out, as a swap mid-way would.
  fs::create_symlink(folder_ / "outside", folder_ / "out/linked");

  const Result extracted = ToolSaying("extract " + Q("names.vfs") + " " + Q("out"));
  // Status 3: some names were skipped while the rest were written.
  EXPECT_EQ(extracted.status, 3) << extracted.out;
  EXPECT_EQ(ReadBytes(folder_ / "out/book/good.txt"), "good");
  EXPECT_NE(extracted.out.find("cannot write /book/" + std::string(300, 'n') + ", skipped"),
            std::string::npos);
  EXPECT_NE(extracted.out.find("cannot write /linked/, skipped"), std::string::npos) << extracted.out;
  EXPECT_NE(extracted.out.find("\xEF\xBF\xBD.txt, skipped"), std::string::npos) << extracted.out;
  // Nothing may arrive in the folder the link leads to.
  EXPECT_TRUE(fs::is_empty(folder_ / "outside"));
}

// A folder of DEST swapped for a link out, and back, over and over while extract runs.
TEST_F(ToolTest, ExtractStaysInsideDestWhileFoldersAreSwappedForLinks) {
  ArchiveWriter writer;
  writer.OpenFolder(u"d");
  // 3000 files keep extract busy long enough for the swapper to race with it.
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "f" + std::to_string(i);
    writer.AddFile(std::u16string(name.begin(), name.end()), "x");
  }
  writer.CloseFolder();
  WriteBytes(folder_ / "many.vfs", testing::BuildImage(writer));
  fs::create_directories(folder_ / "out");
  fs::create_directories(folder_ / "outside");
  std::atomic<bool> done = false;
  // The loop moves out/d aside, puts a link to "outside" in its place, removes the link and moves
  // the folder back, until done is set.
  std::thread swapper([&] {
    const std::string d = folder_ / "out/d", aside = folder_ / "out/aside";
    while (!done) {
      ::rename(d.c_str(), aside.c_str());
      ::symlink((folder_ / "outside").c_str(), d.c_str());
      ::unlink(d.c_str());
      ::rename(aside.c_str(), d.c_str());
    }
  });
  const Result extracted = Tool("extract " + Q("many.vfs") + " " + Q("out"));
  // done is set only after the tool has exited, and the swapper is joined before anything is
  // checked.
  done = true;
  swapper.join();
  // Skipping names the swap made unwritable is allowed (3), and success is allowed too; writing
  // into "outside" is not.
  EXPECT_TRUE(extracted.status == 0 || extracted.status == 3) << extracted.status;
  EXPECT_TRUE(fs::is_empty(folder_ / "outside"));
}

}  // namespace
}  // namespace lumiread
