/*
 * Tests the whole-file helpers. ReadWholeFile returns the content followed by three zero bytes, or
 * fails with a FoldersError reason. WriteWholeFile creates or replaces only regular files at
 * absolute paths, and deletes the file after a short write. WriteNewFile creates only names that
 * do not exist yet, and WriteTextFile writes a byte-order mark followed by UTF-16LE.
 */
#include "folders/whole_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "folders/temp_tree.h"

namespace lumiread {
namespace {

TEST(ReadWholeFileTest, ContentIsFollowedByThreeZeroBytes) {
  TempTree tree;
  WriteFile(tree / "a.txt", std::string("ab\xFF", 3));
  FileBuffer buffer = ReadWholeFile(tree / "a.txt");
  ASSERT_TRUE(buffer.valid());
  ASSERT_EQ(buffer.size(), 3u);
  EXPECT_EQ(buffer.view(), std::string("ab\xFF", 3));
  // The three bytes past size are zero, so the data can be read as a terminated string.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()) + 3, 3), std::string(3, '\0'));

  WriteFile(tree / "empty", "");
  FileBuffer empty = ReadWholeFile(tree / "empty");
  ASSERT_TRUE(empty.valid());
  EXPECT_EQ(empty.size(), 0u);
  // Even an empty file yields a valid buffer, and its utf16 view starts with a zero unit.
  EXPECT_EQ(empty.utf16()[0], u'\0');
}

TEST(ReadWholeFileTest, MissingFilesAndFoldersFailWithTheirReason) {
  TempTree tree;
  ::mkfifo((tree / "fifo").c_str(), 0600);  // would block a plain open and read
  // A folder and a FIFO both count as not regular files, and a path below a missing name still
  // reports kNotFound.
  const struct {
    std::string path;
    FoldersError error;
  } cases[] = {{tree / "missing", FoldersError::kNotFound},
               {tree / "missing/below", FoldersError::kNotFound},
               {tree.dir(), FoldersError::kNotRegularFile},
               {tree / "fifo", FoldersError::kNotRegularFile}};
  for (const auto& c : cases) {
    FoldersError error = FoldersError::kNone;
    EXPECT_FALSE(ReadWholeFile(c.path, &error).valid()) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
}

TEST(ReadWholeFileTest, OutOfMemoryIsItsOwnReason) {
  TempTree tree;
  // 64 MiB cannot fit in the 16 MiB of headroom the child gets below.
  WriteFile(tree / "big", std::string(64 << 20, 'x'));
  // In a child: an address-space limit just above its current size leaves room for the
  // call but not for the file, and would hold back the test framework as well.
  const pid_t child = ::fork();
  if (child == 0) {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) ::_exit(3);
    std::fclose(statm);
    rlimit small{};
    ::getrlimit(RLIMIT_AS, &small);
    // The first field of statm is the program's total size in pages. That many pages times the
    // page size, plus 16 MiB, leaves room for the call but not for the file.
    small.rlim_cur = pages * static_cast<unsigned long>(::sysconf(_SC_PAGESIZE)) + (16 << 20);
    if (::setrlimit(RLIMIT_AS, &small) != 0) ::_exit(3);
    FoldersError error = FoldersError::kNone;
    // _exit skips the framework's exit handlers in the forked copy; the exit code tells the parent
    // what happened.
    const bool read = ReadWholeFile(tree / "big", &error).valid();
    ::_exit(read ? 1 : error == FoldersError::kNoMemory ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: read anyway, 2: another reason, 3: no limit set";
}

TEST(WriteWholeFileTest, CreatesAndReplaces) {
  TempTree tree;
  ASSERT_TRUE(WriteWholeFile(tree / "f", "long content", 12));
  // Shorter content replaces longer, and no old tail remains.
  ASSERT_TRUE(WriteWholeFile(tree / "f", "new", 3));
  EXPECT_EQ(ReadWholeFile(tree / "f").view(), "new");
  ASSERT_TRUE(WriteWholeFile(tree / "zero", "", 0));
  EXPECT_EQ(ReadWholeFile(tree / "zero").size(), 0u);
}

TEST(WriteWholeFileTest, ShortWriteDeletesTheFile) {
  TempTree tree;
  WriteFile(tree / "old", "previous");
  // A file-size limit makes the kernel stop the write part-way, as a full disk does.
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // SIGXFSZ is ignored, so going past the limit ends the write short instead of killing the test
  // process.
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::vector<char> data(5000, 'x');
  bool written_new = WriteWholeFile(tree / "new", data.data(), data.size());
  bool written_old = WriteWholeFile(tree / "old", data.data(), data.size());
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(written_new);
  EXPECT_FALSE(written_old);
  // Neither the new file nor the replaced one survives, so the old content is lost as well.
  EXPECT_FALSE(Exists(tree / "new"));
  EXPECT_FALSE(Exists(tree / "old"));
}

TEST(WriteWholeFileTest, RefusesFoldersLinksAndDevicesWithoutDeletingThem) {
  TempTree tree;
  ::mkdir((tree / "folder").c_str(), 0700);
  WriteFile(tree / "target", "kept");
  ::symlink((tree / "target").c_str(), (tree / "link").c_str());
  ::mkfifo((tree / "fifo").c_str(), 0600);
  for (const char* name : {"folder", "link", "fifo"}) {
    SCOPED_TRACE(name);
    // Each one is refused and left in place, and the link's target keeps its content.
    EXPECT_FALSE(WriteWholeFile(tree / name, "x", 1));
    EXPECT_TRUE(Exists(tree / name));
  }
  EXPECT_EQ(ReadWholeFile(tree / "target").view(), "kept");
  EXPECT_FALSE(WriteWholeFile(tree / "no-such-folder/f", "x", 1));
  FoldersError error = FoldersError::kNone;
  EXPECT_FALSE(WriteWholeFile("relative", "x", 1, &error));
  EXPECT_EQ(error, FoldersError::kNotAbsolute);
}

TEST(WriteNewFileTest, CreatesOnlyWhatDidNotExist) {
  TempTree tree;
  ASSERT_TRUE(WriteNewFile(tree / "new", "content", 7));
  EXPECT_EQ(ReadWholeFile(tree / "new").view(), "content");
  struct stat st {};
  ASSERT_EQ(::lstat((tree / "new").c_str(), &st), 0);
  // New files can be read and written by the owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  WriteFile(tree / "target", "kept");
  ::symlink((tree / "target").c_str(), (tree / "link").c_str());
  ::symlink((tree / "absent").c_str(), (tree / "dangling").c_str());
  // An existing file, a link and a dangling link all count as existing, and the dangling link is
  // not followed to create its target.
  for (const char* name : {"new", "link", "dangling"}) {
    SCOPED_TRACE(name);
    FoldersError error = FoldersError::kNone;
    EXPECT_FALSE(WriteNewFile(tree / name, "x", 1, &error));
    EXPECT_EQ(error, FoldersError::kExists);
  }
  EXPECT_EQ(ReadWholeFile(tree / "new").view(), "content");
  EXPECT_EQ(ReadWholeFile(tree / "target").view(), "kept");
  EXPECT_FALSE(Exists(tree / "absent"));
  FoldersError error = FoldersError::kNone;
  EXPECT_FALSE(WriteNewFile("new", "x", 1, &error));
  EXPECT_EQ(error, FoldersError::kNotAbsolute);
}

TEST(WriteTextFileTest, WritesMarkThenUtf16LeWithoutTerminator) {
  TempTree tree;
  // Expects the mark FF FE, then each of the five code units as two bytes with the low byte first:
  // 12 bytes in all, with no zero unit after them.
  ASSERT_TRUE(WriteTextFile(tree / "t.txt", u"a=Ж\r\n"));
  EXPECT_EQ(ReadWholeFile(tree / "t.txt").view(), std::string("\xFF\xFE"
                                                              "a\0=\0\x16\x04\r\0\n\0",
                                                              12));
}

}  // namespace
}  // namespace lumiread
