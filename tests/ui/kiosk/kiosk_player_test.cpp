// The kiosk commands in the player on the sample book: the parents' settings item opens the
// adults' settings dialog, behind the adults' password once one is set; the dialog's
// shut-down asks first and then goes to a power switch of the test's own, so that no test
// ever switches the machine off.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QFileSystemWatcher>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/book_stores.h"
#include "app/command_line.h"
#include "folders/user_folders.h"
#include "support/event_waits.h"
#include "support/run_command.h"
#include "support/temp_folder.h"
#include "ui/kiosk/change_password_dialog.h"
#include "ui/kiosk/kiosk_controller.h"
#include "ui/kiosk/password_dialog.h"
#include "ui/kiosk/settings_dialog.h"
#include "ui/layout/window_layout.h"
#include "ui/page/page_controller.h"
#include "ui/player/player_app.h"
#include "ui/report/file_dialog.h"
#include "ui/stats/answer_report_window.h"

namespace lumiread {
namespace {

constexpr int kTimeoutMs = 30000;

class FakePowerSwitch : public PowerSwitch {
 public:
  PowerOffAnswer AskLoginManager() override {
    ++login_manager_calls;
    return answer;
  }
  PowerOffAnswer RunPowerOffCommand() override {
    ++command_calls;
    return {PowerOffResult::kRefused, "not in a test"};
  }
  PowerOffAnswer answer{PowerOffResult::kRequested, {}};
  int login_manager_calls = 0;
  int command_calls = 0;
};

class KioskPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(SAMPLE_BOOK); }

  void Start(const std::string& book) {
    // A start-up failure would wait for a click on its message box.
    ASSERT_TRUE(std::filesystem::exists(book)) << book;
    ::setenv("LUMIREAD_HOME", home_.path().c_str(), 1);
    ResetUserFoldersForTest();
    ResetBookStoresForTest();
    command_line_ = ParseProcessArguments({"lumiread", "--book", book, "/turnoffmode", "/nosplash"});
    command_line_.program_folder = std::filesystem::path(SAMPLE_BOOK).parent_path().string();
    // Message boxes, so that the shut-down can be confirmed as the reader does.
    app_ = std::make_unique<PlayerApp>(command_line_, MessageOutput::kBoxes);
    ASSERT_NE(frame(), nullptr) << app_->failure();
    frame()->kiosk().SetPowerSwitch(power_);
    ASSERT_TRUE(testing::SignalWait()
                    .On(&frame()->page(), &PageController::DocumentShown)
                    .Until([&] { return frame()->page().documents_completed() >= 1; }, kTimeoutMs));
    // The window shows itself after the start delay; dialogs are owned by a shown window.
    ASSERT_TRUE(testing::SignalWait()
                    .OnEvent(frame(), QEvent::Show)
                    .Until([&] { return frame()->isVisible(); }, kTimeoutMs));
  }
  void TearDown() override {
    app_.reset();
    ResetBookStoresForTest();
  }

  MainWindow* frame() const { return app_->main_window(); }

  // The one open dialog of the type below parent, or null.
  template <typename Dialog>
  Dialog* Open(QObject* parent) const {
    for (Dialog* dialog : parent->findChildren<Dialog*>()) {
      if (dialog->isVisible()) return dialog;
    }
    return nullptr;
  }

  // The box asking "Выключить компьютер?" below owner, answered with the button.
  void AnswerShutDown(QWidget* owner, QMessageBox::StandardButton answer) {
    QMessageBox* box = Open<QMessageBox>(owner);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Выключить компьютер?"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Подтверждение"));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    box->button(answer)->click();
  }

  // A message box of the window whose text has the words.
  bool MessageShown(const QString& words) const {
    for (QMessageBox* box : frame()->findChildren<QMessageBox*>()) {
      if (box->isVisible() && box->text().contains(words)) return true;
    }
    return false;
  }

  testing::TempFolder home_{"lumiread-kiosk"};
  CommandLine command_line_;
  std::unique_ptr<PlayerApp> app_;
  FakePowerSwitch power_;
};

TEST_F(KioskPlayerTest, TurnOffModeOffersShutDownInsteadOfExit) {
  EXPECT_NE(frame()->menu().Find(CommandId::kTurnOff), nullptr);
  EXPECT_EQ(frame()->menu().Find(CommandId::kExit), nullptr);
}

