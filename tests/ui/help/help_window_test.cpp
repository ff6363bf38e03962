// The help window on help files read by the help reader: a written file (the default page, the
// table of contents opening its pages, a page the file lacks, a page whose reading crashes
// chmlib) and a file the help compiler made; and on the player's own pages.
#include "ui/help/help_window.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTreeWidget>
#include <QWebEngineView>

#include "chm_writer.h"
#include "ui/help/help_reader_process.h"
#include "ui/help/player_help.h"

namespace lumiread {
namespace {

constexpr int kTimeoutMs = 30000;

class HelpWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { SetHelpReaderPath(LUMIREAD_BIN_DIR "/lumiread-help-reader"); }

  // Shows a page and says whether it loaded.
  static bool Show(HelpWindow& window, const std::string& page) {
    QSignalSpy loaded(&window, &HelpWindow::PageLoaded);
    window.ShowPage(page);
    return loaded.wait(kTimeoutMs) && loaded.takeFirst().value(0).toBool();
  }
};

TEST_F(HelpWindowTest, ShowsPagesFromTheHelpFileAndItsContents) {
  // The first two frames, one reset interval, hold a page whose stream crashes chmlib.
  std::unique_ptr<ChmHelp> help = ChmHelp::OpenBytes(testing::BuildChm(
      {{"/html/Bad.htm", std::string(2 * 0x8000, 'b')},
       {"/html/About.htm", "<html><head><title>About</title></head><body>about</body></html>"},
       {"/html/Start.htm", "<html><head><title>Start</title></head><body>start</body></html>"},
       {"/toc.hhc",
        "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Start\">"
        "<param name=\"Local\" value=\"html/Start.htm\"></OBJECT>"
        "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"About\">"
        "<param name=\"Local\" value=\"html/About.htm\"></OBJECT></UL></UL>"}},
      {.hostile_repeat_offset = 0x80000000u}));
  ASSERT_NE(help, nullptr);
  HelpWindow window(std::move(help), QStringLiteral("Help"));

  ASSERT_TRUE(Show(window, ""));
  EXPECT_EQ(window.view()->title(), QStringLiteral("Start"));

  QTreeWidget* tree = window.contents_tree();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* about = tree->topLevelItem(0)->child(0);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->text(0), QStringLiteral("About"));
  QSignalSpy loaded(&window, &HelpWindow::PageLoaded);
  emit tree->itemClicked(about, 0);
  ASSERT_TRUE(loaded.wait(kTimeoutMs));
  EXPECT_TRUE(loaded.takeFirst().value(0).toBool());
  EXPECT_EQ(window.view()->title(), QStringLiteral("About"));
  EXPECT_EQ(window.view()->url(), HelpPageUrl("/html/About.htm"));

  EXPECT_FALSE(Show(window, "/html/Missing.htm"));
  EXPECT_FALSE(Show(window, "/html/Bad.htm"));
  ASSERT_TRUE(Show(window, "/html/Start.htm"));
  EXPECT_EQ(window.view()->title(), QStringLiteral("Start"));
}

TEST_F(HelpWindowTest, ShowsTheHelpCompilersFile) {
  HelpError error{};
  std::unique_ptr<ChmHelp> help = ChmHelp::Open(std::string(REAL_HELP_FILES) + "/ISetup.chm", &error);
  ASSERT_NE(help, nullptr) << DescribeHelpError(error);
  HelpWindow window(std::move(help), QStringLiteral("Help"));
  EXPECT_GT(window.contents_tree()->topLevelItemCount(), 3);
  ASSERT_TRUE(Show(window, ""));
  EXPECT_FALSE(window.view()->title().isEmpty());
}

// The player's own pages in the book's language; the book's caption is the book's text, shown
// as written, never as markup.
TEST_F(HelpWindowTest, ThePlayersOwnPagesInTheBooksLanguage) {
  const OwnHelpPages russian = PlayerHelpPages(QStringLiteral("<b>Азбука</b>"), false);
  ASSERT_EQ(russian.contents.size(), 2u);
  EXPECT_EQ(russian.contents[0].name, u"Инструкция");
  const std::string& about = russian.pages.at(kPlayerAboutPage);
  EXPECT_NE(about.find("&lt;b&gt;Азбука&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(about.find("<b>Азбука"), std::string::npos);

  const OwnHelpPages ukrainian = PlayerHelpPages(QStringLiteral("Абетка"), true);
  EXPECT_EQ(ukrainian.contents[1].name, u"Про програму");
  const std::string& guide = ukrainian.pages.at(kPlayerGuidePage);
  EXPECT_NE(guide.find("Клавіші"), std::string::npos);
  EXPECT_NE(guide.find("На весь екран"), std::string::npos)
      << "the keys' commands under their Ukrainian labels";

  HelpWindow window(ukrainian, QStringLiteral("Абетка"));
  EXPECT_TRUE(Show(window, ""));
  EXPECT_EQ(window.view()->url().path(), QString::fromLatin1(kPlayerGuidePage));
  EXPECT_TRUE(Show(window, kPlayerAboutPage));
  EXPECT_FALSE(Show(window, "/lumiread/none.htm"));
}

}  // namespace
}  // namespace lumiread
