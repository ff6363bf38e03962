// lumiread-book make: a readable book source made into a book, read back by the book tools.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "book-maker/source_conversion.h"
#include "support/temp_folder.h"
#include "swf-writer/swf_description.h"
#include "text/text_codec.h"
#include "tools/book_source.h"

namespace lumiread {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ReadBytes;
using testing::WriteSourceFile;

// Make builds film.swf from this description; the test compares it with BuildSwfFromDescription of
// the same text.
constexpr std::string_view kMovie = "stage 40 30\nbackground FF0000\nframe\n";

// A small book as an author writes it: UTF-8, LF line ends, mixed-case names.
void WriteSmallBook(const fs::path& root) {
  // Source settings in UTF-8 with LF; the made book must store them as FF FE UTF-16LE with CR LF,
  // as checked on info.txt below.
  WriteSourceFile(root, "book/info.txt", "; Книга\ncaption=Проба\ncontentfile=content.txt\n");
  WriteSourceFile(root, "book/content.txt",
                  "0\tlesson\tГлава первая\tg1/\n1\tlesson\tУрок «А»\tg1a/|extra/\n0\tmovie\tФильм\tm/\n");
  WriteSourceFile(root, "book/common/lesson.txt", "path=common/lesson/\nreplace=<task>=f(task*.htm)\n");
  // Movie pages fill <swf> from the folder's *.swf, which make builds from film.movie.
  WriteSourceFile(root, "book/common/movie.txt", "path=common/movie/\nreplace=<swf>=fn(*.swf)\n");
  // The shared page declares windows-1251, the code page the assembled page is checked in below.
  WriteSourceFile(root, "book/data/common/lesson/data.htm",
                  "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
                  "</head>\n<body><task></body></html>\n");
  WriteSourceFile(root, "book/data/common/movie/PageConfig.txt", "base-swf=true\n");
  WriteSourceFile(root, "book/data/common/movie/data.htm",
                  "<object id=\"swf\"><param name=\"movie\" value=\"<swf>\"></object>\n");
  WriteSourceFile(root, "book/data/g1/task1.htm", "<p>Ёжик — раз</p>\n");
  // Make lower-cases stored names (Pic.PNG becomes pic.png) but leaves the reference inside the
  // page as written.
  WriteSourceFile(root, "book/data/g1a/Task1.htm", "<p>Урок: «два» <img src=\"Pic.PNG\"></p>\n");
  // Bytes that are not text, including a zero and 0xFF, which must pass through unchanged.
  WriteSourceFile(root, "book/data/g1a/Pic.PNG", std::string("\x89PNG\r\n\x1A\n\0\xFF", 10));
  // Already UTF-16 with the mark, but with LF line ends.
  WriteSourceFile(root, "book/data/extra/PageConfig.txt",
                  "\xFF\xFE" + EncodeUtf16Le(u"hide-content=true\nshow-content=false\n"));
  // A page that says it is UTF-8 is converted and says so; one in another code page is left as it is.
  WriteSourceFile(root, "book/data/extra/utf.htm",
                  "<head><meta charset=\"UTF-8\"><style>p { color: red }</style></head><p>Привет 😀 ≠</p>\n");
  // A page declaring a code page other than UTF-8 is stored byte for byte.
  WriteSourceFile(root, "book/data/extra/koi8.htm",
                  "<head><meta charset=\"koi8-r\"></head><p>\xF0\xD2\xC9\xD7\xC5\xD4</p>\n");
  WriteSourceFile(root, "book/data/m/film.movie", kMovie);
}

class MakeTest : public ::testing::Test {
 protected:
  testing::CommandResult Tool(const std::string& arguments) const {
    return testing::RunBookTool(folder_ / "home", arguments, folder_ / "err.txt");
  }
  std::string Errors() const { return ReadBytes(folder_ / "err.txt"); }
  // Prints one file of the packed archive through lumiread-vfs, so the stored bytes can be
  // compared.
  std::string Cat(const std::string& inner) const {
    return testing::RunCommand(std::string("'") + LUMIREAD_BIN_DIR + "/lumiread-vfs' cat '" + book() + "' '" +
                               inner + "'")
        .out;
  }
  std::string source() const { return folder_ / "src"; }
  std::string book() const { return folder_ / "book.vfs"; }

