// The player's menu commands on the sample book, triggered as the reader does: the
// accelerators through key presses, the other commands through the items' command ids.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/book_stores.h"
#include "app/command_line.h"
#include "app/settings_store.h"
#include "folders/user_folders.h"
#include "folders/whole_file.h"
#include "page/page_frame.h"
#include "support/event_waits.h"
#include "support/temp_folder.h"
#include "ui/help/help_controller.h"
#include "ui/help/help_window.h"
#include "ui/layout/font_zoom.h"
#include "ui/layout/window_layout.h"
#include "ui/page/page_controller.h"
#include "ui/player/player_app.h"
#include "ui/views/content_view.h"
#include "ui/views/page_pane.h"
#include "ui/views/search_view.h"

namespace lumiread {
namespace {

constexpr int kMenuWaitMs = 30000;

class MenuCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LUMIREAD_HOME", home_.path().c_str(), 1);
    ResetUserFoldersForTest();
    ResetBookStoresForTest();
    command_line_ = ParseProcessArguments({"lumiread", "--book", SAMPLE_BOOK});
    command_line_.program_folder = std::filesystem::path(SAMPLE_BOOK).parent_path().string();
    app_ = std::make_unique<PlayerApp>(command_line_, MessageOutput::kStderr);
    ASSERT_NE(frame(), nullptr) << app_->failure();
    ASSERT_TRUE(WaitForShown([&] { return frame()->page().documents_completed() >= 1; }));
    // Accelerators work in the active window: the window shows and activates itself after
    // the start delay.
    ASSERT_TRUE(testing::WaitUntilActive(frame(), kMenuWaitMs)) << "the window was not activated";
  }
  void TearDown() override {
    app_.reset();
    ResetBookStoresForTest();
  }

  MainWindow* frame() const { return app_->main_window(); }

  bool WaitForShown(const std::function<bool()>& done) {
    return testing::SignalWait()
        .On(&frame()->page(), &PageController::DocumentShown)
        .Until(done, kMenuWaitMs);
  }

  // The number of pictures in the page's heading: the small field's page file has two, the
  // large field's none.
  int HeadingPictures() {
    const std::optional<QVariant> count =
        testing::EvaluateScript(frame()->page_pane()->html_view()->page(),
                                QStringLiteral("document.querySelectorAll('h1 img').length"), kMenuWaitMs);
    return count ? count->toInt() : -1;
  }

  // Presses the keys on the window as the reader would.
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(frame(), key, modifiers);
  }

  testing::TempFolder home_{"lumiread-menu"};
  CommandLine command_line_;
  std::unique_ptr<PlayerApp> app_;
};

TEST_F(MenuCommandTest, F10ReloadsThePageFromTheOtherPageFile) {
  EXPECT_TRUE(frame()->session().page().large_field);
  EXPECT_EQ(HeadingPictures(), 0);
  const int before = frame()->page().documents_completed();
  Press(Qt::Key_F10);
  ASSERT_TRUE(WaitForShown([&] {
    return frame()->page().documents_completed() > before && frame()->page().page_document_shown();
  }));
  EXPECT_FALSE(frame()->session().page().large_field);
  EXPECT_EQ(HeadingPictures(), 2);
  EXPECT_EQ(frame()->session().contents().GetTitlePath(), u"/Обложка");
}

