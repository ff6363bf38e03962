// Where the book archive is found and the process-wide slot's life.
#include "vfs/book_archive.h"

#include <gtest/gtest.h>

#include "vfs/archive_format.h"
#include "vfs_fixture.h"

// Program shapes name only the fields a case changes.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace lumiread {
namespace {

using testing::BuildImage;
using testing::TempFolder;
using testing::Text;
using testing::WriteBytes;

std::string BookImage(const std::string& title) {
  ArchiveWriter writer;
  writer.OpenFolder(u"book");
  writer.AddFile(u"info.txt", title);
  writer.CloseFolder();
  return BuildImage(writer);
}

// The archive slot and the path and key overrides are process-wide, so SetUp points the program
// path into this test's folder and TearDown releases the slot and clears each override before the
// next test.
class BookArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override { SetBookProgramPath(folder_ / "player"); }
  void TearDown() override {
    ReleaseBookArchive();
    SetBookProgramPath("");
    SetBookArchivePath("");
    SetBookArchiveKeyHex("");
  }
  std::string Title() {
    VfsArchive* archive = GetBookArchive();
    return archive == nullptr ? "<none>" : Text(ReadArchiveFile(*archive, "/book/info.txt"));
  }
  TempFolder folder_;
};

TEST_F(BookArchiveTest, AppendedWithTrailerComesFirst) {
  WriteBytes(folder_ / "plain", "ELF program");
  std::string error;
  // The bundled program is written as "player", the path SetUp named, and it wins over beside.vfs.
  ASSERT_TRUE(WriteBundle(folder_ / "plain", BookImage("appended"), folder_ / "player", &error)) << error;
  WriteBytes(folder_ / "beside.vfs", BookImage("beside"));
  EXPECT_EQ(Title(), "appended");
  EXPECT_EQ(GetBookArchive(), GetBookArchive());  // mounted once
}

TEST_F(BookArchiveTest, FixedOffsetThenVfsBesideTheProgram) {
  // No trailer here: the archive begins at kFixedAppendOffset.
  WriteBytes(folder_ / "player", std::string(vfs_format::kFixedAppendOffset, 'P') + BookImage("fixed"));
  WriteBytes(folder_ / "beside.vfs", BookImage("beside"));
  EXPECT_EQ(Title(), "fixed");
  // Releasing empties the slot, so the next call searches again.
  ReleaseBookArchive();
  // A program exactly as long as delivered has nothing appended.
  WriteBytes(folder_ / "player", std::string(vfs_format::kFixedAppendOffset, 'P'));
  EXPECT_EQ(Title(), "beside");
}

TEST_F(BookArchiveTest, WindowsProgramWithItsBookAppended) {
  SetBookProgramPath(folder_ / "BOOK.EXE");
  // The one section ends at 0x400 + 0x400 = 0x800, the program's length, so the book starts right
  // where the image ends.
  WriteBytes(folder_ / "BOOK.EXE",
             PeProgram({.sections = {{0x400, 0x400}}, .length = 0x800}) + BookImage("exe"));
  WriteBytes(folder_ / "beside.vfs", BookImage("beside"));
  EXPECT_EQ(Title(), "exe");
}

TEST_F(BookArchiveTest, FailedAttemptLeavesTheSlotEmptyAndIsRepeatedAndSaysWhatWasTried) {
  WriteBytes(folder_ / "player", "program");
  BookArchiveError error;
  // With no .vfs file at all, the error names the pattern searched.
  EXPECT_EQ(GetBookArchive(&error), nullptr);
  EXPECT_EQ(error.code, VfsError::kNotFound);
  EXPECT_EQ(error.subject, folder_ / "*.vfs");
  WriteBytes(folder_ / "0-damaged.vfs", "VFS but nothing more");
  // The failed first call left the slot empty, so this call searches again and now finds a file
  // that is not an archive.
  EXPECT_EQ(GetBookArchive(&error), nullptr);
  EXPECT_EQ(error.code, VfsError::kNotArchive);
  // Upper-case names count, and a damaged file does not hide a good one.
  WriteBytes(folder_ / "LATE.VFS", BookImage("late"));
  EXPECT_EQ(Title(), "late");

  ReleaseBookArchive();
  // A set archive path replaces the search, so the good LATE.VFS beside it is not used and the
  // error names the path that was set.
  SetBookArchivePath(folder_ / "0-damaged.vfs");
  EXPECT_EQ(GetBookArchive(&error), nullptr);
  EXPECT_EQ(error.code, VfsError::kNotArchive);
  EXPECT_EQ(error.subject, folder_ / "0-damaged.vfs");
}

TEST_F(BookArchiveTest, VolumeSetNamedByItsFirstFile) {
  WriteBytes(folder_ / "player", "program");
  ArchiveWriter writer;
  writer.OpenFolder(u"book");
  writer.AddFile(u"info.txt", "set");
  writer.AddFile(u"filler.bin", std::string(3000, 'f'), {.compress = false});
  writer.CloseFolder();
  std::string error;
  // Volumes of 1024 bytes spread the 3000-byte filler over three files, .001 to .003; naming the
  // first mounts the whole set.
  ASSERT_TRUE(WriteArchiveImage(BuildImage(writer), folder_ / "Книга.001", 1024, &error)) << error;
  ASSERT_TRUE(std::filesystem::exists(folder_ / "Книга.003"));
  SetBookArchivePath(folder_ / "Книга.001");
  EXPECT_EQ(Title(), "set");
  EXPECT_EQ(Text(ReadArchiveFile(*GetBookArchive(), "/book/filler.bin")), std::string(3000, 'f'));
}

TEST_F(BookArchiveTest, OneOfTwoVfsFilesIsMounted) {
  WriteBytes(folder_ / "player", "program");
  WriteBytes(folder_ / "one.vfs", BookImage("one"));
  WriteBytes(folder_ / "two.vfs", BookImage("two"));
  const std::string title = Title();
  // Which of two matches is taken is not fixed, only that one of them is.
  EXPECT_TRUE(title == "one" || title == "two") << title;
}

TEST_F(BookArchiveTest, ExplicitBookAndKey) {
  WriteBytes(folder_ / "player", "program");
  WriteBytes(folder_ / "beside.vfs", BookImage("beside"));
  ArchiveWriter writer;
  writer.OpenFolder(u"book");
  writer.AddFile(u"info.txt", "chosen");
  writer.CloseFolder();
  const std::string hex(64, 'c');
  WriteBytes(folder_ / "chosen.vfs", BuildImage(writer, {}, *ParseArchiveKeyHex(hex)));
  SetBookArchivePath(folder_ / "chosen.vfs");
  // When the set path fails under the default key, there is no fallback to beside.vfs.
  EXPECT_EQ(GetBookArchive(), nullptr);  // built with another key
  SetBookArchiveKeyHex(hex);
  EXPECT_EQ(Title(), "chosen");
  ReleaseBookArchive();
  // Text that is not a key gives no archive rather than the default key.
  SetBookArchiveKeyHex("not hex");
  EXPECT_EQ(GetBookArchive(), nullptr);
}

}  // namespace
}  // namespace lumiread