  testing::TempFolder folder_{"lumiread-make"};
};

TEST_F(MakeTest, MadeBookReadsBackAsItsSources) {
  WriteSmallBook(source());
  ASSERT_EQ(Tool("make '" + source() + "' '" + book() + "'").status, 0) << Errors();

  const json toc = json::parse(Tool("toc --json '" + book() + "'").out);
  ASSERT_EQ(toc.size(), 3u);
  EXPECT_EQ(toc[1]["path"], "/Глава первая/Урок «А»");
  EXPECT_EQ(toc[1]["folders"], "g1a/|extra/");
  EXPECT_EQ(toc[2]["common"], "movie");
  EXPECT_EQ(json::parse(Tool("info --json '" + book() + "'").out)["caption"], "Проба");

  // The page as the player assembles it: the fragment in windows-1251, its picture beside it.
  const std::string html = folder_ / "page.htm";
  const json page =
      json::parse(Tool("page --json '" + book() + "' '/Глава первая/Урок' --html '" + html + "'").out);
  // The page's folders as the tool reports them, in this order: extra, g1a, then the kind's shared
  // folder.
  EXPECT_EQ(page["folders"], json::array({"extra", "g1a", "common/lesson"}));
  // Read from extra/PageConfig.txt, which was UTF-16 with LF in the source.
  EXPECT_EQ(page["settings"]["hide-content"], "true");
  // The fragment must appear in windows-1251 in the assembled HTML written by --html.
  EXPECT_NE(ReadBytes(html).find(Utf16ToCp1251(u"<p>Урок: «два» <img src=\"Pic.PNG\"></p>")),
            std::string::npos);
  const json movie = json::parse(Tool("page --json '" + book() + "' /Фильм").out);
  EXPECT_EQ(movie["kind"], "movie");
  // The page names the built movie, not the description.
  EXPECT_EQ(movie["swf"], "film.swf");

  // The files themselves: names lower-cased, settings UTF-16 with CR LF, the movie built.
  EXPECT_EQ(Cat("/book/data/g1a/pic.png"), ReadBytes(fs::path(source()) / "book/data/g1a/Pic.PNG"));
  // LF lines in the UTF-16 settings file become CR LF.
  EXPECT_EQ(Cat("/book/data/extra/pageconfig.txt"),
            "\xFF\xFE" + EncodeUtf16Le(u"hide-content=true\r\nshow-content=false\r\n"));
  EXPECT_EQ(Cat("/book/info.txt"),
            "\xFF\xFE" + EncodeUtf16Le(u"; Книга\r\ncaption=Проба\r\ncontentfile=content.txt\r\n"));
  // The UTF-8 page is converted: its declaration now says windows-1251, and characters that code
  // page lacks become numeric references, e.g. U+1F600 as &#128512; and U+2260 as &#8800;.
  EXPECT_EQ(Cat("/book/data/extra/utf.htm"),
            Utf16ToCp1251(u"<head><meta charset=\"windows-1251\"><style>p { color: red }</style></head>"
                          u"<p>Привет &#128512; &#8800;</p>\n"));
  EXPECT_EQ(Cat("/book/data/extra/koi8.htm"), ReadBytes(fs::path(source()) / "book/data/extra/koi8.htm"));
  EXPECT_EQ(Cat("/book/data/m/film.swf"), BuildSwfFromDescription(kMovie).movie);
  // The description is stored empty once the movie is built.
  EXPECT_EQ(Cat("/book/data/m/film.movie"), "");
}

// Sources that cannot be made: a message naming the file, and nothing written.
TEST_F(MakeTest, BadSourcesAreNamedAndNothingIsPacked) {
  // One unmakeable source: the file it overwrites, its new content, and text that make's errors
  // must contain.
  struct Case {
    const char* name;
    const char* file;
    std::string content;
    std::vector<std::string> said;
  };
  const std::vector<Case> cases = {
      {"no place in windows-1251",
       "book/data/g1/task1.htm",
       "<p>раз</p>\n<p>улыбка 😀</p>\n",
       {"book/data/g1/task1.htm", "line 2", "U+1F600"}},
      {"a UTF-8 page's script with a character windows-1251 lacks",
       "book/data/g1/task1.htm",
       "<html><head><meta charset=\"utf-8\">\n<script>alert('😀')</script></head></html>\n",
       {"book/data/g1/task1.htm", "line 2", "U+1F600"}},
      {"settings not UTF-8",
       "book/info.txt",
       "caption=\xCA\xED\xE8\xE3\xE0\n",
       {"book/info.txt", "line 1", "not UTF-8"}},
      {"page not UTF-8",
       "book/data/g1/task1.htm",
       "<p>ok</p>\n<p>\xCA\xED\xE8\xE3\xE0</p>\n",
       {"book/data/g1/task1.htm", "line 2", "not UTF-8"}},
      {"movie description with a mistake",
       "book/data/m/film.movie",
       "stage 40 30\nrect red 0 0 1 1\n",
       {"book/data/m/film.movie", "line 2"}},
      {"names equal once lower-cased", "book/data/g1a/pic.png", "other", {"pic.png", "lower-cased"}},
      {"a movie beside its own built name", "book/data/m/FILM.swf", "swf", {"film.swf"}},
      {"folders equal once lower-cased", "book/data/G1/more.htm", "<p></p>", {"book/data/g1", "lower-cased"}},
  };
  // Each case starts from a fresh small book with one file replaced and an existing book.vfs that
  // a failed make must leave alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(source());
    WriteSmallBook(source());
    WriteSourceFile(source(), c.file, c.content);
    WriteSourceFile(folder_.path(), "book.vfs", "the previous book");
    // Status 3 for a source that cannot be made.
    EXPECT_EQ(Tool("make '" + source() + "' '" + book() + "'").status, 3);
    for (const std::string& text : c.said) EXPECT_NE(Errors().find(text), std::string::npos) << Errors();
    EXPECT_EQ(ReadBytes(book()), "the previous book");
    // Only the names this test creates may remain, so no temporary file is left beside the book.
    for (const auto& entry : fs::directory_iterator(folder_.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "src" || name == "home" || name == "err.txt" || name == "book.vfs")
          << "left beside the book: " << name;
    }
  }
}

