// Books delivered as program files: where the appended archive is found, and which
// files a named book is read from.
#include "vfs/program_image.h"

#include <gtest/gtest.h>

#include "vfs/archive.h"
#include "vfs/archive_format.h"
#include "vfs_fixture.h"

// Entry shapes name only the fields a case changes.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace lumiread {
namespace {

using testing::BuildImage;
using testing::TempFolder;
using testing::TestKey;
using testing::Text;
using testing::WriteBytes;

std::string StoredBookImage(const std::string& title, size_t filler = 0) {
  ArchiveWriter writer;
  writer.OpenFolder(u"book");
  writer.AddFile(u"info.txt", title, {.compress = false});
  if (filler > 0) writer.AddFile(u"filler.bin", std::string(filler, 'f'), {.compress = false});
  writer.CloseFolder();
  return BuildImage(writer);
}

// The title of the book mounted from path, or why it failed.
std::string Title(const std::string& path) {
  VfsError error = VfsError::kNone;
  std::unique_ptr<VfsArchive> archive = OpenBookArchive(path, TestKey(), &error);
  if (!archive) return "error " + std::to_string(static_cast<int>(error));
  return Text(ReadArchiveFile(*archive, "/book/info.txt"));
}

std::optional<uint64_t> SectionsEnd(const std::string& path) {
  const std::optional<ProgramImageEnds> ends = ReadProgramImageEnds(path);
  return ends ? std::optional<uint64_t>(ends->sections) : std::nullopt;
}

// An image of three sections, the furthest (0x1400 + 0x200) not the last in the table,
// and a section without file data whose offset points far beyond the file.
const PeShape kImage{.sections = {{0x400, 0x800}, {0x1400, 0x200}, {0xC00, 0x800}, {0x7FFFFFFF, 0}},
                     .length = 0x1600};

TEST(ProgramImageTest, EndOfTheImageFromItsSections) {
  TempFolder folder;
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<uint64_t> end;
  } cases[] = {
      {"an image", PeProgram(kImage), 0x1600},
      {"an image with bytes after it", PeProgram(kImage) + "tail", 0x1600},
      {"no MZ", "ZM" + PeProgram(kImage).substr(2), std::nullopt},
      {"cut inside the DOS header", PeProgram(kImage).substr(0, 40), std::nullopt},
      {"cut inside the PE header", PeProgram(kImage).substr(0, 0x90), std::nullopt},
      {"cut inside the section table", PeProgram(kImage).substr(0, 0x80 + 24 + 0xE0 + 60), std::nullopt},
      {"PE header beyond the file", PeProgram({.sections = {}, .length = 0x100, .pe_offset = 0xFFFFFFF0}),
       std::nullopt},
      {"no PE signature",
       [] {
         std::string bytes = PeProgram(kImage);
         bytes[0x80] = 'N';
         return bytes;
       }(),
       std::nullopt},
      {"no sections", PeProgram({.sections = {}, .length = 0x400}), std::nullopt},
      {"only sections without file data", PeProgram({.sections = {{0x400, 0}}, .length = 0x400}),
       std::nullopt},
      {"a section claiming 4 GiB", PeProgram({.sections = {{0x400, 0xFFFFFFFF}}, .length = 0x800}),
       std::nullopt},
      {"a section starting beyond the file", PeProgram({.sections = {{0xFFFFFF00, 0x200}}, .length = 0x800}),
       std::nullopt},
      {"65535 sections claimed, one present",
       PeProgram({.sections = {{0x400, 0x200}}, .length = 0x600, .section_count = 0xFFFF}), std::nullopt},
      {"optional header pushing the table out",
       PeProgram({.sections = {}, .length = 0x600, .optional_size = 0xFFFF, .section_count = 1}),
       std::nullopt},
  };
  for (const Case& c : cases) {
    WriteBytes(folder / "program.exe", c.bytes);
    EXPECT_EQ(SectionsEnd(folder / "program.exe"), c.end) << c.what;
  }
  EXPECT_EQ(SectionsEnd(folder / "missing.exe"), std::nullopt);
}

// Programs as they are shipped carry data after their sections. A signature's certificate table
// ends the file, after the symbol table when the build is unstripped too.
const PeShape kSigned32{
    .sections = {{0x400, 0x800}, {0xC00, 0x400}}, .length = 0x15F8, .certificates = PeTable{0x1000, 0x5F8}};