TEST_F(KioskPlayerTest, SettingsItemOpensTheAdultsDialogAndItsShutDownAsksFirst) {
  frame()->commands().Run(CommandId::kOptions);
  SettingsDialog* dialog = Open<SettingsDialog>(frame());
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isModal());

  // No: nothing happens, the dialog stays.
  dialog->button(SettingsControl::kShutDown)->click();
  AnswerShutDown(dialog, QMessageBox::No);
  EXPECT_EQ(power_.login_manager_calls, 0);
  EXPECT_TRUE(dialog->isVisible());

  // Yes: the login manager is asked once.
  dialog->button(SettingsControl::kShutDown)->click();
  AnswerShutDown(dialog, QMessageBox::Yes);
  EXPECT_EQ(power_.login_manager_calls, 1);
  EXPECT_EQ(power_.command_calls, 0);

  // A refusal leaves the player running and says so.
  power_.answer = {PowerOffResult::kRefused, "Access denied"};
  dialog->button(SettingsControl::kShutDown)->click();
  AnswerShutDown(dialog, QMessageBox::Yes);
  EXPECT_EQ(power_.login_manager_calls, 2);
  EXPECT_TRUE(MessageShown(QStringLiteral("Access denied")));
  EXPECT_TRUE(frame()->isVisible());

  dialog->button(SettingsControl::kClose)->click();
  EXPECT_EQ(Open<SettingsDialog>(frame()), nullptr);
}

TEST_F(KioskPlayerTest, PasswordSetInTheDialogGuardsTheSettingsAndTheShutDown) {
  frame()->commands().Run(CommandId::kOptions);
  SettingsDialog* dialog = Open<SettingsDialog>(frame());
  ASSERT_NE(dialog, nullptr);
  dialog->button(SettingsControl::kChangePassword)->click();
  ChangePasswordDialog* change = Open<ChangePasswordDialog>(dialog);
  ASSERT_NE(change, nullptr);
  change->entry()->setText(QStringLiteral("взрослые"));
  change->repeat()->setText(QStringLiteral("взрослые"));
  change->ok_button()->click();
  EXPECT_TRUE(frame()->kiosk().adult_password().Check("взрослые"));
  EXPECT_FALSE(change->isVisible());
  dialog->button(SettingsControl::kClose)->click();

  // The settings item now asks for the password first.
  frame()->commands().Run(CommandId::kOptions);
  EXPECT_EQ(Open<SettingsDialog>(frame()), nullptr);
  PasswordDialog* question = Open<PasswordDialog>(frame());
  ASSERT_NE(question, nullptr);
  question->entry()->setText(QStringLiteral("дети"));
  question->ok_button()->click();
  EXPECT_EQ(Open<SettingsDialog>(frame()), nullptr) << "a wrong password opens nothing";
  question->entry()->setText(QStringLiteral("взрослые"));
  question->ok_button()->click();
  dialog = Open<SettingsDialog>(frame());
  ASSERT_NE(dialog, nullptr);
  // Inside the dialog the shut-down does not ask for the password again.
  dialog->button(SettingsControl::kShutDown)->click();
  AnswerShutDown(dialog, QMessageBox::Yes);
  EXPECT_EQ(power_.login_manager_calls, 1);
  dialog->button(SettingsControl::kClose)->click();

  // The parents' settings item opens the same dialog behind the same password.
  frame()->commands().Run(CommandId::kParentOptions);
  EXPECT_EQ(Open<SettingsDialog>(frame()), nullptr);
  question = Open<PasswordDialog>(frame());
  ASSERT_NE(question, nullptr);
  question->entry()->setText(QStringLiteral("взрослые"));
  question->ok_button()->click();
  dialog = Open<SettingsDialog>(frame());
  ASSERT_NE(dialog, nullptr);
  dialog->button(SettingsControl::kClose)->click();

  // So does the shut-down command, one question at a time.
  frame()->commands().Run(CommandId::kTurnOff);
  frame()->commands().Run(CommandId::kTurnOff);
  EXPECT_EQ(Open<QMessageBox>(frame()), nullptr);
  int questions = 0;
  for (PasswordDialog* dialog : frame()->findChildren<PasswordDialog*>()) questions += dialog->isVisible();
  EXPECT_EQ(questions, 1);
  question = Open<PasswordDialog>(frame());
  ASSERT_NE(question, nullptr);
  question->reject();
  EXPECT_EQ(Open<QMessageBox>(frame()), nullptr) << "cancelled: no question, no shut-down";
  frame()->commands().Run(CommandId::kTurnOff);
  question = Open<PasswordDialog>(frame());
  ASSERT_NE(question, nullptr);
  question->entry()->setText(QStringLiteral("взрослые"));
  question->ok_button()->click();
  AnswerShutDown(frame(), QMessageBox::Yes);
  EXPECT_EQ(power_.login_manager_calls, 2);
}