TEST_F(MenuCommandTest, CtrlFSearchesTheBookAndAChosenHitOpensItsPage) {
  ContentView* contents = frame()->content_view();
  ASSERT_NE(contents, nullptr);
  SearchPane* pane = contents->search_pane();
  Press(Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(pane->isVisible());
  // One search field: the form's, which takes the keys, while the form shows.
  QComboBox* field = contents->search_view()->query_box();
  EXPECT_TRUE(field->isVisible());
  EXPECT_FALSE(pane->query_field()->isVisible());
  EXPECT_TRUE(field->hasFocus());
  if (pane->progress_bar()->isVisible()) {
    ASSERT_TRUE(QSignalSpy(pane, &SearchPane::IndexFinished).wait(kMenuWaitMs));
  }
  const auto search = [&](const QString& words) {
    field->setEditText(words);
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
  };
  // A word the book does not have: said, not a blank pane.
  search(QStringLiteral("бегемотище"));
  EXPECT_EQ(pane->results_tree()->topLevelItemCount(), 0);
  EXPECT_TRUE(pane->status_label()->isVisible());
  EXPECT_EQ(pane->status_label()->text(), QStringLiteral("Ничего не найдено."));
  // "задачи" finds the page that says "Задача" through the Russian stemmer.
  search(QStringLiteral("задачи"));
  QTreeWidget* results = pane->results_tree();
  ASSERT_GE(results->topLevelItemCount(), 1);
  EXPECT_FALSE(pane->status_label()->isVisible());
  QTreeWidgetItem* hit = results->topLevelItem(0);
  ASSERT_EQ(hit->childCount(), 1);
  QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, results->visualItemRect(hit->child(0)).center());
  ASSERT_TRUE(WaitForShown([&] {
    return frame()->session().contents().GetTitlePath() == u"/Геометрия/Задача на смекалку" &&
           frame()->page().page_document_shown();
  }));

  // Emptying the search takes the hits away and says so, for the page's highlight to go too.
  QSignalSpy cleared(pane, &SearchPane::QueryCleared);
  pane->query_field()->clear();
  EXPECT_EQ(cleared.count(), 1);
  EXPECT_EQ(pane->results_tree()->topLevelItemCount(), 0);
}

TEST_F(MenuCommandTest, PrintItemPrintsThePageToAPdfFile) {
  const std::string pdf = (std::filesystem::path(home_.path()) / "page.pdf").string();
  auto printer = std::make_unique<QPrinter>();
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(QString::fromStdString(pdf));
  QSignalSpy printed(&frame()->page(), &PageController::PagePrinted);
  frame()->page().PrintPageTo(std::move(printer));
  ASSERT_TRUE(printed.size() == 1 || printed.wait(kMenuWaitMs));
  EXPECT_TRUE(printed.front().front().toBool());
  const FileBuffer file = ReadWholeFile(pdf);
  ASSERT_TRUE(file.valid());
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()).substr(0, 5), "%PDF-");

  // A file that cannot be written: the print says it failed.
  auto refused = std::make_unique<QPrinter>();
  refused->setOutputFormat(QPrinter::PdfFormat);
  refused->setOutputFileName(QString::fromStdString(home_.path() + "/no-such-folder/page.pdf"));
  printed.clear();
  frame()->page().PrintPageTo(std::move(refused));
  ASSERT_TRUE(printed.size() == 1 || printed.wait(kMenuWaitMs));
  EXPECT_FALSE(printed.front().front().toBool());
}

