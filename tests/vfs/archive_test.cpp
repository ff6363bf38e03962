// Mounting, lookup and decoding of archives of every shape the writer can build.
#include "vfs/archive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "crypto/cipher.h"
#include "crypto/digest.h"
#include "text/text_codec.h"
#include "vfs/archive_format.h"
#include "vfs_fixture.h"

// Entry shapes name only the fields a case changes.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace lumiread {
namespace {

using testing::BuildImage;
using testing::MountImage;
using testing::TempFolder;
using testing::TestKey;
using testing::Text;
namespace f = vfs_format;

// /book/info.txt (stored), /book/page.htm (compressed), /book/empty/ (empty folder),
// /fp/fp22.dll, and a top-level file "readme".
ArchiveWriter SampleBook() {
  // Opening and closing folders nests like a stack: "empty" is closed at once, so it stays an
  // empty folder inside "book"; the second close ends "book", which puts "fp" and "readme" at the
  // top level.
  ArchiveWriter writer;
  writer.OpenFolder(u"book");
  writer.AddFile(u"info.txt", "title=Book\r\n", {.compress = false});
  writer.AddFile(u"page.htm", std::string(5000, 'x') + "<html>", {.compress = true});
  writer.OpenFolder(u"empty");
  writer.CloseFolder();
  writer.CloseFolder();
  writer.OpenFolder(u"fp");
  writer.AddFile(u"fp22.dll", "MZ");
  writer.CloseFolder();
  writer.AddFile(u"readme", "top");
  return writer;
}

TEST(ArchiveTest, ReadsStoredCompressedAndEmptyFiles) {
  TempFolder folder;
  ArchiveWriter writer = SampleBook();
  writer.AddFile(u"empty.txt", "");
  writer.AddFile(u"odd", "seven b");  // S = 15: not a multiple of 8
  auto archive = MountImage(folder, BuildImage(writer));
  ASSERT_NE(archive, nullptr);
  // Preset to a value no read gives, so the check below shows that the read wrote the plain size.
  uint32_t size = 99;
  FileBuffer info = ReadArchiveFile(*archive, "/book/info.txt", &size);
  ASSERT_TRUE(info);
  EXPECT_EQ(Text(info), "title=Book\r\n");
  EXPECT_EQ(size, 12u);
  // The buffer holds zero bytes past the plain size; three of them are checked after the 12 text
  // bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.data()) + 12, 3), std::string(3, '\0'));
  EXPECT_EQ(Text(ReadArchiveFile(*archive, "book/page.htm")), std::string(5000, 'x') + "<html>");
  FileBuffer empty = ReadArchiveFile(*archive, "empty.txt", &size);
  ASSERT_TRUE(empty);
  EXPECT_EQ(size, 0u);
  // An empty file still yields a buffer rather than a failure, and its first bytes are zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(empty.data()), 3), std::string(3, '\0'));
  EXPECT_EQ(Text(ReadArchiveFile(*archive, "odd")), "seven b");
  EXPECT_EQ(Text(ReadArchiveFile(*archive, "readme")), "top");
  // A second read of a verified node decodes again and gives the same bytes.
  EXPECT_EQ(Text(ReadArchiveFile(*archive, "odd")), "seven b");
  // Stored sizes count the 8-byte IV: 8 + 7 = 15 for "odd", and 8 alone for the empty file.
  EXPECT_EQ(FindNode(*archive, nullptr, std::string_view("odd"))->stored_size, 15u);
  EXPECT_EQ(FindNode(*archive, nullptr, std::string_view("empty.txt"))->stored_size, 8u);
  EXPECT_EQ(IsNodeCompressed(*archive, *FindNode(*archive, nullptr, std::string_view("/book/page.htm"))),
            true);
  EXPECT_EQ(IsNodeCompressed(*archive, *FindNode(*archive, nullptr, std::string_view("/book/info.txt"))),
            false);
}

TEST(ArchiveTest, LookupForms) {
  TempFolder folder;
  auto archive = MountImage(folder, BuildImage(SampleBook()));
  ASSERT_NE(archive, nullptr);
  VfsNode* info = FindNode(*archive, nullptr, std::string_view("/book/info.txt"));
  ASSERT_NE(info, nullptr);
  // Lookups ignore case, accept slash or backslash, and skip doubled, leading and trailing
  // separators.
  for (const char* path :
       {"/BOOK/Info.TXT", "book/info.txt", "\\book\\info.txt", "//book//info.txt/", "/book\\info.txt\\"}) {
    VfsError error = VfsError::kNone;
    EXPECT_EQ(FindNode(*archive, nullptr, std::string_view(path), &error), info) << path;
    EXPECT_EQ(error, VfsError::kNone);
  }
  // Reading the root or an empty path gives kNotFound, as do a path through a file and one into an
  // empty folder; naming a folder gives kIsFolder.
  struct Case {
    const char* path;
    VfsError error;
  } failures[] = {{"/", VfsError::kNotFound},
                  {"", VfsError::kNotFound},
                  {"/book/info.txt/more", VfsError::kNotFound},
                  {"/book/missing", VfsError::kNotFound},
                  {"/book/empty/x", VfsError::kNotFound},
                  {"/book", VfsError::kIsFolder},
                  {"/book/empty/", VfsError::kIsFolder}};
  for (const Case& c : failures) {
    VfsError error = VfsError::kNone;
    EXPECT_FALSE(ReadArchiveFile(*archive, c.path, nullptr, &error)) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
  // A lookup that succeeds leaves the error alone; a path below a start node starts there.
  VfsError error = VfsError::kNone;
  // FindNode, unlike ReadArchiveFile, returns folders.
  VfsNode* book = FindNode(*archive, nullptr, std::string_view("BOOK"), &error);
  ASSERT_NE(book, nullptr);
  EXPECT_TRUE(book->is_folder());
  EXPECT_EQ(error, VfsError::kNone);
  EXPECT_EQ(FindNode(*archive, book, std::string_view("Info.txt")), info);
  // Below a start node, a path of separators only resolves to that node itself.
  EXPECT_EQ(FindNode(*archive, book, std::string_view("/")), book);
}

TEST(ArchiveTest, LaterOfTwoEqualNamesWinsAndListsKeepDirectoryOrderReversed) {
  TempFolder folder;
  ArchiveWriter writer;
  writer.AddFile(u"a", "first");
  writer.AddFile(u"b", "b");
  writer.AddFile(u"a", "second");
  auto archive = MountImage(folder, BuildImage(writer));
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(Text(ReadArchiveFile(*archive, "a")), "second");
  std::vector<std::string> names;
  // Walks the top level from the root along next_sibling.
  for (VfsNode* node = archive->root(); node != nullptr; node = node->next_sibling) {
    names.push_back(std::string(node->name.begin(), node->name.end()));
  }
  // Written as a, b, a, the list reads a, b, a in either direction; the head is what the lookup of
  // "a" returns, and that lookup reads "second", so the head is the later entry and the list runs
  // in reverse of the written order.
  EXPECT_THAT(names, ::testing::ElementsAre("a", "b", "a"));
  EXPECT_EQ(FindNode(*archive, nullptr, std::string_view("a")), archive->root());
}

TEST(ArchiveTest, CyrillicNamesLowerInLookups) {
  TempFolder folder;
  ArchiveWriter writer;
  writer.OpenFolder(u"книга");
  writer.AddFile(u"ёжик.txt", "hedgehog");
  writer.CloseFolder();
  auto archive = MountImage(folder, BuildImage(writer));
  ASSERT_NE(archive, nullptr);
  // Capital Cyrillic letters, Ё included, match the lower-case names, with either separator.
  EXPECT_EQ(Text(ReadArchiveFile(*archive, "/КНИГА/ЁЖИК.TXT")), "hedgehog");
  EXPECT_EQ(Text(ReadArchiveFile(*archive, "Книга\\Ёжик.txt")), "hedgehog");
}

TEST(ArchiveTest, DeepFoldersAndMissingTopEndMarker) {
  TempFolder folder;
  ArchiveWriter writer;
  std::string path;
  // Exactly kMaxDepth nested folders, the deepest depth still accepted.
  for (int i = 0; i < f::kMaxDepth; ++i) {
    writer.OpenFolder(u"d");
    path += "/d";
  }
  writer.AddFile(u"leaf", "deep");
  for (int i = 0; i < f::kMaxDepth; ++i) writer.CloseFolder();
  writer.AddFile(u"last", "no end marker follows");
  WriterOptions options;
  // The directory ends without the marker that closes the top level; mounting still succeeds and
  // the entry after the folders is kept.
  options.top_end_marker = false;
  auto archive = MountImage(folder, BuildImage(writer, options));
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(Text(ReadArchiveFile(*archive, path + "/leaf")), "deep");
  EXPECT_EQ(Text(ReadArchiveFile(*archive, "last")), "no end marker follows");

  // One level more than the bound is refused as a directory no book has.
  ArchiveWriter deeper;
  // The <= opens kMaxDepth + 1 folders.
  for (int i = 0; i <= f::kMaxDepth; ++i) deeper.OpenFolder(u"d");
  testing::WriteBytes(folder / "deep.vfs", BuildImage(deeper));
  VfsError error = VfsError::kNone;
  EXPECT_EQ(MountArchive(folder / "deep.vfs", 0, TestKey(), &error), nullptr);
  EXPECT_EQ(error, VfsError::kNotArchive);
}

TEST(ArchiveTest, DamagedEntryFailsAndStaysFailed) {
  TempFolder folder;
  ArchiveWriter writer;
  writer.AddFile(u"bad", std::string(40, 'q'), {.compress = false, .damage = true});
  writer.AddFile(u"good", "fine");
  const std::string image = BuildImage(writer);
  auto archive = MountImage(folder, image);
  ASSERT_NE(archive, nullptr);
  VfsNode* bad = FindNode(*archive, nullptr, std::string_view("bad"));
  ASSERT_NE(bad, nullptr);
  VfsError error = VfsError::kNone;
  EXPECT_FALSE(ReadNode(*archive, *bad, &error));
  EXPECT_EQ(error, VfsError::kDamaged);
  // The failure is recorded on the node itself.
  EXPECT_EQ(bad->state, VerifyState::kFailed);
  // Even with the file on disk repaired, the node stays failed for the life of the mount.
  ArchiveWriter sound;
  sound.AddFile(u"bad", std::string(40, 'q'), {.compress = false});
  sound.AddFile(u"good", "fine");
  // book.vfs is rewritten undamaged, yet the node's kFailed state still decides the next read.
  testing::WriteBytes(folder / "book.vfs", BuildImage(sound));
  error = VfsError::kNone;
  EXPECT_FALSE(ReadNode(*archive, *bad, &error));
  EXPECT_EQ(error, VfsError::kDamaged);
  EXPECT_EQ(Text(ReadArchiveFile(*archive, "good")), "fine");
  // Other entries are unaffected: a good read leaves its node kVerified.
  EXPECT_EQ(FindNode(*archive, nullptr, std::string_view("good"))->state, VerifyState::kVerified);
}

TEST(ArchiveTest, TruncatedArchiveGivesDamagedFiles) {
  TempFolder folder;
  ArchiveWriter writer;
  writer.AddFile(u"a", "early");
  writer.AddFile(u"b", std::string(1000, 'z'), {.compress = false});
  const std::string image = BuildImage(writer);
  // Dropping the last 100 bytes leaves the directory and the data of "a" whole but cuts the data
  // of "b" short, so mounting succeeds and only "b" fails.
  auto archive = MountImage(folder, image.substr(0, image.size() - 100));
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(Text(ReadArchiveFile(*archive, "a")), "early");
  VfsError error = VfsError::kNone;
  EXPECT_FALSE(ReadArchiveFile(*archive, "b", nullptr, &error));
  EXPECT_EQ(error, VfsError::kDamaged);
}

TEST(ArchiveTest, MountFailures) {
  TempFolder folder;
  const std::string image = BuildImage(SampleBook());
  VfsError error = VfsError::kNone;
  // A missing file and a wildcard that matches nothing both give kNotFound.
  EXPECT_EQ(MountArchive(folder / "missing.vfs", 0, TestKey(), &error), nullptr);
  EXPECT_EQ(error, VfsError::kNotFound);
  EXPECT_EQ(MountArchive(folder / "*.vfs", 0, TestKey(), &error), nullptr);
  EXPECT_EQ(error, VfsError::kNotFound);

  const std::optional<ArchiveKey> other = ParseArchiveKeyHex(std::string(64, 'a'));
  ASSERT_TRUE(other);
  testing::WriteBytes(folder / "book.vfs", image);
  // Sound bytes under another key give kNotArchive, like any directory that does not decode.
  EXPECT_EQ(MountArchive(folder / "book.vfs", 0, *other, &error), nullptr);
  EXPECT_EQ(error, VfsError::kNotArchive);

  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"bad magic", "VFX" + image.substr(3)},
      {"empty file", ""},
      {"header only", image.substr(0, 16)},
      {"directory cut short", image.substr(0, 30)},
  };
  // Changed first bytes, empty input, input cut at the 16-byte header and input cut inside the
  // directory all give kNotArchive.
  for (const Case& c : cases) {
    testing::WriteBytes(folder / "bad.vfs", c.bytes);
    EXPECT_EQ(MountArchive(folder / "bad.vfs", 0, TestKey(), &error), nullptr) << c.what;
    EXPECT_EQ(error, VfsError::kNotArchive) << c.what;
  }
  WriterOptions damaged;
  // A damaged directory is refused when mounting, not entry by entry.
  damaged.directory.damage = true;
  testing::WriteBytes(folder / "bad.vfs", BuildImage(SampleBook(), damaged));
  EXPECT_EQ(MountArchive(folder / "bad.vfs", 0, TestKey(), &error), nullptr);
  EXPECT_EQ(error, VfsError::kNotArchive);

