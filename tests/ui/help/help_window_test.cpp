// The help window on a help file written by the test: the default page, the table of
// contents opening its pages, a page the file lacks.
#include "ui/help/help_window.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTreeWidget>
#include <QWebEngineView>
#include <fstream>

#include "chm_writer.h"
#include "support/temp_folder.h"

namespace lumiread {
namespace {

constexpr int kTimeoutMs = 30000;

TEST(HelpWindowTest, ShowsPagesFromTheHelpFileAndItsContents) {
  testing::TempFolder folder{"lumiread-help-window"};
  const std::string path = folder.path() + "/ru.chm";
  std::ofstream(path, std::ios::binary) << testing::BuildChm(
      {{"/html/About.htm", "<html><head><title>About</title></head><body>about</body></html>"},
       {"/html/Start.htm", "<html><head><title>Start</title></head><body>start</body></html>"},
       {"/toc.hhc",
        "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Start\">"
        "<param name=\"Local\" value=\"html/Start.htm\"></OBJECT>"
        "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"About\">"
        "<param name=\"Local\" value=\"html/About.htm\"></OBJECT></UL></UL>"}});
  std::unique_ptr<ChmHelp> help = ChmHelp::Open(path);
  ASSERT_NE(help, nullptr);
  HelpWindow window(std::move(help), QStringLiteral("Help"));
  QSignalSpy loaded(&window, &HelpWindow::PageLoaded);

  window.ShowPage("");
  ASSERT_TRUE(loaded.wait(kTimeoutMs));
  EXPECT_TRUE(loaded.takeFirst().value(0).toBool());
  EXPECT_EQ(window.view()->title(), QStringLiteral("Start"));

  QTreeWidget* tree = window.contents_tree();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* about = tree->topLevelItem(0)->child(0);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->text(0), QStringLiteral("About"));
  emit tree->itemClicked(about, 0);
  ASSERT_TRUE(loaded.wait(kTimeoutMs));
  EXPECT_TRUE(loaded.takeFirst().value(0).toBool());
  EXPECT_EQ(window.view()->title(), QStringLiteral("About"));
  EXPECT_EQ(window.view()->url(), HelpPageUrl("/html/About.htm"));

  window.ShowPage("/html/Missing.htm");
  ASSERT_TRUE(loaded.wait(kTimeoutMs));
  EXPECT_FALSE(loaded.takeFirst().value(0).toBool());
}

}  // namespace
}  // namespace lumiread
