// Help files as the player reads them, through the help reader program: the sitemap and page
// addresses, written files, the help compiler's own files (checked against chmlib's own listing
// and extraction tools), and files that crash chmlib, which end only the reader.
#include "ui/help/chm_help.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "chm_writer.h"
#include "support/run_command.h"
#include "support/temp_folder.h"
#include "ui/help/help_reader_process.h"

namespace lumiread {
namespace {

namespace fs = std::filesystem;

// Four objects give three topics: the last, with neither Name nor Local, gives none, while a Name
// without Local still gives a topic with an empty address. Depth counts the lists beyond the
// outermost one, so the topic in the inner UL gets 1. Lowercase tags, single quotes, an unquoted
// value and uppercase NAME and VALUE must all be accepted, and &amp; decoded.
TEST(ChmHelpTest, SitemapGivesTopicsWithDepths) {
  // The table of contents as help compilers write it, windows-1251 names.
  const std::string sitemap =
      "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n<HTML><HEAD></HEAD><BODY>\r\n"
      "<OBJECT type=\"text/site properties\"><param name=\"ImageType\" value=\"Folder\"></OBJECT>\r\n"
      "<UL>\r\n"
      "<LI> <OBJECT type=\"text/sitemap\">\r\n"
      "\t<param name=\"Name\" value=\"\xCE \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE5\">\r\n"
      "\t<param name=\"Local\" value=\"html/About.htm\">\r\n"
      "\t</OBJECT>\r\n"
      "<UL><LI><object type='text/sitemap'><param name=name value=\"A &amp; B\"><param NAME=\"Local\" "
      "VALUE=\"html\\Part.htm#top\"></object></UL>\r\n"
      "<LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Heading\"></OBJECT>\r\n"
      "<LI> <OBJECT type=\"text/sitemap\"></OBJECT>\r\n"
      "</UL></BODY></HTML>";
  const std::vector<HelpTopic> topics = ParseSitemap(sitemap);
  ASSERT_EQ(topics.size(), 3u);
  // The first Name's windows-1251 bytes must come out as this UTF-16 text.
  EXPECT_EQ(topics[0], (HelpTopic{u"О программе", "html/About.htm", 0}));
  EXPECT_EQ(topics[1], (HelpTopic{u"A & B", "html\\Part.htm#top", 1}));
  EXPECT_EQ(topics[2], (HelpTopic{u"Heading", "", 0}));
  // The topic keeps the backslash and the fragment as written; only HelpObjectPath turns them into
  // a slash-led path without the fragment.
  EXPECT_EQ(HelpObjectPath(topics[1].local), "/html/Part.htm");
}

// Each input must return without reading past its end: an unclosed value and stray closing lists
// give no topics, and a topic under 1000 opened lists keeps a depth no greater than kMaxHelpDepth.
TEST(ChmHelpTest, HostileSitemapsStayBounded) {
  // Unclosed tags, closing lists without opening ones, very deep nesting.
  EXPECT_TRUE(ParseSitemap("<object type=\"text/sitemap\"><param name=\"Name\" value=\"x").empty());
  EXPECT_TRUE(ParseSitemap("</UL></UL><").empty());
  std::string deep;
  for (int i = 0; i < 1000; ++i) deep += "<UL>";
  deep += "<OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"deep\"></OBJECT>";
  const std::vector<HelpTopic> topics = ParseSitemap(deep);
  ASSERT_EQ(topics.size(), 1u);
  EXPECT_LE(topics[0].depth, kMaxHelpDepth);
}

// HelpObjectPath drops a file name with its double colon, a bare double colon and a query string,
// and maps an empty address to the root. HelpFileName passes a bare name through as UTF-8,
// non-ASCII names included, and returns empty for an empty name, a parent reference, either slash
// or a line break.
TEST(ChmHelpTest, PageAddresses) {
  EXPECT_EQ(HelpObjectPath("ru.chm::/html/About.htm"), "/html/About.htm");
  EXPECT_EQ(HelpObjectPath("::/html/sk.htm"), "/html/sk.htm");
  EXPECT_EQ(HelpObjectPath("index.htm?x=1"), "/index.htm");
  EXPECT_EQ(HelpObjectPath(""), "/");
  EXPECT_EQ(HelpFileName(u"ru.chm"), "ru.chm");
  EXPECT_EQ(HelpFileName(u"справка.chm"), "справка.chm");
  for (std::u16string_view bad : {u"", u"..", u"../x.chm", u"a/b.chm", u"a\\b.chm", u"a\nb"}) {
    EXPECT_EQ(HelpFileName(bad), "");
  }
}

// Start sits at depth 0 with About nested under it at depth 1; Start is the default page the tests
// expect.
constexpr char kSitemap[] =
    "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Start\">"
    "<param name=\"Local\" value=\"html/Start.htm\"></OBJECT>"
    "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"About\">"
    "<param name=\"Local\" value=\"html/About.htm\"></OBJECT></UL></UL>";

class ChmFileTest : public ::testing::Test {
 protected:
  // The reader path outlives a single test, and one test points it at a missing program, so every
  // test sets it back first.
  void SetUp() override { SetHelpReaderPath(LUMIREAD_BIN_DIR "/lumiread-help-reader"); }