  // A wildcard pattern mounts the first match; success leaves the error alone.
  error = VfsError::kNone;
  // "bo*.vfs" matches book.vfs and not bad.vfs.
  EXPECT_NE(MountArchive(folder / "bo*.vfs", 0, TestKey(), &error), nullptr);
  EXPECT_EQ(error, VfsError::kNone);
}

TEST(ArchiveTest, HostileRecordsAreDamagedWithoutAbsurdAllocations) {
  TempFolder folder;
  ArchiveWriter writer;
  const std::string text(4000, 'k');
  // Each record below lies in one field while its bytes stay sound, and every such read ends in
  // kDamaged; a stored entry's plain size must match its data, and a compressed one must inflate
  // to exactly the recorded size, so 3999 and 4001 both fail against 4000 bytes.
  writer.AddFile(u"plain-too-big", text, {.compress = false, .plain_size = 0xFFFFFFF0u});
  writer.AddFile(u"plain-too-small", text, {.compress = false, .plain_size = 10});
  writer.AddFile(u"inflate-ratio", text, {.compress = true, .plain_size = 0xFFFFFFF0u});
  writer.AddFile(u"inflate-short", text, {.compress = true, .plain_size = 3999});
  writer.AddFile(u"inflate-long", text, {.compress = true, .plain_size = 4001});
  // 7 is below the 8-byte IV; 0xFFFFFFF0 and an offset of 1 GiB lie past the image; ~0 - 7 makes
  // offset plus size wrap around 64 bits.
  writer.AddFile(u"stored-below-iv", text, {.stored_size = 7});
  writer.AddFile(u"stored-beyond-end", text, {.stored_size = 0xFFFFFFF0u});
  writer.AddFile(u"offset-beyond-end", text, {.offset = 1u << 30});
  writer.AddFile(u"offset-wraps", text, {.offset = ~uint64_t{0} - 7});
  // A check value of 1 does not match the keyed digest of the text.
  writer.AddFile(u"wrong-check", text, {.check = 1});
  writer.AddFile(u"good", text);
  auto archive = MountImage(folder, BuildImage(writer));
  ASSERT_NE(archive, nullptr);
  for (const char* name :
       {"plain-too-big", "plain-too-small", "inflate-ratio", "inflate-short", "inflate-long",
        "stored-below-iv", "stored-beyond-end", "offset-beyond-end", "offset-wraps", "wrong-check"}) {
    VfsError error = VfsError::kNone;
    EXPECT_FALSE(ReadArchiveFile(*archive, name, nullptr, &error)) << name;
    EXPECT_EQ(error, VfsError::kDamaged) << name;
  }
  // The good entry among them still reads, so one bad record spoils no other.
  EXPECT_EQ(Text(ReadArchiveFile(*archive, "good")), text);
}

