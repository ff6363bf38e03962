// The player on a shared account: the pupil chosen at start keeps the book's answer history,
// marks and place in a folder of their own; another pupil's run uses another.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QSignalSpy>
#include <QTimer>
#include <filesystem>

#include "app/settings_store.h"
#include "classroom/pupils.h"
#include "marks/marks_store.h"
#include "session/book_session.h"
#include "support/player_on_book.h"
#include "ui/page/page_controller.h"
#include "ui/classroom/pupil_dialog.h"

namespace lumiread {
namespace {

class PupilPlayerTest : public testing::PlayerOnBook {
 protected:
  PupilPlayerTest() : PlayerOnBook(SAMPLE_BOOK, "lumiread-pupils") {}

  // A run in which the question is answered with the pupil in row.
  void StartAs(int row) {
    app_.reset();
    ResetUserFoldersForTest();
    ResetBookStoresForTest();
    QTimer::singleShot(0, [row] {
      auto* dialog = qobject_cast<PupilDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->list()->setCurrentRow(row);
      dialog->accept();
    });
    command_line_ = ParseProcessArguments({"lumiread", "--book", book_, "/nosplash"});
    command_line_.program_folder = std::filesystem::path(book_).parent_path().string();
    app_ = std::make_unique<PlayerApp>(command_line_, MessageOutput::kBoxes);
    ASSERT_NE(frame(), nullptr) << app_->failure();
  }

  std::string data_ = home_.dir() + "data/";
};

TEST_F(PupilPlayerTest, EachPupilKeepsTheirOwnHistoryMarksAndPlace) {
  std::filesystem::create_directories(data_);
  SettingsStore config;
  config.Set(u"class-ask-pupil", u"true");
  config.Set(u"pupils", u"Аня|Боря");
  ASSERT_TRUE(SaveToDisk(config, data_ + "config.txt"));

  StartAs(1);
  const std::string borya = PupilFolder(data_, "Боря");
  BookSession& session = frame()->session();
  ASSERT_NE(session.journal(), nullptr);
  EXPECT_TRUE(session.journal()->path().starts_with(borya)) << session.journal()->path();
  ASSERT_NE(session.marks_store(), nullptr);
  EXPECT_TRUE(session.marks_store()->path().starts_with(borya)) << session.marks_store()->path();
  // The first page's place is kept once it is shown, in the pupil's folder only.
  QSignalSpy shown(&frame()->page(), &PageController::NavigationDone);
  ASSERT_TRUE(shown.wait(30000));
  const auto states_in = [](const std::string& folder) {
    int states = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      states += entry.path().extension() == ".i";
    return states;
  };
  EXPECT_EQ(states_in(borya), 1);
  EXPECT_EQ(states_in(data_), 0);

  StartAs(0);
  EXPECT_TRUE(frame()->session().journal()->path().starts_with(PupilFolder(data_, "Аня")));
}

}  // namespace
}  // namespace lumiread