TEST_F(KioskPlayerTest, CloseInTurnOffModeWaitsForThePassword) {
  ASSERT_TRUE(frame()->kiosk().adult_password().Set("взрослые"));
  // As the window manager's close button or Alt+F4 does.
  frame()->close();
  EXPECT_TRUE(frame()->isVisible());
  PasswordDialog* question = Open<PasswordDialog>(frame());
  ASSERT_NE(question, nullptr);
  question->reject();
  EXPECT_TRUE(frame()->isVisible()) << "cancelled: the player keeps running";

  frame()->close();
  question = Open<PasswordDialog>(frame());
  ASSERT_NE(question, nullptr);
  question->entry()->setText(QStringLiteral("взрослые"));
  question->ok_button()->click();
  EXPECT_FALSE(frame()->isVisible());
}

// What a logout or a shut-down sends ends the run: the password guards only a person's close.
TEST_F(KioskPlayerTest, ATerminationRequestEndsTheRunWithoutThePassword) {
  ASSERT_TRUE(frame()->kiosk().adult_password().Set("взрослые"));
  QSignalSpy ended(frame(), &MainWindow::RunEnded);
  frame()->EndRun();
  EXPECT_FALSE(frame()->isVisible());
  EXPECT_EQ(Open<PasswordDialog>(frame()), nullptr);
  EXPECT_EQ(ended.size(), 1);
}

