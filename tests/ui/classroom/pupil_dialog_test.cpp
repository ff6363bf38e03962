// "Кто занимается?": choosing a pupil before the book opens, adding one behind the adults'
// password, and the adults' settings dialog that opens the classroom's.
#include "ui/classroom/pupil_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include "app/settings_store.h"
#include "classroom/pupils.h"
#include "parental/adult_password.h"
#include "support/recording_reporter.h"
#include "support/temp_folder.h"
#include "ui/commands/command_dispatcher.h"
#include "ui/kiosk/kiosk_controller.h"
#include "ui/kiosk/password_dialog.h"
#include "ui/kiosk/settings_dialog.h"

namespace lumiread {
namespace {

// Shares a temp folder, the two settings stores and a recording reporter across the ChoosePupil
// calls. save_ only counts how many times it is called.
class PupilChoiceTest : public ::testing::Test {
 protected:
  // Answers the question when it shows: the pupil in row, or a close.
  void AnswerWith(int row) {
    // A zero-delay single shot runs once control returns to the event loop. That is inside the
    // modal dialog's own loop, so the dialog is the active modal widget by then.
    QTimer::singleShot(0, [row] {
      auto* dialog = qobject_cast<PupilDialog*>(QApplication::activeModalWidget());
      // An ASSERT inside the lambda only leaves the lambda. A missing dialog is recorded as a
      // failure, but the test keeps running.
      ASSERT_NE(dialog, nullptr);
      if (row < 0) {
        dialog->reject();
        return;
      }
      dialog->list()->setCurrentRow(row);
      dialog->accept();
    });
  }

  testing::TempFolder folder_;
  SettingsStore book_info_;
  SettingsStore config_;
  testing::RecordingReporter reporter_;
  int saves_ = 0;
  std::function<void()> save_ = [this] { ++saves_; };
};

TEST_F(PupilChoiceTest, OnePupilPerAccountUnlessTheBookOrTheAdultsAsk) {
  // Even with an interactive reporter, no pupils and no ask-pupil setting mean no question is
  // shown. The account's own name and folder are used.
  reporter_.interactive = true;
  PupilChoice choice = ChoosePupil(folder_.dir(), book_info_, config_, save_, reporter_);
  EXPECT_EQ(choice.name, AccountPupilName());
  EXPECT_EQ(choice.folder, folder_.dir());

  StorePupils(config_, {"Аня", "Боря"});
  // With a stored pupil list and the book's "ask-pupil", the question appears. Row 1 picks "Боря",
  // and that pupil's folder must exist afterwards, as the stat call checks.
  book_info_.Set(u"ask-pupil", u"1");
  AnswerWith(1);
  choice = ChoosePupil(folder_.dir(), book_info_, config_, save_, reporter_);
  EXPECT_EQ(choice.name, "Боря");
  EXPECT_EQ(choice.folder, PupilFolder(folder_.dir(), "Боря"));
  struct stat info {};
  EXPECT_EQ(::stat(choice.folder.c_str(), &info), 0);

  // Nobody to answer, or the question closed: the account's own.
  AnswerWith(-1);
  EXPECT_EQ(ChoosePupil(folder_.dir(), book_info_, config_, save_, reporter_).folder, folder_.dir());
  // A non-interactive reporter gets no question, so no answer is queued before this call.
  reporter_.interactive = false;
  EXPECT_EQ(ChoosePupil(folder_.dir(), book_info_, config_, save_, reporter_).folder, folder_.dir());
}

TEST_F(PupilChoiceTest, ANewNameWaitsForTheAdultsPassword) {
  AdultPassword password(AdultPasswordPath(folder_.dir()));
  // The adults' password file goes inside the temp folder. The dialog checks typed passwords
  // against it.
  ASSERT_TRUE(password.Set("секрет"));
  PupilDialog dialog({"Аня"}, password);
  QSignalSpy added(&dialog, &PupilDialog::PupilAdded);
  dialog.open();
  dialog.new_name()->setText(QStringLiteral("Аня"));
  EXPECT_FALSE(dialog.add_button()->isEnabled()) << "a name the list has";
  // The spaces around the name are trimmed. The emitted and stored name is "Вера".
  dialog.new_name()->setText(QStringLiteral("  Вера "));
  ASSERT_TRUE(dialog.add_button()->isEnabled());
  dialog.add_button()->click();
  // Clicking add opens a PasswordDialog as the dialog's child. No PupilAdded is emitted until the
  // right password is given.
  auto* question = dialog.findChild<PasswordDialog*>();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(added.count(), 0);
  question->entry()->setText(QStringLiteral("не то"));
  question->ok_button()->click();
  EXPECT_EQ(added.count(), 0);
  question->entry()->setText(QStringLiteral("секрет"));
  question->ok_button()->click();
  ASSERT_EQ(added.count(), 1);
  EXPECT_EQ(added[0][0].toString(), QStringLiteral("Вера"));
  // The new pupil is appended after the existing ones and becomes the chosen one.
  EXPECT_EQ(dialog.pupils(), (std::vector<std::string>{"Аня", "Вера"}));
  EXPECT_EQ(dialog.chosen(), "Вера");
}

TEST(ClassSettingsButtonTest, TheAdultsSettingsOpenTheClassroomsOwn) {
  testing::TempFolder folder;
  SettingsStore book_info;
  SettingsStore config;
  QWidget window;
  CommandDispatcher commands(book_info, config, {});
  testing::RecordingReporter reporter;
  KioskSettings kiosk_settings;
  kiosk_settings.password_path = AdultPasswordPath(folder.dir());
  KioskController kiosk(window, kiosk_settings, reporter, commands);
  QSignalSpy requested(&kiosk, &KioskController::ClassSettingsRequested);
  // Running kOptions through the dispatcher opens the kiosk's settings dialog as a child of
  // window.
  commands.Run(CommandId::kOptions);
  auto* settings = window.findChild<SettingsDialog*>();
  ASSERT_NE(settings, nullptr);
  QPushButton* class_button = nullptr;
  // The button is found by its visible text. If several match, the last one found is used.
  for (QPushButton* button : settings->findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("Класс...")) class_button = button;
  }
  ASSERT_NE(class_button, nullptr);
  class_button->click();
  ASSERT_EQ(requested.count(), 1);
  // The signal passes the settings dialog itself, so the classroom dialog can be opened over it.
  EXPECT_EQ(requested[0][0].value<QWidget*>(), settings);
}

}  // namespace
}  // namespace lumiread