TEST_F(MakeTest, SymbolicLinksAreSkippedNeverFollowed) {
  WriteSmallBook(source());
  // A file outside the source, reachable only through the links made below.
  WriteSourceFile(folder_.path(), "secret/key.txt", "secret");
  fs::create_symlink(folder_ / "secret/key.txt", fs::path(source()) / "book/data/g1/key.txt");
  fs::create_directory_symlink(folder_ / "secret", fs::path(source()) / "book/data/outside");
  ASSERT_EQ(Tool("make '" + source() + "' '" + book() + "'").status, 0) << Errors();
  // The file link is reported as skipped; neither link's target reaches the archive listing.
  EXPECT_NE(Errors().find("book/data/g1/key.txt: a symbolic link: skipped"), std::string::npos) << Errors();
  const std::string listing =
      testing::RunCommand(std::string("'") + LUMIREAD_BIN_DIR + "/lumiread-vfs' ls '" + book() + "'").out;
  EXPECT_EQ(listing.find("key.txt"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("outside"), std::string::npos) << listing;
}

TEST_F(MakeTest, ABookMadeInsideItsSourceLeavesItselfOut) {
  WriteSmallBook(source());
  // The book is written into the very folder being packed.
  const std::string inside = source() + "/book.vfs";
  ASSERT_EQ(Tool("make '" + source() + "' '" + inside + "'").status, 0) << Errors();
  const uint64_t size = fs::file_size(inside);
  // The second make finds the first book among the sources; an equal size shows it did not pack
  // itself in.
  ASSERT_EQ(Tool("make '" + source() + "' '" + inside + "'").status, 0) << Errors();
  EXPECT_EQ(fs::file_size(inside), size);
}

TEST_F(MakeTest, WrongFolderGetsAHint) {
  // The book lies under src/root, so src has no book folder; make must fail with a hint about the
  // root and write nothing.
  WriteSmallBook(fs::path(source()) / "root");
  EXPECT_EQ(Tool("make '" + source() + "' '" + book() + "'").status, 3);
  EXPECT_NE(Errors().find("the book's root is"), std::string::npos) << Errors();
  EXPECT_FALSE(fs::exists(book()));
}

// The conversions by themselves, where the tool's output would hide the detail.
TEST(ConvertSourceFileTest, SettingsTextForms) {
  // What every settings form must become: FF FE, UTF-16LE, CR LF lines.
  const std::string expected = "\xFF\xFE" + EncodeUtf16Le(u"a=б\r\nc=d\r\n");
  EXPECT_EQ(ConvertSourceFile("x.txt", "a=б\nc=d\n").content, expected);
  // A UTF-8 mark, an upper-case extension and mixed CR LF and LF lines still give the same bytes.
  EXPECT_EQ(ConvertSourceFile("x.TXT",
                              "\xEF\xBB\xBF"
                              "a=б\r\nc=d\n")
                .content,
            expected);
  // Big-endian UTF-16 with an FE FF mark, built high byte first for each character.
  std::string big_endian = "\xFE\xFF";
  for (char16_t c : std::u16string(u"a=б\nc=d\n")) {
    big_endian.push_back(static_cast<char>(c >> 8));
    big_endian.push_back(static_cast<char>(c & 0xFF));
  }
  EXPECT_EQ(ConvertSourceFile("x.txt", big_endian).content, expected);
  // A .inc file is not a settings file: it becomes windows-1251 text, LF kept, with no problem.
  const ConvertedFile page = ConvertSourceFile("p.inc", "answer=одинаково\n");
  EXPECT_EQ(page.content, Utf16ToCp1251(u"answer=одинаково\n"));
  EXPECT_EQ(page.problem, "");
  // Other files pass through byte for byte.
  EXPECT_EQ(ConvertSourceFile("a.png", std::string("\x00\xFF", 2)).content, std::string("\x00\xFF", 2));
}

}  // namespace
}  // namespace lumiread
