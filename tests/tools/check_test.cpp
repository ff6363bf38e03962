// lumiread-book check: each kind of finding on a small broken book, none on the sample book.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/book_image.h"
#include "support/temp_folder.h"
#include "text/text_codec.h"
#include "tools/book_source.h"

namespace lumiread {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ReadBytes;
using testing::WriteSourceFile;

// A book with one fault of each kind (and references that are right however they are written).
void WriteBrokenBook(const fs::path& root) {
  // One misspelt key, "bgpgae", which is expected as an unknown-key warning suggesting "bgpage";
  // caption and contentfile are known keys and give no finding.
  WriteSourceFile(root, "book/info.txt", "caption=Сломанная\nbgpgae=#FFFFFF\ncontentfile=content.txt\n");
  // "good" names an existing title and gives nothing; "bad" names no contents entry and becomes
  // the broken-link error on /book/link.txt.
  WriteSourceFile(root, "book/link.txt", "good=/Глава\nbad=/Нет такой главы\n");
  // "Глава" at depth 0 has two children at depth 1; "Урок" draws on two page folders joined by
  // "|", and "Пропавший" names nowhere/, which is never written and so yields the missing-folder
  // error.
  WriteSourceFile(root, "book/content.txt",
                  "0\tlesson\tГлава\tg/\n"
                  "1\tlesson\tУрок\tu/|u-more/\n"
                  "1\tlesson\tПропавший\tnowhere/\n");
  // Entries of kind "lesson" share common/lesson/, and the replace rule fills <task> from the
  // entry's task*.htm files, so those pages count as shown while u/unused.htm does not.
  WriteSourceFile(root, "book/common/lesson.txt", "path=common/lesson/\nreplace=<task>=f(task*.htm)\n");
  // The shared page refers to a style sheet that exists and to a protocol-relative script; neither
  // is among the expected findings, so check reports neither.
  WriteSourceFile(root, "book/data/common/lesson/data.htm",
                  "<html><head><link rel=\"stylesheet\" href=\"style.css\"><script "
                  "src=\"//cdn.example.org/a.js\"></script></head><body><task></body></html>\n");
  // The url('paper.png') resolves beside the sheet to the picture written next, so it is no
  // finding.
  WriteSourceFile(root, "book/data/common/lesson/style.css", "body { background: url('paper.png') }\n");
  WriteSourceFile(root, "book/data/common/lesson/paper.png", "png");
  // An unknown key in a page settings file; its finding's path is lower-cased (pageconfig.txt)
  // because the made book stores names in lower case.
  WriteSourceFile(root, "book/data/common/lesson/PageConfig.txt", "bas-swf=false\n");
  // The first entry: a move back goes nowhere; a move in and a title link work.
  WriteSourceFile(root, "book/data/g/task1.htm",
                  "<a href=\"go://prev/\">назад</a> <a href=\"go://in/\">урок</a>"
                  "<a href='inner://Глава/Урок#top'>урок</a>\n");
  // The lesson: a leaf, so go://in/ is dead; a title that does not exist; a missing picture; a
  // picture named in another case; pictures in a subfolder and the other page folder.
  WriteSourceFile(root, "book/data/u/task1.htm",
                  "<a href=\"go://in/\">дальше</a>\n"
                  "<script>function f() { location.href = 'inner://Глава/Нет%20урока'; }</script>\n"
                  "<img src=\"missing.png\"> <img src=\"Pic.PNG\"> <img src=\"img\\dot.png\">\n"
                  "<img src=\"more.png\"> <iframe src=\"frame.htm\"></iframe>\n"
                  "<img src=\"ЁЖ.svg\"> <img src=\"%D1%91%D0%B6.svg\">\n");
  // Stored in lower case, so the page's Pic.PNG gives case-mismatch rather than missing-file.
  WriteSourceFile(root, "book/data/u/pic.png", "png");
  // The plain ЁЖ.svg differs only in case and is expected as a case-mismatch; the percent-encoded
  // lower-case form matches exactly and is not reported.
  WriteSourceFile(root, "book/data/u/ёж.svg", "<svg/>");
  // Reached through "img\\dot.png": a backslash in a reference is taken as a folder separator, so
  // this gives no finding.
  WriteSourceFile(root, "book/data/u/img/dot.png", "png");
  WriteSourceFile(root, "book/data/u/frame.htm",
                  "<img src=\"framed.png\"> <!-- <img src=\"old.png\"> <a href=\"go://in/\"> -->\n");
  // No entry's pages include this file, so it is the unreachable page warning.
  WriteSourceFile(root, "book/data/u/unused.htm", "<p>nothing shows this</p>\n");
  // more.png, named from u/task1.htm, lives in the entry's second folder u-more/; a reference may
  // resolve into any folder of its entry.
  WriteSourceFile(root, "book/data/u-more/more.png", "png");
  // A data folder no contents entry lists, reported as unreachable at the folder's path.
  WriteSourceFile(root, "book/data/orphan/data.htm", "<p>no entry</p>\n");
}

// One finding to look for: level, kind and path must equal the finding's fields exactly, while
// detail need only occur inside its detail text.
struct Expected {
  const char* level;
  const char* kind;
  const char* path;
  const char* detail;  // a part of it
};

// Scans every finding in turn and returns true at the first that matches e as Expected describes;
// an empty array gives false.
bool Holds(const json& findings, const Expected& e) {
  for (const json& f : findings) {
    if (f["level"] == e.level && f["kind"] == e.kind && f["path"] == e.path &&
        f["detail"].get<std::string>().find(e.detail) != std::string::npos) {
      return true;
    }
  }
  return false;
}

class CheckTest : public ::testing::Test {
 protected:
  // Runs lumiread-book with a home inside the test's folder and sends its stderr to err.txt, so
  // Errors can show it when an assertion fails.
  testing::CommandResult Tool(const std::string& arguments) const {
    return testing::RunBookTool(folder_ / "home", arguments, folder_ / "err.txt");
  }
  std::string Errors() const { return ReadBytes(folder_ / "err.txt"); }
  // The findings of check on the writer's book, packed as book.vfs; *status gets check's.
  json CheckWritten(const ArchiveWriter& writer, int* status) const {
    // EXPECT rather than ASSERT because the method returns a value: a failed write is reported and
    // check still runs on whatever book.vfs holds.
    std::string error;
    EXPECT_TRUE(testing::WriteBook(writer, folder_ / "book.vfs", &error)) << error;
    const testing::CommandResult r = Tool("check --json '" + (folder_ / "book.vfs") + "'");
    *status = r.status;
    return json::parse(r.out);
  }

