// The structure check before chmlib: help files of every shape the help compiler writes pass
// and read back through chmlib; the hostile shapes are refused, and those that crash chmlib
// when it reads them alone are shown to (in a child process each, as death tests).
#include "ui/help/chm_check.h"

#include <chm_lib.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "chm_writer.h"
#include "ui/help/chm_file.h"

namespace lumiread {
namespace {

using testing::BuildChm;
using testing::ChmEntry;
using testing::ChmLayout;
using testing::ChmOptions;
using testing::EncodeCword;
using testing::PutLe;

// A help file in memory, closed with the object.
class MemoryFile {
 public:
  explicit MemoryFile(const std::string& bytes) : fd_(::memfd_create("help.chm", MFD_CLOEXEC)) {
    EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  ~MemoryFile() { ::close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  int fd() const { return fd_; }
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

bool Sound(const std::string& bytes) { return ChmStructureIsSound(MemoryFile(bytes).fd()); }

std::string Patched(std::string bytes, size_t at, uint64_t value, int size) {
  std::string le;
  PutLe(le, value, size);
  bytes.replace(at, le.size(), le);
  return bytes;
}

uint64_t ReadLe(const std::string& bytes, size_t at, int size) {
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

// Text that compresses the way pages do.
std::string PageText(int lines, int seed) {
  std::string text = "<html><head><title>Page " + std::to_string(seed) + "</title></head><body>";
  for (int i = 0; i < lines; ++i)
    text += "<p>Line " + std::to_string((i * 7919 + seed) % 10007) + " of the help.</p>\n";
  return text + "</body></html>";
}

std::vector<ChmEntry> SamplePages(int pages, int lines) {
  std::vector<ChmEntry> entries = {
      {"/#SYSTEM", std::string("\x02\x00\x0c\x00html/p0.htm\x00", 16), false},
      {"/toc.hhc",
       "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"First\">"
       "<param name=\"Local\" value=\"html/p0.htm\"></OBJECT></UL>"}};
  for (int i = 0; i < pages; ++i)
    entries.push_back({"/html/p" + std::to_string(i) + ".htm", PageText(lines, i)});
  return entries;
}

// Reads every entry back through chmlib in this process (the file is the writer's own).
void ExpectReadsBack(const std::string& bytes, const std::vector<ChmEntry>& entries) {
  MemoryFile file(bytes);
  HelpError error{};
  const std::unique_ptr<ChmFile> help = ChmFile::Open(file.fd(), &error);
  ASSERT_NE(help, nullptr) << static_cast<int>(error);
  for (const ChmEntry& entry : entries) EXPECT_EQ(help->Read(entry.path), entry.content) << entry.path;
}

TEST(ChmCheckTest, FilesOfEveryShapeTheCompilerWritesAreSoundAndReadBack) {
  struct Shape {
    const char* name;
    ChmOptions options;
    int pages;
    int lines;
    size_t index_levels;
  };
  const Shape shapes[] = {
      {"one listing chunk", {}, 3, 10, 0},
      {"older file header", {.version = 2}, 3, 10, 0},
      {"an index over listing chunks", {}, 250, 4, 1},
      {"three index levels", {.chunk_size = 0xc0}, 400, 1, 3},
      {"a 32 KiB window", {.window_units = 1, .reset_units = 1}, 20, 400, 0},
      {"a 2 MiB window, a reset every 4 frames",
       {.window_units = 64, .reset_units = 64, .windows_per_reset = 2},
       20,
       400,
       0},
      {"two windows per reset", {.windows_per_reset = 2}, 20, 400, 0},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    ChmLayout layout;
    const std::vector<ChmEntry> entries = SamplePages(shape.pages, shape.lines);
    const std::string bytes = BuildChm(entries, shape.options, &layout);
    EXPECT_EQ(layout.index_levels, shape.index_levels);
    EXPECT_TRUE(Sound(bytes));
    ExpectReadsBack(bytes, entries);
  }
}

// A help file whose index root is a chain of extra index chunks, each naming the next, the
// last naming the old root; loop: the last names the first.
std::string WithIndexChain(const std::string& bytes, const ChmLayout& layout, int extra_levels, bool loop) {
  const uint32_t chunk_size = static_cast<uint32_t>(ReadLe(bytes, layout.directory + 0x10, 4));
  const uint64_t chunks = ReadLe(bytes, layout.directory + 0x2c, 4);
  const uint64_t old_root = ReadLe(bytes, layout.directory + 0x1c, 4);
  std::string added;
  for (int i = 0; i < extra_levels; ++i) {
    const uint64_t next = i + 1 < extra_levels ? chunks + static_cast<uint64_t>(i) + 1
                          : loop               ? chunks
                                               : old_root;
    std::string chunk = "PMGI";
    const std::string entry = EncodeCword(1) + "/" + EncodeCword(next);
    PutLe(chunk, chunk_size - 8 - entry.size(), 4);
    chunk += entry;
    chunk.resize(chunk_size, '\0');
    added += chunk;
  }
  std::string out = bytes;
  const size_t directory_end = layout.chunks + chunks * chunk_size;
  out.insert(directory_end, added);
  out = Patched(out, 0x50, ReadLe(out, 0x50, 8) + added.size(), 8);  // directory length
  out = Patched(out, 0x58, ReadLe(out, 0x58, 8) + added.size(), 8);  // content section
  out = Patched(out, layout.directory + 0x2c, chunks + static_cast<uint64_t>(extra_levels), 4);
  return Patched(out, layout.directory + 0x1c, chunks, 4);
}

TEST(ChmCheckTest, HostileDirectoriesAreRefused) {
  ChmLayout layout;
  const std::string good = BuildChm(SamplePages(3, 10), {}, &layout);
  ChmLayout indexed_layout;
  const std::string indexed = BuildChm(SamplePages(250, 4), {}, &indexed_layout);
  ASSERT_EQ(indexed_layout.index_levels, 1u);
  const size_t chunk = layout.chunks;
  const size_t root = indexed_layout.chunks + ReadLe(indexed, indexed_layout.directory + 0x1c, 4) * 0x1000;
  // The root's first entry: its name's length, the name, then the chunk it names.
  const size_t first_child = root + 8 + 1 + static_cast<size_t>(static_cast<uint8_t>(indexed[root + 8]));
  const uint64_t free_space = ReadLe(good, chunk + 4, 4);
  ASSERT_TRUE(Sound(WithIndexChain(indexed, indexed_layout, kMaxChmIndexLevels - 1, false)));
  const std::string cases[] = {
      good.substr(0, 0x50),                                   // cut in the header
      good.substr(0, chunk + 100),                            // cut in the directory
      Patched(good, layout.directory + 0x10, 0xffffffff, 4),  // chunk size beyond the directory
      Patched(good, layout.directory + 0x2c, 1000, 4),        // more chunks than the directory holds
      Patched(good, layout.directory + 0x20, 5, 4),           // first listing chunk beyond the chunks
      Patched(good, chunk + 4, 0x1000, 4),                    // free space beyond the chunk
      Patched(good, chunk + 4, free_space + 3, 4),            // the used part ends inside an entry
      Patched(good, chunk + 0x10, 0, 4),                      // the listing chain loops
      Patched(good, chunk, 0x49474d50, 4),     // an index chunk where the chain needs a listing
      Patched(good, chunk + 0x14, 0, 1),       // an entry without a name
      Patched(indexed, first_child, 0x7f, 1),  // an index entry naming no chunk
      Patched(indexed, first_child, indexed_layout.listing_chunks, 1),     // the root names itself
      WithIndexChain(indexed, indexed_layout, 3, true),                    // index chunks in a loop
      WithIndexChain(indexed, indexed_layout, kMaxChmIndexLevels, false),  // too many index levels
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_FALSE(Sound(cases[i])) << "case " << i;
}

// What chmlib alone does with a file: opens it and reads the object at path.
void ReadWithChmlibAlone(const std::string& bytes, const std::string& path) {
  MemoryFile file(bytes);
  chmFile* chm = chm_open(file.path().c_str());
  if (chm == nullptr) return;
  chmUnitInfo unit{};
  if (chm_resolve_object(chm, path.c_str(), &unit) == CHM_RESOLVE_SUCCESS) {
    std::string content(static_cast<size_t>(unit.length), '\0');
    chm_retrieve_object(chm, &unit, reinterpret_cast<unsigned char*>(content.data()), 0,
                        static_cast<LONGINT64>(unit.length));
  }
  chm_close(chm);
}

bool KilledBySignal(int status) { return WIFSIGNALED(status); }

TEST(ChmCheckDeathTest, CraftedLzxShapesThatCrashChmlibAreRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ChmLayout layout;
  const std::string good = BuildChm(SamplePages(3, 10), {}, &layout);
  ASSERT_TRUE(Sound(good));
  const struct {
    const char* name;
    std::string bytes;
  } crashing[] = {
      // 0x20000 windows of 32 KiB: 4 GiB, which 32 bits hold as 0.
      {"window wraps to 0", Patched(good, layout.control_data + 0x10, 0x20000, 4)},
      {"no windows per reset", Patched(good, layout.control_data + 0x14, 0, 4)},
  };
  for (const auto& shape : crashing) {
    SCOPED_TRACE(shape.name);
    EXPECT_FALSE(Sound(shape.bytes));
    EXPECT_EXIT(ReadWithChmlibAlone(shape.bytes, "/html/p0.htm"), KilledBySignal, "");
  }
}

TEST(ChmCheckTest, UnsoundLzxSetUpsAreRefused) {
  ChmLayout layout;
  const std::string good = BuildChm(SamplePages(20, 400), {}, &layout);
  ASSERT_GE(layout.frames, 3u);
  const size_t control = layout.control_data;
  const size_t table = layout.reset_table;
  const uint64_t compressed_length = ReadLe(good, table + 0x18, 8);
  // A reset-table entry with its bytes reversed: chmlib reads the frame's claimed length into a
  // buffer of one frame, past its end.
  std::string flipped = good;
  std::reverse(flipped.begin() + static_cast<std::ptrdiff_t>(table + 0x30),
               flipped.begin() + static_cast<std::ptrdiff_t>(table + 0x38));
  const std::string cases[] = {
      flipped,
      Patched(good, control + 4, 0x5a585a5a, 4),                           // not LZXC
      Patched(good, control + 0x10, 3, 4),                                 // a window of three units
      Patched(good, control + 0x10, 128, 4),                               // a window beyond 2 MiB
      Patched(Patched(good, control + 0x10, 4, 4), control + 0x0c, 1, 4),  // resets inside half a window
      Patched(good, control + 0x14, 0x80000000, 4),  // frames between resets beyond 32 bits
      Patched(good, table + 0x20, 0x4000, 8),        // frames of 16 KiB
      Patched(good, table + 4, 0, 4),                // no frames
      Patched(good, table + 4, 1000, 4),             // more frames than the table holds
      Patched(good, table + 0x0c, 0x1000, 4),        // the table beyond the reset table
      Patched(good, table + 0x10, 100, 8),           // compressed pages beyond the uncompressed length
      Patched(good, table + 0x18, compressed_length + 1000000, 8),        // beyond the content
      Patched(good, table + 0x30, ReadLe(good, table + 0x38, 8) + 1, 8),  // entries going down
      Patched(good, table + 0x30, 0x8000 + 6145, 8),                      // a frame longer than chmlib holds
  };
  EXPECT_TRUE(Sound(good));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_FALSE(Sound(cases[i])) << "case " << i;
}

TEST(ChmCheckDeathTest, ACompressedStreamThatCrashesChmlibPassesTheCheck) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The bytes of the compressed stream itself are what chmlib trusts here: a match at a
  // repeated offset of 2 GiB, which no check of the file's structure can see without decoding.
  const std::vector<ChmEntry> entries = SamplePages(3, 10);
  const std::string bytes = BuildChm(entries, {.hostile_repeat_offset = 0x80000000u});
  EXPECT_TRUE(Sound(bytes));
  EXPECT_EXIT(ReadWithChmlibAlone(bytes, "/html/p0.htm"), KilledBySignal, "");
}

}  // namespace
}  // namespace lumiread