  std::string Write(const std::string& bytes) {
    // The counter is incremented before use, so the first file is help1.chm and no write
    // overwrites an earlier one in the same test.
    const std::string path = folder_.path() + "/help" + std::to_string(++count_) + ".chm";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string Sample() {
    return testing::BuildChm({{"/html/About.htm", "<title>About</title>about"},
                              {"/html/Start.htm", "<title>Start</title>start"},
                              {"/toc.hhc", kSitemap}});
  }
  testing::TempFolder folder_{"lumiread-chm"};
  int count_ = 0;
};

// The same checks run on a file on disk and on bytes in memory. Read takes names with or without
// the leading slash; a missing page and a 600-character name both give kNotFound. Only the two
// .htm entries count as pages, not toc.hhc.
TEST_F(ChmFileTest, PagesAndContentsFromAFileAndFromMemory) {
  for (const bool from_memory : {false, true}) {
    SCOPED_TRACE(from_memory ? "from memory" : "from a file");
    HelpError error{};
    const std::unique_ptr<ChmHelp> help =
        from_memory ? ChmHelp::OpenBytes(Sample(), &error) : ChmHelp::Open(Write(Sample()), &error);
    ASSERT_NE(help, nullptr) << DescribeHelpError(error);
    EXPECT_EQ(help->Read("/html/About.htm"), "<title>About</title>about");
    EXPECT_EQ(help->Read("html/Start.htm"), "<title>Start</title>start");
    EXPECT_EQ(help->Read("/html/Missing.htm", &error), std::nullopt);
    EXPECT_EQ(error, HelpError::kNotFound);
    EXPECT_EQ(help->Read("/" + std::string(600, 'a'), &error), std::nullopt);
    EXPECT_EQ(error, HelpError::kNotFound);
    ASSERT_EQ(help->contents().size(), 2u);
    EXPECT_EQ(help->contents()[1], (HelpTopic{u"About", "html/About.htm", 1}));
    EXPECT_EQ(help->DefaultPage(), "/html/Start.htm");
    EXPECT_EQ(help->page_count(), 2u);
  }
}

TEST_F(ChmFileTest, MissingDamagedAndUnreadableFilesAreErrors) {
  HelpError error{};
  EXPECT_EQ(ChmHelp::Open(folder_.path() + "/missing.chm", &error), nullptr);
  EXPECT_EQ(error, HelpError::kNotFound);
  EXPECT_EQ(ChmHelp::OpenBytes(std::string("ITSF\x03\x00\x00\x00", 8) + std::string(200, '\xff'), &error),
            nullptr);
  EXPECT_EQ(error, HelpError::kDamaged);
  // A page whose compressed stream does not decode cannot be read back.
  testing::ChmLayout layout;
  std::string bytes = testing::BuildChm({{"/html/Start.htm", "start"}, {"/toc.hhc", kSitemap}}, {}, &layout);
  // layout.compressed is the file offset of the LZX stream, so this zeroes its first four bytes.
  // The sitemap shares that stream, and the file is still expected to open, with no contents.
  bytes.replace(layout.compressed, 4, std::string(4, '\0'));
  const std::unique_ptr<ChmHelp> help = ChmHelp::OpenBytes(bytes, &error);
  ASSERT_NE(help, nullptr) << DescribeHelpError(error);
  EXPECT_TRUE(help->contents().empty());
  EXPECT_EQ(help->Read("/html/Start.htm", &error), std::nullopt);
  EXPECT_EQ(error, HelpError::kDamaged);
  // Without the reader program nothing can be read, and that is not the file's fault.
  SetHelpReaderPath(folder_.path() + "/no-reader");
  EXPECT_EQ(ChmHelp::OpenBytes(Sample(), &error), nullptr);
  EXPECT_EQ(error, HelpError::kNoReader);
}

TEST_F(ChmFileTest, AStreamThatCrashesChmlibEndsOnlyTheReader) {
  // The first two frames (one reset interval) hold a page whose stream crashes chmlib; the
  // contents and the other page lie in the next interval.
  const std::string bytes = testing::BuildChm({{"/html/Bad.htm", std::string(2 * 0x8000, 'b')},
                                               {"/toc.hhc", kSitemap},
                                               {"/html/Start.htm", "<title>Start</title>start"}},
                                              {.hostile_repeat_offset = 0x80000000u});
  HelpError error{};
  const std::unique_ptr<ChmHelp> help = ChmHelp::OpenBytes(bytes, &error);
  ASSERT_NE(help, nullptr) << DescribeHelpError(error);
  EXPECT_EQ(help->contents().size(), 2u);
  EXPECT_EQ(help->Read("/html/Start.htm"), "<title>Start</title>start");
  EXPECT_EQ(help->Read("/html/Bad.htm", &error), std::nullopt);
  EXPECT_EQ(error, HelpError::kDamaged);
  EXPECT_EQ(help->Read("/html/Start.htm"), "<title>Start</title>start");
  // With the contents in the crashing interval, the file does not open.
  EXPECT_EQ(ChmHelp::OpenBytes(testing::BuildChm({{"/toc.hhc", kSitemap}, {"/html/Start.htm", "start"}},
                                                 {.hostile_repeat_offset = 0x80000000u}),
                               &error),
            nullptr);
  // With toc.hhc first, the sitemap lies in frame 0 beside the hostile start.
  EXPECT_EQ(error, HelpError::kDamaged);
}

// chmlib's own tools, nobody's code here: the normal files enum_chmLib lists, and what
// extract_chmLib writes for them.
std::vector<std::string> ListedFiles(const std::string& path) {
  const testing::CommandResult listing = testing::RunCommand("enum_chmLib '" + path + "'");
  EXPECT_EQ(listing.status, 0);
  std::vector<std::string> files;
  std::istringstream lines(listing.out);
  for (std::string line; std::getline(lines, line);) {
    // The name follows the marker; 13 is the marker's length, eleven characters plus two tabs.
    const size_t name = line.find("normal file\t\t");
    if (name != std::string::npos) files.push_back(line.substr(name + 13));
  }
  return files;
}

// The match ignores case; these are the pages page_count is expected to count.
bool IsPage(const std::string& path) {
  const std::string lower = [&] {
    std::string l = path;
    std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return std::tolower(c); });
    return l;
  }();
  return lower.ends_with(".htm") || lower.ends_with(".html");
}

// Holds ChmHelp against chmlib's tools. The page count must equal the number of listed .htm and
// .html files, and the contents and default page must exist. Each listed file must read back
// exactly as extract_chmLib wrote it.
void ExpectReadLikeChmlibTools(const std::string& path, const std::string& work) {
  HelpError error{};
  const std::unique_ptr<ChmHelp> help = ChmHelp::Open(path, &error);
  ASSERT_NE(help, nullptr) << DescribeHelpError(error);
  const std::vector<std::string> files = ListedFiles(path);
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(help->page_count(), static_cast<uint64_t>(std::count_if(files.begin(), files.end(), IsPage)));
  EXPECT_FALSE(help->contents().empty());
  EXPECT_FALSE(help->DefaultPage().empty());
  ASSERT_EQ(testing::RunCommand("extract_chmLib '" + path + "' '" + work + "' >/dev/null").status, 0);
  for (const std::string& file : files) {
    // The listed name appended to work is the extracted file's path; a file that cannot be opened
    // gives an empty expected string.
    std::ifstream in(work + file, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(help->Read(file), expected) << file;
  }
}

TEST_F(ChmFileTest, TheHelpCompilersFilesReadAsChmlibsToolsReadThem) {
  for (const char* name : {"ISPP.chm", "ISetup.chm"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string(REAL_HELP_FILES) + "/" + name;
    ASSERT_TRUE(fs::exists(path)) << path << " (scripts/setup brings the package in)";
    ExpectReadLikeChmlibTools(path, folder_.path() + "/" + name);
  }
}

TEST_F(ChmFileTest, AWrittenFileWithThreeOrMoreIndexLevelsReadsAsChmlibsToolsReadIt) {
  std::vector<testing::ChmEntry> entries = {{"/toc.hhc", kSitemap}};
  for (int i = 0; i < 500; ++i) {
    entries.push_back({"/html/p" + std::to_string(i) + ".htm", "<p>" + std::to_string(i * i) + "</p>"});
  }
  testing::ChmLayout layout;
  const std::string path = Write(testing::BuildChm(entries, {.chunk_size = 0xc0}, &layout));
  ASSERT_GE(layout.index_levels, 3u);
  ExpectReadLikeChmlibTools(path, folder_.path() + "/deep");
}

}  // namespace
}  // namespace lumiread