// The file dialogs reach the disk: in turn-off mode without a password they stay closed, with
// one they wait for it; the parents' report and the restart wait for it too.
TEST_F(KioskPlayerTest, WhatReachesTheDiskOrLeavesTheKioskWaitsForTheAdults) {
  for (const CommandId id :
       {CommandId::kLoadMarks, CommandId::kSaveMarks, CommandId::kPrint, CommandId::kAudioOpen}) {
    frame()->commands().Run(id);
    EXPECT_EQ(Open<QFileDialog>(frame()), nullptr) << CommandName(id);
    EXPECT_TRUE(MessageShown(QStringLiteral("паролем взрослых"))) << CommandName(id);
  }
  ASSERT_TRUE(frame()->kiosk().adult_password().Set("взрослые"));
  for (const CommandId id : {CommandId::kLoadMarks, CommandId::kStatistics, CommandId::kRestartAdmin}) {
    frame()->commands().Run(id);
    PasswordDialog* question = Open<PasswordDialog>(frame());
    ASSERT_NE(question, nullptr) << CommandName(id);
    EXPECT_EQ(Open<QFileDialog>(frame()), nullptr) << CommandName(id);
    EXPECT_EQ(Open<AnswerReportWindow>(frame()), nullptr) << CommandName(id);
    question->reject();
  }
  // The adult's password opens a file dialog that renames, deletes and makes nothing, in the
  // reader's documents folder.
  frame()->commands().Run(CommandId::kLoadMarks);
  PasswordDialog* question = Open<PasswordDialog>(frame());
  ASSERT_NE(question, nullptr);
  question->entry()->setText(QStringLiteral("взрослые"));
  question->ok_button()->click();
  QFileDialog* files = Open<QFileDialog>(frame());
  ASSERT_NE(files, nullptr);
  EXPECT_TRUE(files->testOption(QFileDialog::ReadOnly));
  EXPECT_TRUE(files->testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_EQ(files->directory().absolutePath(), QDir(DocumentsFolder()).absolutePath());
  files->reject();
}

// The password stays set when its file, or the whole data folder, is moved away while the
// player runs: a vanished file is never "no password".
TEST_F(KioskPlayerTest, ThePasswordHoldsWhenItsFolderIsRenamed) {
  ASSERT_TRUE(frame()->kiosk().adult_password().Set("взрослые"));
  std::filesystem::rename(home_.path() + "/data", home_.path() + "/moved");
  frame()->close();
  EXPECT_TRUE(frame()->isVisible());
  PasswordDialog* question = Open<PasswordDialog>(frame());
  ASSERT_NE(question, nullptr);
  question->entry()->setText(QStringLiteral("взрослые"));
  question->ok_button()->click();
  EXPECT_FALSE(frame()->isVisible());
}

// The desktop's tools are stand-ins of the test's own, first on PATH: xdg-mime names the file
// manager, or nothing; xdg-open writes down what it was asked to open.
TEST_F(KioskPlayerTest, FileManagerButtonOpensTheDataFolderOrSaysThereIsNone) {
  const testing::TempFolder bin("lumiread-desktop");
  const std::filesystem::path opened = std::filesystem::path(bin.path()) / "opened";
  const auto tool = [&](const std::string& name, const std::string& body) {
    const std::filesystem::path path = std::filesystem::path(bin.path()) / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  };
  tool("xdg-mime", "echo files.desktop");
  tool("xdg-open", "printf '%s' \"$1\" > '" + opened.string() + ".part' && mv '" + opened.string() +
                       ".part' '" + opened.string() + "'");
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", (bin.path() + ":" + path).c_str(), 1);

  frame()->commands().Run(CommandId::kOptions);
  SettingsDialog* dialog = Open<SettingsDialog>(frame());
  ASSERT_NE(dialog, nullptr);
  QFileSystemWatcher watcher({QString::fromStdString(bin.path())});
  dialog->button(SettingsControl::kFileManager)->click();
  EXPECT_TRUE(testing::SignalWait()
                  .On(&watcher, &QFileSystemWatcher::directoryChanged)
                  .Until([&] { return std::filesystem::exists(opened); }, kTimeoutMs));
  std::ifstream in(opened);
  const std::string folder((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(folder, GetDataFolder());
  EXPECT_FALSE(MessageShown(QStringLiteral("файлового менеджера")));

  tool("xdg-mime", "exit 0");
  dialog->button(SettingsControl::kFileManager)->click();
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_TRUE(MessageShown(QStringLiteral("файлового менеджера")));
  EXPECT_TRUE(MessageShown(QString::fromStdString(GetDataFolder())));
  dialog->button(SettingsControl::kClose)->click();
}

TEST_F(KioskPlayerTest, WithoutPasswordCloseCloses) {
  frame()->close();
  EXPECT_FALSE(frame()->isVisible());
  EXPECT_EQ(Open<PasswordDialog>(frame()), nullptr);
}

// The sample book made again with kiosk keys: no menu bar but a hidden menu, the settings
// and hide-menu items in it.
class KioskBookTest : public KioskPlayerTest {
 protected:
  void SetUp() override {
    const std::filesystem::path source = folder_ / "src";
    std::filesystem::copy(std::filesystem::path(LUMIREAD_SOURCE_DIR) / "examples/sample-book/root", source,
                          std::filesystem::copy_options::recursive);
    {
      std::ofstream info(source / "book/info.txt", std::ios::app);
      info << "menu=false\nhidden-menu=true\nmenu-options=true\nmenu-hide=true\n";
    }
    const std::string book = folder_ / "kiosk.vfs";
    ASSERT_EQ(testing::RunCommand("'" LUMIREAD_BIN_DIR "/lumiread-book' make '" + source.string() + "' '" +
                                  book + "' >/dev/null")
                  .status,
              0);
    Start(book);
  }

  // The menu item with the label, in the bar's popups.
  static QAction* Item(const QList<QAction*>& actions, const QString& label) {
    for (QAction* action : actions) {
      if (action->text() == label) return action;
      if (action->menu() != nullptr) {
        if (QAction* inner = Item(action->menu()->actions(), label)) return inner;
      }
    }
    return nullptr;
  }

  testing::TempFolder folder_{"lumiread-kiosk-book"};
};

TEST_F(KioskBookTest, SettingsItemOfTheMenuOpensTheAdultsDialog) {
  ASSERT_NE(frame()->menu().Find(CommandId::kOptions), nullptr);
  QAction* item = Item(frame()->menuBar()->actions(), QStringLiteral("&Настройки..."));
  ASSERT_NE(item, nullptr);
  item->trigger();
  SettingsDialog* dialog = Open<SettingsDialog>(frame());
  ASSERT_NE(dialog, nullptr);
  dialog->button(SettingsControl::kClose)->click();
}

TEST_F(KioskBookTest, HiddenMenuShownAndHiddenByTheCommandBehindThePassword) {
  EXPECT_FALSE(frame()->layout().menu_bar_shown());
  EXPECT_FALSE(frame()->menuBar()->isVisible());
  frame()->commands().Run(CommandId::kHideMenu);
  EXPECT_TRUE(frame()->menuBar()->isVisible());
  // A contents command lays the window out again: the revealed bar stays.
  frame()->commands().Run(CommandId::kHideContent);
  EXPECT_TRUE(frame()->menuBar()->isVisible());
  frame()->commands().Run(CommandId::kHideMenu);
  EXPECT_FALSE(frame()->menuBar()->isVisible());

  ASSERT_TRUE(frame()->kiosk().adult_password().Set("взрослые"));
  frame()->commands().Run(CommandId::kHideMenu);
  EXPECT_FALSE(frame()->menuBar()->isVisible());
  PasswordDialog* question = Open<PasswordDialog>(frame());
  ASSERT_NE(question, nullptr);
  question->entry()->setText(QStringLiteral("взрослые"));
  question->ok_button()->click();
  EXPECT_TRUE(frame()->menuBar()->isVisible());
  // Hiding it again asks nothing.
  frame()->commands().Run(CommandId::kHideMenu);
  EXPECT_FALSE(frame()->menuBar()->isVisible());
  EXPECT_EQ(Open<PasswordDialog>(frame()), nullptr);
}

}  // namespace
}  // namespace lumiread
