/*
 * Unit tests for the platform wrappers: each test builds its input in its own TempFolder or
 * buffer, calls one wrapper and checks the result together with its edge cases, such as short
 * reads, FIFOs, missing folders, an oversized allocation and failed atomic writes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/file_buffer.h"
#include "platform/input_file.h"
#include "platform/process.h"
#include "platform/random.h"
#include "platform/secure_memory.h"
#include "support/temp_folder.h"

namespace lumiread {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Binary mode keeps the bytes as given; the temporary stream is flushed and closed at the end of
// the statement, so the file is complete before the next line reads it.
void WriteFile(const fs::path& p, const std::string& content) {
  std::ofstream(p, std::ios::binary) << content;
}

TEST(InputFileTest, ReadsSeeksAndReportsSize) {
  TempFolder dir;
  WriteFile(dir / "a.bin", "0123456789");
  InputFile f;
  ASSERT_TRUE(f.Open(dir / "a.bin"));
  EXPECT_EQ(f.Size(), 10u);
  // Seeking to 7 in a 10-byte file leaves 3 bytes, so the 8-byte read returns 3.
  ASSERT_TRUE(f.Seek(7));
  char buf[8] = {};
  EXPECT_EQ(f.Read(buf, sizeof buf), 3u);  // short read at the end
  EXPECT_EQ(std::string(buf, 3), "789");
}

TEST(InputFileTest, RefusesFoldersAndMissingFiles) {
  TempFolder dir;
  InputFile f;
  EXPECT_FALSE(f.Open(dir.path()));
  EXPECT_FALSE(f.Open(dir / "missing"));
  // A FIFO is refused at once instead of waiting for a writer.
  const std::string fifo = dir / "pipe.vfs";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(f.Open(fifo));
  // After nothing but failed opens, the object still reports itself closed.
  EXPECT_FALSE(f.IsOpen());
}

TEST(FindMatchesTest, MatchesWildcardsAmongFilesOnlyIgnoringCaseInNameOrder) {
  TempFolder dir;
  fs::create_directory(dir / "folder.vfs");  // a folder never matches
  WriteFile(dir / "notes.txt", "x");
  WriteFile(dir / "book.vfs", "x");
  WriteFile(dir / "ATLAS.VFS", "x");
  const std::string folder = dir.dir();
  using Paths = std::vector<std::string>;
  // ATLAS.VFS matches *.vfs despite its case and comes before book.vfs; folder.vfs is a folder and
  // is left out.
  EXPECT_EQ(FindMatches(folder + "*.vfs"), (Paths{folder + "ATLAS.VFS", folder + "book.vfs"}));
  EXPECT_EQ(FindMatches(folder + "b??k.*"), Paths{folder + "book.vfs"});
  EXPECT_EQ(FindMatches(folder + "*.mp3"), Paths{});
  // A folder that does not exist gives an empty list rather than an error.
  EXPECT_EQ(FindMatches(folder + "missing/*.vfs"), Paths{});
}

TEST(RandomBytesTest, FillsTheBuffer) {
  std::vector<uint8_t> a(64, 0), b(64, 0);
  ASSERT_TRUE(RandomBytes(a.data(), a.size()));
  ASSERT_TRUE(RandomBytes(b.data(), b.size()));
  // Two equal 64-byte draws are practically impossible, so this shows both buffers were really
  // filled.
  EXPECT_NE(a, b);
}

TEST(SecureMemoryTest, GivesZeroedWritableMemory) {
  auto* p = static_cast<uint8_t*>(SecureAlloc(5000));
  ASSERT_NE(p, nullptr);
  for (size_t i = 0; i < 5000; ++i) ASSERT_EQ(p[i], 0);
  std::fill(p, p + 5000, 0xAB);
  SecureFree(p);
  // SecureFree has to accept null.
  SecureFree(nullptr);
}

TEST(FileBufferTest, KeepsThreeZeroBytesAfterTheContent) {
  FileBuffer b = FileBuffer::Allocate(4);
  ASSERT_TRUE(b);
  std::memcpy(b.data(), "abcd", 4);
  EXPECT_EQ(b.view(), "abcd");
  // The OR is zero only when all three bytes are zero.
  EXPECT_EQ(b.data()[4] | b.data()[5] | b.data()[6], 0);
  // Truncating to 2 must overwrite 'c' and 'd', since the three zero bytes now start at index 2.
  b.Truncate(2);
  EXPECT_EQ(b.view(), "ab");
  EXPECT_EQ(b.data()[2] | b.data()[3] | b.data()[4], 0);
  // SIZE_MAX leaves no room for the three extra bytes, so the allocation has to be refused.
  EXPECT_FALSE(FileBuffer::Allocate(SIZE_MAX));
}

TEST(ProcessTest, KnowsItsProgramAndArguments) {
  EXPECT_EQ(fs::path(ExecutablePath()).filename(), "platform_test");
  auto args = ProcessArguments();
  ASSERT_FALSE(args.empty());
  EXPECT_NE(args[0].find("platform_test"), std::string::npos);
}

}  // namespace
}  // namespace lumiread

namespace lumiread {
namespace {

TEST(WriteFileAtomicallyTest, ReplacesTheFileAndKeepsItOnFailure) {
  TempFolder dir;
  const std::string path = dir / "config.txt";
  ASSERT_TRUE(WriteFileAtomically(path, "old", 3));
  ASSERT_TRUE(WriteFileAtomically(path, "newer", 5));
  std::ifstream in(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "newer");
  // A folder standing where the file should go cannot be replaced: the write
  // fails and leaves no temporary file behind.
  fs::create_directory(dir / "taken");
  EXPECT_FALSE(WriteFileAtomically(dir / "taken", "x", 1));
  // The parent folder "missing" does not exist, so this write fails too.
  EXPECT_FALSE(WriteFileAtomically(dir / "missing/f", "x", 1));
  size_t entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path())) ++entries;
  // Only config.txt and the folder "taken" remain, so neither failed write left a temporary file.
  EXPECT_EQ(entries, 2u);
}

}  // namespace
}  // namespace lumiread