const PeShape kSigned64{.sections = {{0x400, 0x200}, {0x600, 0xA00}},
                        .length = 0x1808,
                        .optional_size = 0xF0,
                        .magic = kPe32Plus,
                        .machine = 0x8664,
                        .certificates = PeTable{0x1000, 0x808}};
// An unstripped build, its sections out of order, the symbols after the last section's data.
const PeShape kUnstripped{.sections = {{0x1400, 0x200}, {0x400, 0x1000}},
                          .length = 0x1600 + 10 * 18 + 0x37,
                          .symbols = PeSymbols{0x1600, 10, 0x37}};
const PeShape kUnstrippedSigned64{.sections = {{0x400, 0x1000}},
                                  .length = 0x2000,
                                  .optional_size = 0xF0,
                                  .magic = kPe32Plus,
                                  .machine = 0x8664,
                                  .certificates = PeTable{0x1800, 0x800},
                                  .symbols = PeSymbols{0x1400, 20, 4}};

TEST(ProgramImageTest, CertificateAndSymbolTablesEndWhereTheyEnd) {
  TempFolder folder;
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<uint64_t> certificates, symbols;
  } cases[] = {
      {"signed, 32-bit", PeProgram(kSigned32), 0x15F8, std::nullopt},
      {"signed, 64-bit", PeProgram(kSigned64), 0x1808, std::nullopt},
      {"unstripped", PeProgram(kUnstripped), std::nullopt, 0x1600 + 10 * 18 + 0x37},
      {"unstripped and signed, 64-bit", PeProgram(kUnstrippedSigned64), 0x2000, 0x1400 + 20 * 18 + 4},
      {"a string table that says 0 has its four bytes",
       PeProgram({.sections = {{0x400, 0x200}}, .length = 0x604, .symbols = PeSymbols{0x600, 0, 0}}),
       std::nullopt, 0x604},
      {"a certificate table past the end",
       PeProgram({.sections = {{0x400, 0x200}}, .length = 0x800, .certificates = PeTable{0x600, 0x201}}),
       std::nullopt, std::nullopt},
      {"a certificate table at 4 GiB",
       PeProgram({.sections = {{0x400, 0x200}}, .length = 0x800, .certificates = PeTable{0xFFFFFFFF, 8}}),
       std::nullopt, std::nullopt},
      {"symbols claiming 4 G entries",
       PeProgram({.sections = {{0x400, 0x200}}, .length = 0x800, .symbols = PeSymbols{0x600, 0xFFFFFFFF, 4}}),
       std::nullopt, std::nullopt},
      {"a string table claiming 4 GiB",
       PeProgram({.sections = {{0x400, 0x200}}, .length = 0x800, .symbols = PeSymbols{0x600, 1, 0xFFFFFFFF}}),
       std::nullopt, std::nullopt},
      {"an optional header too short for the directories",
       PeProgram({.sections = {{0x400, 0x200}}, .length = 0x800, .optional_size = 0x60}), std::nullopt,
       std::nullopt},
      {"an optional header of neither kind",
       PeProgram({.sections = {{0x400, 0x200}},
                  .length = 0x800,
                  .magic = 0x107,
                  .certificates = PeTable{0x600, 8}}),
       std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    WriteBytes(folder / "program.exe", c.bytes);
    const std::optional<ProgramImageEnds> ends = ReadProgramImageEnds(folder / "program.exe");
    ASSERT_TRUE(ends.has_value()) << c.what;
    EXPECT_EQ(ends->certificates, c.certificates) << c.what;
    EXPECT_EQ(ends->symbols, c.symbols) << c.what;
  }
}

