// Hostile books, built here by the archive writer, run through the tools as programs with their
// address space limited: every run ends with an exit status (success or a clear error), never a
// signal from an abort, an uncaught exception or a crash.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "lumiread-vfs/archive_writer.h"
#include "lumiread-vfs/pe_program.h"
#include "page/page_book.h"
#include "support/run_command.h"
#include "support/temp_folder.h"
#include "vfs/archive_format.h"

// Entry shapes name only the fields a case changes.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace lumiread {
namespace {

using page_test::BookText;

// Well above what any of the books needs when handled with care, far below what a bomb asks.
constexpr int kAddressSpaceKiB = 1 << 20;

// A book whose one page, "/Page", shows the folder p01/ filled by add.
std::string BookWithPage(const std::function<void(ArchiveWriter&)>& add, ArchiveWriter& w) {
  w.OpenFolder(u"book");
  w.AddFile(u"content.txt", BookText(u"0\tnone\tPage\tp01/\r\n"));
  w.OpenFolder(u"data");
  w.OpenFolder(u"p01");
  add(w);
  w.CloseFolder();
  w.CloseFolder();
  w.CloseFolder();
  std::string image, error;
  EXPECT_TRUE(w.Build(*ArchiveKey::BuiltIn(), {}, &image, &error)) << error;
  return image;
}

std::string Noise(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string noise(size, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  return noise;
}

struct HostileBook {
  const char* name;
  std::function<void(ArchiveWriter&)> add;  // the page folder's files
  uint64_t volume_size = 0;                 // split into volumes and drop the second
  int page_status = 0;                      // lumiread-book page: 4 damaged, 8 too large
};

const HostileBook kBooks[] = {
    // Page HTML that inflates 1000-fold past the page limit.
    {"page-bomb",
     [](ArchiveWriter& w) { w.AddFile(u"data.htm", std::string(160 << 20, ' '), {.compress = true}); }, 0, 8},
    // Files whose records claim 1 GiB each.
    {"gigabyte-claims",
     [](ArchiveWriter& w) {
       w.AddFile(u"data.htm", "<body>claims</body>");
       for (unsigned i = 0; i < 4; ++i) {
         w.AddFile(u"big" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u".swf", Noise(2 << 20, i),
                   {.compress = true, .plain_size = 1u << 30});
       }
     }},
    {"many-files",
     [](ArchiveWriter& w) {
       w.AddFile(u"data.htm", "<body>many</body>");
       for (int i = 0; i < 5000; ++i) w.AddFile(u"f" + Utf8ToUtf16(std::to_string(i)) + u".txt", "x");
     }},
    // Names over 255 bytes, names equal but for case, and lone surrogates that become one name.
    {"names",
     [](ArchiveWriter& w) {
       w.AddFile(u"data.htm", "<body>names</body>");
       w.AddFile(std::u16string(300, u'n'), "long");
       w.AddFile(u"Twin.txt", "upper");
       w.AddFile(u"twin.txt", "lower");
       w.AddFile(u"\xD800.txt", "lone high");
       w.AddFile(u"\xDC00.txt", "lone low");
     }},
    // The page files live on the middle volume, which is gone.
    {"missing-volume",
     [](ArchiveWriter& w) {
       w.AddFile(u"movie.swf", Noise(64 << 10, 9), {.compress = false});
       w.AddFile(u"data.htm", "<body>missing</body>");
     },
     24 << 10, 4},
};

class HostileRunTest : public ::testing::Test {
 protected:
  // Runs a tool on the book with the address space limited; the exit status, or -1 for a signal.
  int Run(const std::string& tool, const std::string& arguments) const {
    const std::string command = "ulimit -v " + std::to_string(kAddressSpaceKiB) + " && LUMIREAD_HOME='" +
                                (folder_ / "home") + "' exec '" + LUMIREAD_BIN_DIR + "/" + tool + "' " +
                                arguments + " >/dev/null 2>&1";
    return testing::RunCommand("sh -c \"" + command + "\"").status;
  }

  testing::TempFolder folder_{"lumiread-hostile"};
};

class HostileBookTest : public HostileRunTest, public ::testing::WithParamInterface<HostileBook> {};

TEST_P(HostileBookTest, ToolsEndWithAStatusUnderAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
  const HostileBook& book = GetParam();
  ArchiveWriter writer;
  const std::string image = BookWithPage(book.add, writer);
  std::string path = folder_ / "book.vfs";
  std::string error;
  if (book.volume_size != 0) {
    path = folder_ / "book.001";
    ASSERT_TRUE(WriteArchiveImage(image, path, book.volume_size, &error)) << error;
    ASSERT_TRUE(std::filesystem::remove(folder_ / "book.002"));
  } else {
    ASSERT_TRUE(WriteArchiveImage(image, path, 0, &error)) << error;
  }
  // verify: 0, 4 damaged, 7 out of memory; extract: also 3 for names it skipped.
  const std::set<int> verify_status = {0, 4, 7}, extract_status = {0, 3, 4, 7};
  EXPECT_TRUE(verify_status.contains(Run("lumiread-vfs", "verify '" + path + "'"))) << book.name;
  EXPECT_TRUE(
      extract_status.contains(Run("lumiread-vfs", "extract '" + path + "' '" + (folder_ / "out") + "'")))
      << book.name;
  EXPECT_EQ(Run("lumiread-book", "toc '" + path + "'"), 0) << book.name;
  // A page that became an error page says why in its status.
  EXPECT_EQ(Run("lumiread-book", "page '" + path + "' /Page"), book.page_status) << book.name;
#endif
}

// Windows program files whose PE headers lie: a section table of 65535 entries, sections claiming
// 4 GiB. They are no PE image; the book appended at the fixed offset is still found, and without
// one the tools say "not an archive".
TEST_F(HostileRunTest, ProgramFilesWithLyingHeadersAreNotArchives) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
  ArchiveWriter writer;
  const std::string book =
      BookWithPage([](ArchiveWriter& w) { w.AddFile(u"data.htm", "<body>exe</body>"); }, writer);
  const std::string lying = PeProgram({.sections = {{0x200, 0xFFFFFFFF}, {0xFFFFFFFF, 0xFFFFFFFF}},
                                       .length = 0x600,
                                       .section_count = 0xFFFF});
  std::string error;
  ASSERT_TRUE(WriteArchiveImage(lying, folder_ / "lying.exe", 0, &error)) << error;
  ASSERT_TRUE(
      WriteArchiveImage(lying + std::string(vfs_format::kFixedAppendOffset - lying.size(), 'P') + book,
                        folder_ / "book.exe", 0, &error))
      << error;
  for (const auto& [tool, command] :
       {std::pair{"lumiread-vfs", "verify"}, std::pair{"lumiread-book", "toc"}}) {
    EXPECT_EQ(Run(tool, std::string(command) + " '" + (folder_ / "lying.exe") + "'"), 2) << tool;
    EXPECT_EQ(Run(tool, std::string(command) + " '" + (folder_ / "book.exe") + "'"), 0) << tool;
  }
#endif
}

INSTANTIATE_TEST_SUITE_P(Corpus, HostileBookTest, ::testing::ValuesIn(kBooks),
                         [](const ::testing::TestParamInfo<HostileBook>& info) {
                           std::string name = info.param.name;
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace lumiread