// In a child process: lowers the address-space limit to 256 MiB above what the process
// uses, reads node and exits with 0 when the read failed for lack of memory only.
int ReadWithLittleMemory(VfsArchive& archive, VfsNode& node) {
  // The first field of /proc/self/statm is the process's total size in pages.
  long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  // Pages are taken as 4096 bytes; the limit is the current size plus 256 MiB, far below the 1 GiB
  // buffer the entry claims.
  const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + (256u << 20);
  const rlimit lowered{limit, limit};
  // Exit code 2 marks a setup failure, apart from the 1 of a wrong outcome.
  if (pages == 0 || setrlimit(RLIMIT_AS, &lowered) != 0) return 2;
  VfsError error = VfsError::kNone;
  const bool read = static_cast<bool>(ReadNode(archive, node, &error));
  // Succeeds only when the read failed, the reason is kNoMemory and the node was not marked
  // kFailed, so a later read with more memory may still work.
  return !read && error == VfsError::kNoMemory && node.state != VerifyState::kFailed ? 0 : 1;
}

// Running out of memory while decoding is not damage: the read says so, and the entry
// is not marked failed. The child process lowers its address-space limit so that the
// plain buffer a large entry needs cannot be had.
TEST(ArchiveTest, OutOfMemoryIsNotDamage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
  TempFolder folder;
  // A fixed seed makes the 2 MiB of noise the same on every run.
  std::mt19937 rng(7);
  std::string noise(2u << 20, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  ArchiveWriter writer;
  // Random bytes barely compress, so a recorded size of 1 GiB is still plausible for them.
  writer.AddFile(u"big", noise, {.compress = true, .plain_size = 1u << 30});
  auto archive = MountImage(folder, BuildImage(writer));
  ASSERT_NE(archive, nullptr);
  VfsNode* big = FindNode(*archive, nullptr, std::string_view("big"));
  ASSERT_NE(big, nullptr);
  // EXPECT_EXIT runs this in a child process, so the lowered limit never reaches the other tests;
  // _Exit leaves without running destructors under that limit.
  EXPECT_EXIT(std::_Exit(ReadWithLittleMemory(*archive, *big)), ::testing::ExitedWithCode(0), "");
#endif
}

// Exposed entries are decoded on whichever thread opens them first, while the window thread
// reads the same archive: concurrent reads of different and equal entries (stored, compressed,
// one damaged) each give their own bytes or their own error, never another entry's.
TEST(ArchiveTest, ConcurrentReadsEachGetTheirEntry) {
  TempFolder folder;
  ArchiveWriter writer;
  constexpr int kFiles = 8;
  for (int i = 0; i < kFiles; ++i) {
    // Even indexes are compressed and odd ones stored, and each entry has its own length and
    // letter, so a mixed-up result shows.
    writer.AddFile(u"f" + Utf8ToUtf16(std::to_string(i)),
                   std::string(3000 + i * 100, static_cast<char>('a' + i)), {.compress = i % 2 == 0});
  }
  writer.AddFile(u"bad", std::string(4000, 'z'), {.check = 1});
  auto archive = MountImage(folder, BuildImage(writer));
  ASSERT_NE(archive, nullptr);
  std::vector<std::thread> threads;
  // One counter per thread, so no two threads write the same int.
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        // Threads start one entry apart and step through all nine, index 8 being "bad": with t = 1
        // and round = 7, (7 + 1) % 9 = 8.
        const int i = (round + t) % (kFiles + 1);
        VfsError error = VfsError::kNone;
        if (i == kFiles) {
          if (ReadArchiveFile(*archive, "bad", nullptr, &error) || error != VfsError::kDamaged) ++wrong[t];
          continue;
        }
        const FileBuffer file = ReadArchiveFile(*archive, "f" + std::to_string(i), nullptr, &error);
        if (!file || Text(file) != std::string(3000 + i * 100, static_cast<char>('a' + i))) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_THAT(wrong, ::testing::Each(0));
}

TEST(ArchiveTest, UnsafeNamesAreSkippedWithTheirContents) {
  TempFolder folder;
  ArchiveWriter writer;
  // A ".." folder is skipped together with the file inside it, not just by name.
  writer.OpenFolder(u"..");
  writer.AddFile(u"escape", "x");
  writer.CloseFolder();
  writer.AddFile(u".", "x");
  writer.AddFile(u"a/b", "x");
  writer.AddFile(u"a\\b", "x");
  writer.AddFile(u"", "x");
  writer.AddFile(u"kept", "y");
  auto archive = MountImage(folder, BuildImage(writer));
  ASSERT_NE(archive, nullptr);
  // Of the six top-level names, only "kept" survives.
  EXPECT_EQ(archive->tree().size(), 1u);
  EXPECT_EQ(Text(ReadArchiveFile(*archive, "kept")), "y");
  VfsError error = VfsError::kNone;
  // The file inside the ".." folder cannot be reached through ".." either.
  EXPECT_FALSE(ReadArchiveFile(*archive, "../escape", nullptr, &error));
  EXPECT_EQ(error, VfsError::kNotFound);
}

// The stored form checked with zlib itself and the cipher toolkit, not the reader:
// IV with the flag, CBC under the key, a zlib stream, and the check value.
TEST(ArchiveTest, StoredFormMatchesZlibAndTheCipherToolkit) {
  ArchiveWriter writer;
  const std::string text = std::string(3000, 'r') + "end";
  // The given IV's first byte, 0xFE, has its low bit clear, so the byte after writing shows the
  // compression flag.
  writer.AddFile(u"f", text, {.compress = true, .iv = std::array<uint8_t, 8>{0xFE, 1, 2, 3, 4, 5, 6, 7}});
  const std::string image = BuildImage(writer);
  // The header's directory stored size is read at byte 8.
  const uint32_t directory_stored = f::LoadU32(reinterpret_cast<const uint8_t*>(image.data()) + 8);
  // Data begins after the 16-byte header and the directory rounded up to a multiple of 8.
  const size_t data_start = 16 + f::Ceil8(directory_stored);
  // The only file is first in the data area; its record says how long it is.
  std::string stored = image.substr(data_start);
  ASSERT_GE(stored.size(), 16u);
  auto* bytes = reinterpret_cast<uint8_t*>(stored.data());
  EXPECT_EQ(bytes[0], 0xFF);  // the given IV with the compression flag set
  EXPECT_EQ(bytes[7], 7);
  std::vector<uint8_t> context(kBlowfish.context_size);
  // Deciphers in CBC mode in place over everything after the IV, which starts the chaining.
  CipherSetKey(kBlowfish, context.data(), TestKey().data(), ArchiveKey::kSize, CipherDirection::kDecipher);
  uint8_t iv[8];
  std::copy(bytes, bytes + 8, iv);
  CipherRun(kBlowfish, CipherMode::kCbc, context.data(), iv, bytes + 8, stored.size() - 8,
            CipherDirection::kDecipher);
  std::string plain(text.size(), '\0');
  uLongf length = plain.size();
  // uncompress must find a complete zlib stream in the deciphered bytes and give back the text
  // exactly.
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(plain.data()), &length, bytes + 8, stored.size() - 8), Z_OK);
  EXPECT_EQ(plain, text);

  TempFolder folder;
  auto archive = MountImage(folder, image);
  ASSERT_NE(archive, nullptr);
  VfsNode* node = FindNode(*archive, nullptr, std::string_view("f"));
  uint8_t digest[4];
  // The check is the first 4 bytes of a keyed SHA-256 digest of the plain text under the 32-byte
  // key.
  DigestKeyed(0, digest, 4, reinterpret_cast<const uint8_t*>(text.data()), text.size(), TestKey().data(), 32,
              kSha256);
  EXPECT_EQ(node->check, f::LoadU32(digest));
  // The stored size counts the IV, and rounded up to 8 it spans the rest of the image.
  EXPECT_EQ(f::Ceil8(node->stored_size), stored.size());
}