TEST_F(MenuCommandTest, CtrlZBringsBackAHiddenContentsPaneWithoutItsItem) {
  // The sample book's menu has no top-level contents item; the accelerator still works.
  EXPECT_EQ(frame()->menu().Find(CommandId::kMainContent), nullptr);
  frame()->layout().HideContentPane();
  ASSERT_EQ(frame()->layout().content_width().mode(), kContentHidden);
  EXPECT_EQ(frame()->layout().content_width().Column(true).width, 0);
  ASSERT_NE(frame()->menu().Find(CommandId::kHideContent), nullptr);
  EXPECT_TRUE(frame()->menu().Find(CommandId::kHideContent)->checked);
  Press(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(frame()->layout().content_width().mode(), kContentNormal);
  EXPECT_GT(frame()->layout().content_width().Column(true).width, 0);
  EXPECT_TRUE(frame()->content_view()->isVisibleTo(frame()));
  EXPECT_FALSE(frame()->menu().Find(CommandId::kHideContent)->checked);
}

// "Скрыть содержание" is checked exactly while the pane is hidden, however it came to be: at
// the start, by the item, by the page, by the reader dragging it shut.
TEST_F(MenuCommandTest, TheHideContentsMarkFollowsThePane) {
  QSplitter* splitter = frame()->findChild<QSplitter*>();
  ASSERT_NE(splitter, nullptr);
  const auto hidden = [&] {
    return !frame()->content_view()->isVisibleTo(frame()) || splitter->sizes().value(0) == 0;
  };
  const auto checked = [&] { return frame()->menu().Find(CommandId::kHideContent)->checked; };
  EXPECT_FALSE(hidden());
  EXPECT_FALSE(checked());
  frame()->commands().Run(CommandId::kHideContent);
  EXPECT_TRUE(hidden());
  EXPECT_TRUE(checked());
  frame()->commands().Run(CommandId::kHideContent);
  EXPECT_FALSE(hidden());
  EXPECT_FALSE(checked());
  frame()->layout().HideContentPane();
  EXPECT_TRUE(hidden());
  EXPECT_TRUE(checked());
  frame()->layout().ShowContentPane();
  EXPECT_FALSE(checked());
  splitter->setSizes({0, splitter->width()});
  emit splitter->splitterMoved(0, 1);
  EXPECT_TRUE(hidden());
  EXPECT_TRUE(checked());
}

TEST_F(MenuCommandTest, VolumeItemWritesTheUsersConfigAtOnce) {
  frame()->commands().Run(CommandId::kVolume40);
  const FileBuffer bytes = ReadWholeFile(UserConfigPath());
  ASSERT_TRUE(bytes);
  SettingsStore stored;
  stored.ParseUtf16Le(bytes.data(), bytes.size());
  EXPECT_EQ(stored.GetInt(u"audio-volume", 0), 40);
}

TEST_F(MenuCommandTest, FontLevelZoomsThePageAndIsKeptPerUser) {
  Press(Qt::Key_5, Qt::ControlModifier);
  EXPECT_EQ(frame()->layout().font_level(), 5);
  EXPECT_DOUBLE_EQ(frame()->page_pane()->html_view()->zoomFactor(), FontZoomPercent(5) / 100.0);
  EXPECT_EQ(GetUserConfig().GetInt(u"font-level", 0), 5);
}

// The sample book carries no help file: F1 opens the player's own guide, "О программе" its own
// About, both in the help window; the series items, with neither a series page nor a link, are
// disabled and say why.
TEST_F(MenuCommandTest, WithoutAHelpFileTheHelpItemsShowThePlayersOwnPages) {
  Press(Qt::Key_F1);
  EXPECT_EQ(frame()->help().help_window(), nullptr);
  HelpWindow* own = frame()->help().own_help_window();
  ASSERT_NE(own, nullptr);
  const auto page_text = [&] {
    return testing::EvaluateScript(own->view()->page(), QStringLiteral("document.body.innerText"),
                                   kMenuWaitMs)
        .value_or(QVariant())
        .toString();
  };
  const auto loaded = [&](const QString& words) {
    return testing::SignalWait()
        .On(own, &HelpWindow::PageLoaded)
        .Until([&] { return page_text().contains(words); }, kMenuWaitMs);
  };
  // The guide's keys come from the command table.
  EXPECT_TRUE(loaded(QStringLiteral("Сделать закладку")));
  EXPECT_TRUE(page_text().contains(QStringLiteral("Ctrl+B")));
  EXPECT_TRUE(page_text().contains(QStringLiteral("Alt+F4")));
  EXPECT_EQ(own->contents_tree()->topLevelItemCount(), 2);

  frame()->commands().Run(CommandId::kAbout);
  EXPECT_TRUE(loaded(QStringLiteral("Ruffle")));
  EXPECT_TRUE(page_text().contains(frame()->windowTitle()));
  EXPECT_TRUE(page_text().contains(QStringLiteral("GNU LGPL 3")));
  EXPECT_EQ(frame()->help().help_window(), nullptr);

  for (const CommandId id : {CommandId::kSeries, CommandId::kMainSeries}) {
    const MenuEntry* entry = frame()->menu().Find(id);
    ASSERT_NE(entry, nullptr) << CommandName(id);
    QAction* item = nullptr;
    for (QAction* action : frame()->findChildren<QAction*>()) {
      if (action->text() == QString::fromStdU16String(entry->label)) item = action;
    }
    ASSERT_NE(item, nullptr) << CommandName(id);
    EXPECT_FALSE(item->isEnabled()) << CommandName(id);
    EXPECT_TRUE(item->toolTip().contains(QStringLiteral("серии"))) << CommandName(id);
  }
}

TEST_F(MenuCommandTest, EveryCommandHasAHandlerButTheInertOnes) {
  for (const CommandRow& row : CommandRows())
    EXPECT_EQ(frame()->commands().Handles(row.id), !row.inert) << row.name;
}

}  // namespace
}  // namespace lumiread
