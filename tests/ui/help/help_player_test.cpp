// The player pressing F1 ("Инструкция") on a book whose help file is crafted to crash chmlib:
// the player stays up, opens no help window and tells the reader the help is damaged.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/book_stores.h"
#include "app/command_line.h"
#include "chm_writer.h"
#include "folders/user_folders.h"
#include "lumiread-vfs/archive_writer.h"
#include "session/book_session.h"
#include "support/book_image.h"
#include "support/event_waits.h"
#include "support/temp_folder.h"
#include "ui/help/help_controller.h"
#include "ui/help/help_reader_process.h"
#include "ui/movie/player_requests.h"
#include "ui/page/page_controller.h"
#include "ui/player/main_window.h"
#include "ui/player/player_app.h"

namespace lumiread {
namespace {

// The limit in milliseconds for the first page to show.
constexpr int kTimeoutMs = 30000;

// One toc entry whose local page, html/Start.htm, is stored in each built file, so both books
// carry a usable contents file.
constexpr char kSitemap[] =
    "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Start\">"
    "<param name=\"Local\" value=\"html/Start.htm\"></OBJECT></UL>";

class HelpPlayerTest : public ::testing::Test {
 protected:
  // The environment setting overwrites any inherited LUMIREAD_HOME, so the player's home is this
  // test's temporary folder; the player files and help reader come from the build folder.
  void SetUp() override {
    ::setenv("LUMIREAD_HOME", home_.path().c_str(), 1);
    SetPlayerFilesFolder(LUMIREAD_BIN_DIR "/ruffle/");
    SetHelpReaderPath(LUMIREAD_BIN_DIR "/lumiread-help-reader");
  }
  void TearDown() override {
    // Destroys the player before the book stores are reset.
    app_.reset();
    ResetBookStoresForTest();
  }

  // A book of one page whose help file ("/help/ru.chm") is help.
  std::string WriteBook(const std::string& help) {
    ArchiveWriter writer;
    writer.OpenFolder(u"book");
    writer.AddFile(u"info.txt", testing::BookText(u"caption=Книга со справкой\r\n"));
    // One contents line for the single page, whose title path /Page is checked after each help
    // failure.
    writer.AddFile(u"content.txt", testing::BookText(u"0\tnone\tPage\tp01/\r\n"));
    writer.OpenFolder(u"data");
    writer.OpenFolder(u"p01");
    writer.AddFile(u"data.htm", "<html><head><title>p01</title></head><body>page</body></html>");
    writer.CloseFolder();
    writer.CloseFolder();
    writer.CloseFolder();
    writer.OpenFolder(u"help");
    writer.AddFile(u"ru.chm", help);
    writer.CloseFolder();
    // Books go into the home folder, numbered per call, so the two cases get separate files.
    const std::string path = home_.path() + "/book" + std::to_string(++books_) + ".vfs";
    std::string error;
    EXPECT_TRUE(testing::WriteBook(writer, path, &error)) << error;
    return path;
  }

  void Start(const std::string& book) {
    // Each start drops the previous player and resets the user folders and book stores, so the
    // second case begins afresh.
    app_.reset();
    ResetUserFoldersForTest();
    ResetBookStoresForTest();
    command_line_ = ParseProcessArguments({"lumiread", "--book", book});
    command_line_.program_folder = std::filesystem::path(book).parent_path().string();
    // Messages go to message boxes, which Messages finds as children of the main window.
    app_ = std::make_unique<PlayerApp>(command_line_, MessageOutput::kBoxes);
    ASSERT_NE(frame(), nullptr) << app_->failure();
    // F1 is pressed only once the page's first document has shown.
    ASSERT_TRUE(testing::SignalWait()
                    .On(&frame()->page(), &PageController::DocumentShown)
                    .Until([&] { return frame()->page().documents_completed() >= 1; }, kTimeoutMs));
  }

  MainWindow* frame() const { return app_->main_window(); }

  // The texts of the message boxes the window shows now.
  QStringList Messages() const {
    QStringList texts;
    // Only boxes still visible count, so an earlier message left open adds to the total.
    for (const QMessageBox* box : frame()->findChildren<QMessageBox*>()) {
      if (box->isVisible()) texts << box->text();
    }
    return texts;
  }

  testing::TempFolder home_{"lumiread-help-player"};
  int books_ = 0;
  CommandLine command_line_;
  std::unique_ptr<PlayerApp> app_;
};

TEST_F(HelpPlayerTest, F1OnAHelpFileThatCrashesChmlibSaysTheHelpIsDamagedAndThePlayerGoesOn) {
  testing::ChmLayout layout;
  const std::string good =
      testing::BuildChm({{"/toc.hhc", kSitemap}, {"/html/Start.htm", "start"}}, {}, &layout);
  std::string window_wraps = good;  // chmlib divides by zero opening it
  // Four bytes at offset 0x10 of the LZX control data in a copy of the good file are replaced.
  window_wraps.replace(layout.control_data + 0x10, 4, std::string("\x00\x00\x02\x00", 4));
  const struct {
    const char* name;
    std::string help;
  } books[] = {
      {"a stream chmlib crashes on (in the reader)",
       testing::BuildChm({{"/toc.hhc", kSitemap}, {"/html/Start.htm", "start"}},
                         {.hostile_repeat_offset = 0x80000000u})},
      {"a window that wraps to 0 (refused before the reader)", window_wraps},
  };
  for (const auto& book : books) {
    SCOPED_TRACE(book.name);
    // Each case starts a new player on its own book.
    Start(WriteBook(book.help));
    frame()->commands().Run(CommandId::kInstruction);
    // No help window may have opened, and exactly one message must name the file as damaged.
    EXPECT_EQ(frame()->help().help_window(), nullptr);
    const QStringList messages = Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("«ru.chm» повреждён"))) << messages[0].toStdString();
    // Still the reader's player: at its page, and the command can be given again.
    EXPECT_EQ(frame()->session().contents().GetTitlePath(), u"/Page");
    frame()->commands().Run(CommandId::kInstruction);
    // The first box is still showing, so a second command that fails again brings the count to
    // two.
    EXPECT_EQ(Messages().size(), 2);
  }
}

}  // namespace
}  // namespace lumiread
