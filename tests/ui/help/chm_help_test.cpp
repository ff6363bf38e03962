#include "ui/help/chm_help.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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
  EXPECT_EQ(error, HelpError::kDamaged);
  const std::string damaged = folder.path() + "/damaged.chm";
  std::ofstream(damaged, std::ios::binary)
      << std::string("ITSF\x03\x00\x00\x00", 8) << std::string(200, '\xff');
  EXPECT_EQ(ChmHelp::Open(damaged, &error), nullptr);
}

}  // namespace
}  // namespace lumiread