  // Holds one test's source, packed book, tool home and err.txt.
  testing::TempFolder folder_{"lumiread-check"};
};

// Packs the source with make first, then checks the packed .vfs; the same source folder is checked
// directly further down.
TEST_F(CheckTest, FindsEachKindInAMadeBook) {
  const std::string source = folder_ / "src", book = folder_ / "book.vfs";
  WriteBrokenBook(source);
  ASSERT_EQ(Tool("make '" + source + "' '" + book + "'").status, 0) << Errors();
  const testing::CommandResult r = Tool("check --json '" + book + "'");
  // Status 3 when at least one error is found; warnings alone give 0, as a later test shows.
  EXPECT_EQ(r.status, 3);
  const json findings = json::parse(r.out);
  // Each fault WriteBrokenBook plants, one finding apiece; page problems carry the entry's title
  // path, file problems the archive path.
  const std::vector<Expected> expected = {
      {"error", "missing-folder", "/Глава/Пропавший", "/book/data/nowhere"},
      {"error", "broken-link", "/book/link.txt", "\"bad\" names no title: /Нет такой главы"},
      {"error", "broken-link", "/Глава/Урок", "inner://Глава/Нет%20урока names no title"},
      {"warning", "dead-move", "/Глава", "go://prev/ goes nowhere"},
      {"warning", "dead-move", "/Глава/Урок", "go://in/ goes nowhere"},
      {"error", "missing-file", "/Глава/Урок", "names missing.png"},
      {"error", "missing-file", "/Глава/Урок", "frame.htm names framed.png"},
      {"warning", "case-mismatch", "/Глава/Урок", "names Pic.PNG, stored as /book/data/u/pic.png"},
      {"warning", "case-mismatch", "/Глава/Урок", "names ЁЖ.svg, stored as /book/data/u/ёж.svg"},
      {"warning", "unreachable", "/book/data/orphan", "no contents entry uses this folder"},
      {"warning", "unreachable", "/book/data/u/unused.htm", "no entry shows this page"},
      {"warning", "unknown-key", "/book/info.txt", "\"bgpgae\" (did you mean \"bgpage\"?)"},
      {"warning", "unknown-key", "/book/data/common/lesson/pageconfig.txt", "\"bas-swf\""},
  };
  // Each expected finding must be present; the size check that follows rules out anything extra.
  for (const Expected& e : expected) EXPECT_TRUE(Holds(findings, e)) << e.kind << " " << e.detail;
  // Nothing else: the right references (backslash, other page folder, the style's picture, links
  // that resolve) are not findings.
  EXPECT_EQ(findings.size(), expected.size()) << findings.dump(2);

  // The source folder gives the same findings, with the source's own paths for files.
  const json from_source = json::parse(Tool("check --json '" + source + "'").out);
  // From a source folder the file paths are relative to it ("book/..."), without the packed book's
  // leading slash.
  EXPECT_TRUE(Holds(from_source, {"warning", "unreachable", "book/data/u/unused.htm", "no entry"}));
  EXPECT_EQ(from_source.size(), expected.size()) << from_source.dump(2);
}

// Settings files the player misreads: only a book packed by another tool can hold them.
TEST_F(CheckTest, SettingsNotInUtf16OrWithLfLinesAndDamagedFilesAreErrors) {
  // Written straight through the archive writer, since make would convert settings to UTF-16 with
  // CR LF and never produce these faults.
  ArchiveWriter writer;
  writer.OpenFolder(u"book");
  // Plain bytes with no FF FE mark, expected as the info.txt byte-order mark error.
  writer.AddFile(u"info.txt", "caption=utf-8\r\n");
  // Marked damaged through EntryShape; check is expected to report a source error naming damaged
  // data instead of reading it.
  EntryShape damaged;
  damaged.damage = true;
  writer.AddFile(u"link.txt", testing::BookText(u"a=/A\r\n"), damaged);
  // UTF-16 with the mark but lines ending in LF alone, expected as the content.txt encoding error.
  writer.AddFile(u"content.txt", testing::BookText(u"0\tx\tA\ta/\n1\tx\tB\tb/\n"));
  writer.OpenFolder(u"data");
  writer.OpenFolder(u"a");
  writer.AddFile(u"data.htm", "<p>a</p>");
  writer.CloseFolder();
  writer.CloseFolder();
  writer.CloseFolder();
  int status = 0;
  const json findings = CheckWritten(writer, &status);
  // Errors among the findings, so status 3.
  EXPECT_EQ(status, 3);
  EXPECT_TRUE(Holds(findings, {"error", "encoding", "/book/info.txt", "byte-order mark"}))
      << findings.dump(2);
  EXPECT_TRUE(Holds(findings, {"error", "encoding", "/book/content.txt", "LF alone"})) << findings.dump(2);
  EXPECT_TRUE(Holds(findings, {"error", "source", "/book/link.txt", "damaged data"})) << findings.dump(2);
}

TEST_F(CheckTest, SourceFilesNotInUtf8AreEncodingErrors) {
  const std::string source = folder_ / "src";
  WriteBrokenBook(source);
  // The page is overwritten with bytes that are not valid UTF-8; source pages must be UTF-8, so
  // check names the line.
  WriteSourceFile(source, "book/data/g/task1.htm", "<p>\xCA\xED\xE8\xE3\xE0</p>\n");
  const json findings = json::parse(Tool("check --json '" + source + "'").out);
  EXPECT_TRUE(Holds(findings, {"error", "encoding", "book/data/g/task1.htm", "line 1: not UTF-8"}));
}

TEST_F(CheckTest, WarningsAloneExitZeroAndTextOutputNamesEachFinding) {
  const std::string source = folder_ / "src";
  WriteSourceFile(source, "book/content.txt", "0\tx\tОдна\ta/\n");
  // A common file holding only a comment line: kind x has no shared folder, and that is no
  // finding.
  WriteSourceFile(source, "book/common/x.txt", "; no shared folder\n");
  WriteSourceFile(source, "book/data/a/data.htm", "<a href=\"go://next/\">дальше</a>\n");
  const testing::CommandResult r = Tool("check '" + source + "'");
  // Only a warning was found, so status stays 0.
  EXPECT_EQ(r.status, 0);
  // Text form: level, kind, entry path, then the source-relative file and the detail, one finding
  // per line.
  EXPECT_EQ(r.out,
            "warning dead-move /Одна: book/data/a/data.htm: go://next/ goes nowhere from this entry\n");
  // A book path that does not exist gives status 2, not the errors-found status 3.
  EXPECT_EQ(Tool("check '" + (folder_ / "none.vfs") + "'").status, 2);
}

// Without a contents pane an entry is reached only through the start, links and moves.
TEST_F(CheckTest, EntriesNothingLeadsToInABookWithoutContentsPane) {
  const std::string source = folder_ / "src";
  // content=false turns the contents pane off, so an entry counts as reachable only through the
  // start, link.txt or moves.
  WriteSourceFile(source, "book/info.txt", "content=false\n");
  // Makes Третья reachable through a link.
  WriteSourceFile(source, "book/link.txt", "c=/Третья\n");
  WriteSourceFile(source, "book/content.txt",
                  "0\tx\tПервая\ta/\n0\tx\tВторая\tb/\n0\tx\tТретья\tc/\n0\tx\tЧетвёртая\td/\n");
  WriteSourceFile(source, "book/common/x.txt", "; no shared folder\n");
  // From the start entry Первая a move next reaches Вторая; b, c and d only lead back to the root,
  // so Четвёртая alone is unreachable.
  WriteSourceFile(source, "book/data/a/data.htm", "<a href=\"go://next/\">дальше</a>\n");
  for (const char* folder : {"b", "c", "d"}) {
    WriteSourceFile(source, std::string("book/data/") + folder + "/data.htm",
                    "<a href=\"go://root/\">начало</a>\n");
  }
  const json findings = json::parse(Tool("check --json '" + source + "'").out);
  // Exactly one finding, so the start, the link and the next move each count as reaching their
  // entry.
  ASSERT_EQ(findings.size(), 1u) << findings.dump(2);
  EXPECT_TRUE(Holds(findings, {"warning", "unreachable", "/Четвёртая", "no link or move leads here"}));
}

// start: addresses name files beside the book, whatever their letter case; a source folder's book
// may end up anywhere, so they are not checked there.
TEST_F(CheckTest, StartAddressesNameFilesBesideAPackedBook) {
  const std::string source = folder_ / "src", book = folder_ / "shelf/book.vfs";
  WriteSourceFile(source, "book/content.txt", "0\tx\tОдна\ta/\n");
  WriteSourceFile(source, "book/common/x.txt", "; no shared folder\n");
  // "Docs//Guide%20one.PDF" is expected to match shelf/docs/guide one.pdf despite its case,
  // doubled slash and %20; none.pdf matches nothing.
  WriteSourceFile(
      source, "book/data/a/data.htm",
      "<a href=\"start://Docs//Guide%20one.PDF\">guide</a> <a href=\"start://none.pdf\">none</a>\n");
  // Written outside the source, beside where the book will be packed.
  WriteSourceFile(folder_.path(), "shelf/docs/guide one.pdf", "pdf");
  ASSERT_EQ(Tool("make '" + source + "' '" + book + "'").status, 0) << Errors();
  const json findings = json::parse(Tool("check --json '" + book + "'").out);
  ASSERT_EQ(findings.size(), 1u) << findings.dump(2);
  EXPECT_TRUE(
      Holds(findings, {"error", "missing-file", "/Одна", "start://none.pdf names no file beside the book"}));
  EXPECT_EQ(Tool("check '" + source + "'").status, 0);
}

// A page's frames, style sheets and pictures in subfolders, named from files in subfolders with
// "../": each reference resolves from the file it is written in, as the browser resolves it, among
// every page folder's files.
TEST_F(CheckTest, ReferencesResolveFromTheFileTheyAreWrittenIn) {
  const std::string source = folder_ / "src";
  // One entry with two page folders f/ and g/; references may resolve into either.
  WriteSourceFile(source, "book/content.txt", "0\tx\tКадры\tf/|g/\n");
  WriteSourceFile(source, "book/common/x.txt", "; no shared folder\n");
  // Frame sources resolve from data.htm's own folder; text\\page.htm uses a backslash.
  WriteSourceFile(source, "book/data/f/data.htm",
                  "<html><head><title>frames</title></head><frameset cols=\"20%,*\">"
                  "<frame src=\"nav/menu.htm\"><frame src=\"text\\page.htm\"></frameset></html>\n");
  // From f/nav/, ../images/logo.png means images/logo.png, absent from f/ but present in g/, so it
  // resolves; ../../outside.png climbs above the page folder and /rooted.png is rooted, both
  // reported as leading out.
  WriteSourceFile(
      source, "book/data/f/nav/menu.htm",
      "<img src=\"../images/logo.png\"> <img src=\"icons/up.png\"> <a href=\"../text/page.htm\">t</a>\n"
      "<img src=\"../../outside.png\"> <img src=\"icons/missing.png\"> <img src=\"/rooted.png\">\n");
  WriteSourceFile(source, "book/data/f/nav/icons/up.png", "png");
  WriteSourceFile(source, "book/data/g/images/logo.png", "png");
  // Resolved from f/text/, the sheet is f/_static/style.css.
  WriteSourceFile(source, "book/data/f/text/page.htm",
                  "<link rel=\"stylesheet\" href=\"../_static/style.css\">\n");
  // URLs in the sheet resolve from f/_static/: img/paper.png exists, while ../images/none.png is
  // in neither folder.
  WriteSourceFile(source, "book/data/f/_static/style.css",
                  "body { background: url(img/paper.png) } p { background: url('../images/none.png') }\n");
  WriteSourceFile(source, "book/data/f/_static/img/paper.png", "png");
  const json findings = json::parse(Tool("check --json '" + source + "'").out);
  // Four errors, each naming the file the reference is written in.
  const std::vector<Expected> expected = {
      {"error", "missing-file", "/Кадры",
       "nav/menu.htm names ../../outside.png, which leads out of the page's"},
      {"error", "missing-file", "/Кадры", "nav/menu.htm names /rooted.png, which leads out of the page's"},
      {"error", "missing-file", "/Кадры", "nav/menu.htm names icons/missing.png, which none of"},
      {"error", "missing-file", "/Кадры", "style.css names ../images/none.png, which none of"},
  };
  for (const Expected& e : expected) EXPECT_TRUE(Holds(findings, e)) << e.detail << findings.dump(2);
  EXPECT_EQ(findings.size(), expected.size()) << findings.dump(2);
}

// The player reads a page with a quoted code page declaration (or any declaration and no <head>)
// as windows-1251: a packed page that declares another is read garbled.
TEST_F(CheckTest, PagesThePlayerReadsInAnotherCodePageThanTheyDeclare) {
  // warned is whether check should say the player reads the page as windows-1251 though it
  // declares another code page: quoted declarations, a declaration inside a quoted content value,
  // or one without <head> warn; an unquoted one in <head>, a windows-1251 one, or none do not.
  struct Page {
    const char16_t* name;
    std::string html;
    bool warned;
  } pages[] = {
      {u"quoted.htm",
       "<html><head><meta charset=\"utf-8\"></head><body>\xD0\x9F\xD1\x80\xD0\xB8</body></html>", true},
      {u"koi8.htm",
       "<html><head><meta http-equiv=\"Content-Type\" content='text/html; charset=\"koi8-r\"'></head></html>",
       true},
      {u"headless.htm", "<meta charset=utf-8><p>\xD0\x9F</p>", true},
      {u"unquoted.htm",
       "<html><head><meta http-equiv=Content-Type content=\"text/html; charset=utf-8\"></head></html>",
       false},
      {u"cp1251.htm", "<html><head><meta charset=\"windows-1251\"></head><body>\xCF</body></html>", false},
      {u"plain.htm", "<p>\xCF</p>", false},
  };
  ArchiveWriter writer;
  writer.OpenFolder(u"book");
  std::u16string contents;
  // Each page gets a top-level entry titled and foldered by its name.
  for (const Page& page : pages)
    contents += u"0\tx\t" + std::u16string(page.name) + u"\t" + page.name + u"/\r\n";
  writer.AddFile(u"content.txt", testing::BookText(contents));
  writer.OpenFolder(u"common");
  writer.AddFile(u"x.txt", testing::BookText(u"; no shared folder\r\n"));
  writer.CloseFolder();
  writer.OpenFolder(u"data");
  for (const Page& page : pages) {
    writer.OpenFolder(page.name);
    writer.AddFile(u"data.htm", page.html);
    writer.CloseFolder();
  }
  writer.CloseFolder();
  writer.CloseFolder();
  int status = 0;
  const json findings = CheckWritten(writer, &status);
  // Encoding findings here are warnings only, so status stays 0.
  EXPECT_EQ(status, 0) << findings.dump(2);
  for (const Page& page : pages) {
    // Packed files are reported by archive path.
    const std::string path = "/book/data/" + Utf16ToUtf8(page.name) + "/data.htm";
    EXPECT_EQ(
        Holds(findings, {"warning", "encoding", path.c_str(), "but the player reads it as windows-1251"}),
        page.warned)
        << path << findings.dump(2);
  }
}

TEST_F(CheckTest, SampleBookHasNothingToReport) {
  // The repository's sample book, checked both as a source folder and packed.
  const std::string root = std::string(LUMIREAD_SOURCE_DIR) + "/examples/sample-book/root";
  const std::string book = folder_ / "sample.vfs";
  ASSERT_EQ(Tool("make '" + root + "' '" + book + "'").status, 0) << Errors();
  // Both targets must give an empty array and status 0.
  for (const std::string& target : {root, book}) {
    const testing::CommandResult r = Tool("check --json '" + target + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(json::parse(r.out), json::array()) << "not even a warning";
  }
}

}  // namespace
}  // namespace lumiread