TEST(ProgramImageTest, BookAppendedWithCatToProgramsAsTheyAreShipped) {
  TempFolder folder;
  for (const PeShape* shape : {&kSigned32, &kSigned64, &kUnstripped, &kUnstrippedSigned64}) {
    const std::string program = PeProgram(*shape);
    WriteBytes(folder / "book.exe", program + StoredBookImage("appended"));
    EXPECT_EQ(Title(folder / "book.exe"), "appended") << program.size();
    // The ends count only where an archive begins.
    WriteBytes(folder / "plain.exe", program + std::string(64, 'x'));
    for (uint64_t offset : AppendedArchiveOffsets(folder / "plain.exe")) EXPECT_NE(offset, program.size());
    // With nothing appended, one line names the file and every place tried.
    VfsError error = VfsError::kNone;
    EXPECT_EQ(OpenBookArchive(folder / "plain.exe", TestKey(), &error), nullptr);
    EXPECT_EQ(DescribeBookOpenError(folder / "plain.exe", error),
              "no book archive at its trailer's offset, after its program image, its certificate table or "
              "its symbol table, nor at offset 540672 (or the book needs another key)");
  }
  // An archive file says what any damaged archive says.
  WriteBytes(folder / "damaged.vfs", "VFS and nothing more");
  VfsError error = VfsError::kNone;
  EXPECT_EQ(OpenBookArchive(folder / "damaged.vfs", TestKey(), &error), nullptr);
  EXPECT_EQ(DescribeBookOpenError(folder / "damaged.vfs", error), DescribeVfsError(VfsError::kNotArchive));
}

TEST(ProgramImageTest, AppendedArchiveIsFoundByTrailerThenImageEndThenFixedOffset) {
  TempFolder folder;
  const std::string program = PeProgram(kImage);
  WriteBytes(folder / "book.exe", program + StoredBookImage("after the image"));
  EXPECT_EQ(Title(folder / "book.exe"), "after the image");

  // The trailer wins over the image's end.
  std::string error;
  ASSERT_TRUE(WriteBundle(folder / "book.exe", StoredBookImage("trailer"), folder / "both.exe", &error))
      << error;
  EXPECT_EQ(Title(folder / "both.exe"), "trailer");

  // Headers that cannot be believed leave the fixed offset.
  const std::string hostile = PeProgram({.sections = {{0x400, 0xFFFFFFFF}}, .length = 0x800});
  WriteBytes(
      folder / "fixed.exe",
      hostile + std::string(vfs_format::kFixedAppendOffset - hostile.size(), 'P') + StoredBookImage("fixed"));
  EXPECT_EQ(Title(folder / "fixed.exe"), "fixed");
  EXPECT_EQ(AppendedArchiveOffsets(folder / "fixed.exe"),
            std::vector<uint64_t>{vfs_format::kFixedAppendOffset});

  // A program with nothing appended is not an archive; a missing one is not found.
  WriteBytes(folder / "plain.exe", program);
  EXPECT_EQ(Title(folder / "plain.exe"), "error 2");
  EXPECT_EQ(Title(folder / "missing.exe"), "error 5");
}

TEST(VolumeRuleTest, TheFileNamedIsTheBookRead) {
  TempFolder folder;
  WriteBytes(folder / "book1.vfs", StoredBookImage("book 1"));
  WriteBytes(folder / "book2.vfs", StoredBookImage("book 2"));
  EXPECT_EQ(Title(folder / "book2.vfs"), "book 2");
  EXPECT_EQ(Title(folder / "book1.vfs"), "book 1");

  // A real set: volume 1 ends inside the filler, so its entries reach past its end.
  const std::string set = StoredBookImage("set", 3000);
  std::string error;
  ASSERT_TRUE(WriteArchiveImage(set, folder / "part1.vfs", 1024, &error)) << error;
  ASSERT_TRUE(std::filesystem::exists(folder / "part3.vfs"));
  VfsError reason = VfsError::kNone;
  std::unique_ptr<VfsArchive> archive = OpenBookArchive(folder / "part1.vfs", TestKey(), &reason);
  ASSERT_NE(archive, nullptr) << static_cast<int>(reason);
  EXPECT_EQ(Text(ReadArchiveFile(*archive, "/book/filler.bin")), std::string(3000, 'f'));
  // A later volume named alone is no book, and never brings in the volume before it.
  EXPECT_EQ(Title(folder / "part2.vfs"), "error 2");
  // Nor does a book with a number in its name take the next file for its second volume.
  WriteBytes(folder / "part0.vfs", StoredBookImage("part 0"));
  EXPECT_EQ(Title(folder / "part0.vfs"), "part 0");
}

}  // namespace
}  // namespace lumiread
