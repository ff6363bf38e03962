// The player started with no book and none beside it: an interactive run asks a chooser (the
// test's own, standing in for the start dialog) and opens the chosen book as if it had been
// named; a book that does not open is said and the chooser asks again; giving up ends the run
// quietly. Kiosk, named-book and headless runs keep the error.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/book_stores.h"
#include "app/command_line.h"
#include "folders/user_folders.h"
#include "support/temp_folder.h"
#include "ui/open/recent_books.h"
#include "ui/player/player_app.h"
#include "vfs/book_archive.h"

namespace lumiread {
namespace {

// Closes every message box as it shows, keeping its text: a box would otherwise wait for a
// click.
class BoxCloser : public QObject {
 public:
  BoxCloser() { qApp->installEventFilter(this); }
  const std::vector<QString>& texts() const { return texts_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (event->type() == QEvent::Show && box != nullptr) {
      texts_.push_back(box->text());
      QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Ok); });
    }
    return false;
  }

 private:
  std::vector<QString> texts_;
};

class NoBookStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LUMIREAD_HOME", home_.path().c_str(), 1);
    ASSERT_TRUE(std::filesystem::exists(SAMPLE_BOOK));
    // A program in a folder with no book, holding none itself.
    SetBookProgramPath(home_ / "lumiread");
  }
  void TearDown() override {
    app_.reset();
    ReleaseBookArchive();
    SetBookProgramPath({});
    SetBookArchivePath({});
    ResetBookStoresForTest();
  }

  // Starts the player with the arguments; the chooser hands out choices_ in turn, then gives up.
  void Start(std::vector<std::string> arguments, MessageOutput messages = MessageOutput::kBoxes) {
    app_.reset();
    ReleaseBookArchive();
    ResetUserFoldersForTest();
    ResetBookStoresForTest();
    arguments.insert(arguments.begin(), "lumiread");
    command_line_ = ParseProcessArguments(arguments);
    command_line_.program_path = home_ / "lumiread";
    command_line_.program_folder = home_.path();
    app_ = std::make_unique<PlayerApp>(command_line_, messages,
                                       [this](const std::string&) -> std::optional<std::string> {
                                         ++asked_;
                                         if (choices_.empty()) return std::nullopt;
                                         std::string choice = choices_.front();
                                         choices_.pop_front();
                                         return choice;
                                       });
  }

  std::vector<std::string> RecentPaths() { return LoadRecentBooks(home_ / "data/recent-books.txt").paths(); }

  testing::TempFolder home_{"lumiread-no-book"};
  CommandLine command_line_;
  std::unique_ptr<PlayerApp> app_;
  std::deque<std::string> choices_;
  int asked_ = 0;
};

TEST_F(NoBookStartTest, TheChosenBookOpensAsIfItWasNamed) {
  BoxCloser boxes;
  choices_ = {SAMPLE_BOOK};
  Start({"/nosplash"});
  ASSERT_NE(app_->main_window(), nullptr) << app_->failure();
  EXPECT_EQ(asked_, 1);
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(command_line_.book_path, SAMPLE_BOOK);
  EXPECT_EQ(command_line_.program_folder, std::filesystem::path(SAMPLE_BOOK).parent_path().string());
  EXPECT_EQ(GetBookArchive()->path(), SAMPLE_BOOK);
  EXPECT_EQ(app_->main_window()->windowTitle(), QStringLiteral("Весёлая математика — 1 класс"));
  const std::string canonical = std::filesystem::canonical(SAMPLE_BOOK).string();
  EXPECT_EQ(RecentPaths(), std::vector<std::string>{canonical});
  EXPECT_EQ(LoadRecentBooks(home_ / "data/recent-books.txt").TitleOf(canonical),
            "Весёлая математика — 1 класс");

  // The next start offers it first, and a book named on the command line is recorded too.
  const std::string copy = home_ / "copy.vfs";
  std::filesystem::copy_file(SAMPLE_BOOK, copy);
  Start({"--book", copy, "/nosplash"});
  ASSERT_NE(app_->main_window(), nullptr) << app_->failure();
  EXPECT_EQ(asked_, 1);
  EXPECT_EQ(RecentPaths(), (std::vector<std::string>{std::filesystem::canonical(copy).string(), canonical}));
}

TEST_F(NoBookStartTest, ABookThatDoesNotOpenIsSaidAndTheReaderChoosesAgain) {
  BoxCloser boxes;
  // Not beside the program, where it would be found, fail, and end the run.
  std::filesystem::create_directory(home_ / "shelf");
  const std::string junk = home_ / "shelf/junk.vfs";
  std::ofstream(junk) << "no book at all";
  choices_ = {junk, home_ / "missing.vfs", SAMPLE_BOOK};
  Start({"/nosplash"});
  ASSERT_NE(app_->main_window(), nullptr) << app_->failure();
  EXPECT_EQ(asked_, 3);
  ASSERT_EQ(boxes.texts().size(), 2u);
  EXPECT_TRUE(boxes.texts()[0].contains(QString::fromStdString(junk))) << boxes.texts()[0].toStdString();
  EXPECT_TRUE(boxes.texts()[0].contains(QStringLiteral("это не книга"))) << boxes.texts()[0].toStdString();
  EXPECT_TRUE(boxes.texts()[1].contains(QStringLiteral("missing.vfs"))) << boxes.texts()[1].toStdString();
  EXPECT_EQ(RecentPaths(), std::vector<std::string>{std::filesystem::canonical(SAMPLE_BOOK).string()});
}

TEST_F(NoBookStartTest, GivingUpEndsTheRunWithoutAnError) {
  BoxCloser boxes;
  Start({});
  EXPECT_EQ(asked_, 1);
  EXPECT_EQ(app_->main_window(), nullptr);
  EXPECT_TRUE(app_->failure().empty()) << app_->failure();
  EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(NoBookStartTest, KioskNamedAndHeadlessRunsKeepTheError) {
  struct Case {
    std::vector<std::string> arguments;
    MessageOutput messages;
    bool box;
  } cases[] = {
      {{"/turnoffmode"}, MessageOutput::kBoxes, true},
      {{"/notitlebar", "/notaskbar"}, MessageOutput::kBoxes, true},
      {{"--book", home_ / "missing.vfs"}, MessageOutput::kBoxes, true},
      {{}, MessageOutput::kStderr, false},
  };
  for (const Case& c : cases) {
    BoxCloser boxes;
    asked_ = 0;
    Start(c.arguments, c.messages);
    const std::string name = c.arguments.empty() ? "headless" : c.arguments.back();
    EXPECT_EQ(asked_, 0) << name;
    EXPECT_EQ(app_->main_window(), nullptr) << name;
    EXPECT_FALSE(app_->failure().empty()) << name;
    if (c.box) {
      ASSERT_EQ(boxes.texts().size(), 1u) << name;
      EXPECT_EQ(boxes.texts()[0], QStringLiteral("Не ломай, мне больно!!!")) << name;
    } else {
      EXPECT_TRUE(boxes.texts().empty()) << name;
    }
  }
}

}  // namespace
}  // namespace lumiread
