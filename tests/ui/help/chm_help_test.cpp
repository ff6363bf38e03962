#include "ui/help/chm_help.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "chm_writer.h"
#include "support/temp_folder.h"

namespace lumiread {
namespace {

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
  EXPECT_EQ(topics[0], (HelpTopic{u"О программе", "html/About.htm", 0}));
  EXPECT_EQ(topics[1], (HelpTopic{u"A & B", "html\\Part.htm#top", 1}));
  EXPECT_EQ(topics[2], (HelpTopic{u"Heading", "", 0}));
  EXPECT_EQ(HelpObjectPath(topics[1].local), "/html/Part.htm");
}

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

TEST(ChmHelpTest, MissingAndDamagedFilesAreErrors) {
  testing::TempFolder folder{"lumiread-help"};
  HelpError error{};
  EXPECT_EQ(ChmHelp::Open(folder.path() + "/missing.chm", &error), nullptr);
  EXPECT_EQ(error, HelpError::kNotFound);
  const std::string damaged = folder.path() + "/damaged.chm";
  std::ofstream(damaged, std::ios::binary)
      << std::string("ITSF\x03\x00\x00\x00", 8) << std::string(200, '\xff');
  EXPECT_EQ(ChmHelp::Open(damaged, &error), nullptr);
}

constexpr char kSitemap[] =
    "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Start\">"
    "<param name=\"Local\" value=\"html/Start.htm\"></OBJECT>"
    "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"About\">"
    "<param name=\"Local\" value=\"html/About.htm\"></OBJECT></UL></UL>";

class ChmFileTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& bytes) {
    const std::string path = folder_.path() + "/help" + std::to_string(++count_) + ".chm";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string Sample() {
    return testing::BuildChm({{"/", ""},
                              {"/html/About.htm", "<title>About</title>about"},
                              {"/html/Start.htm", "<title>Start</title>start"},
                              {"/toc.hhc", kSitemap}});
  }
  testing::TempFolder folder_{"lumiread-chm"};
  int count_ = 0;
};

TEST_F(ChmFileTest, PagesAndContents) {
  HelpError error{};
  const std::unique_ptr<ChmHelp> help = ChmHelp::Open(Write(Sample()), &error);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->Read("/html/About.htm"), "<title>About</title>about");
  EXPECT_EQ(help->Read("html/Start.htm"), "<title>Start</title>start");
  EXPECT_EQ(help->Read("/html/Missing.htm", &error), std::nullopt);
  EXPECT_EQ(error, HelpError::kNotFound);
  ASSERT_EQ(help->contents().size(), 2u);
  EXPECT_EQ(help->contents()[1], (HelpTopic{u"About", "html/About.htm", 1}));
  EXPECT_EQ(help->DefaultPage(), "/html/Start.htm");
}

TEST_F(ChmFileTest, DamagedDirectoriesAreRefused) {
  const std::string good = Sample();
  const size_t itsp = 0x78;
  const size_t chunk = itsp + 0x54;
  auto patched = [&good](size_t at, uint64_t value, int bytes) {
    std::string out = good;
    std::string le;
    testing::PutLe(le, value, bytes);
    out.replace(at, le.size(), le);
    return out;
  };
  const std::string cases[] = {
      good.substr(0, 0x50),                                      // cut in the header
      good.substr(0, chunk + 100),                               // cut in the directory
      patched(itsp + 0x10, 0xffffffff, 4),                       // chunk size beyond the directory
      patched(itsp + 0x28, 1000, 4),                             // more chunks than the directory holds
      patched(itsp + 0x20, 5, 4),                                // first listing chunk beyond the chunks
      patched(chunk + 4, testing::kTestChmBlock, 4),             // free space beyond the chunk
      patched(chunk + 4, testing::kTestChmBlock - 0x14 - 3, 4),  // the used part ends inside an entry
      patched(chunk + 0x10, 0, 4),                               // the listing chain loops
      patched(chunk, 0x49474d50, 4),                             // an index chunk naming no listing
  };
  for (const std::string& bytes : cases) {
    HelpError error{};
    EXPECT_EQ(ChmHelp::Open(Write(bytes), &error), nullptr) << count_;
    EXPECT_EQ(error, HelpError::kDamaged) << count_;
  }
  // A page whose size runs past the end of the file cannot be read back.
  std::string short_data = good.substr(0, good.size() - 5);
  const std::unique_ptr<ChmHelp> help = ChmHelp::Open(Write(short_data));
  ASSERT_NE(help, nullptr);
  HelpError error{};
  EXPECT_EQ(help->Read("/toc.hhc", &error), std::nullopt);
  EXPECT_EQ(error, HelpError::kDamaged);
}

}  // namespace
}  // namespace lumiread