TEST(ArchiveTest, ArchiveAtABaseOffsetAndAppendedWithTrailer) {
  TempFolder folder;
  const std::string image = BuildImage(SampleBook());
  testing::WriteBytes(folder / "program", std::string(1234, 'P') + image);
  // 1234 bytes of program come before the archive, and the mount is given that base offset.
  auto archive = MountArchive(folder / "program", 1234, TestKey());
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(Text(ReadArchiveFile(*archive, "/fp/fp22.dll")), "MZ");

  std::string error;
  // WriteBundle appends the image and a trailer to the program file.
  ASSERT_TRUE(WriteBundle(folder / "program", image, folder / "bundled", &error)) << error;
  // The trailer records where the appended image starts: after the 1234 padding bytes and the
  // first copy of the image.
  EXPECT_EQ(ReadAppendedOffset(folder / "bundled"), 1234 + image.size());
  archive = OpenBookArchive(folder / "bundled", TestKey());
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(Text(ReadArchiveFile(*archive, "/book/info.txt")), "title=Book\r\n");
  // A plain ".vfs" file has no trailer and opens at offset 0.
  testing::WriteBytes(folder / "book.vfs", image);
  EXPECT_FALSE(ReadAppendedOffset(folder / "book.vfs"));
  EXPECT_NE(OpenBookArchive(folder / "book.vfs", TestKey()), nullptr);
}

}  // namespace
}  // namespace lumiread
