// The classroom's controller in a window: shipping as answers come, the status bar when the
// server is away and back, the "Класс" dialog, the report window read in the background.
#include "ui/classroom/classroom_controller.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QWidget>
#include <chrono>

#include "app/settings_store.h"
#include "classroom/class_report.h"
#include "classroom/class_schema.h"
#include "classroom/journal_shipping.h"
#include "classroom/journals.h"
#include "classroom/pupils.h"
#include "classroom/server_test.h"
#include "stats/answer_journal.h"
#include "support/event_waits.h"
#include "support/recording_reporter.h"
#include "support/temp_folder.h"
#include "ui/classroom/class_report_window.h"
#include "ui/classroom/class_settings_dialog.h"
#include "ui/commands/command_dispatcher.h"

namespace lumiread {
namespace {

using testing::TestServer;
using Kind = ShipperEvent::Kind;

// Runs on top of ServerTest, whose test server, server(), Connect() and CountAnswers() are used
// below. SetUp only writes the class password. Connection settings reach config_ only when a test
// calls StoreServer.
class ClassroomControllerTest : public testing::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // If the base SetUp failed fatally, there is no server to rely on, so the password is not
    // written.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WriteClassPassword(ClassPasswordPath(folder_.dir()), TestServer::kPassword));
  }

  // Points the class settings at the local test server's port, with class "5Б" and machine
  // "board-1". The report test later filters on that class.
  void StoreServer() {
    StoreClassSettings({.host = "127.0.0.1",
                        .port = server().port(),
                        .database = TestServer::kDatabase,
                        .user = TestServer::kUser,
                        .class_name = "5Б",
                        .machine = "board-1"},
                       config_);
  }

  // The save callback only counts calls in saves_. ShipperTold carries an int, which is cast back
  // to Kind and appended to told_, so told_ keeps every event in the order it came.
  std::unique_ptr<ClassroomController> MakeController() {
    auto controller = std::make_unique<ClassroomController>(
        window_, ClassroomSource{folder_.dir(), journal_, "Аня", "d1g3st", "Книга"}, config_,
        [this] { ++saves_; }, reporter_, commands_);
    QObject::connect(controller.get(), &ClassroomController::ShipperTold,
                     [this](int kind) { told_.push_back(static_cast<Kind>(kind)); });
    return controller;
  }

  // Waits until the controller has been told kind count times in all.
  bool WaitFor(ClassroomController& controller, Kind kind, size_t count) {
    testing::SignalWait wait;
    wait.On(&controller, &ClassroomController::ShipperTold);
    return wait.Until(
        [&] { return static_cast<size_t>(std::count(told_.begin(), told_.end(), kind)) >= count; }, 20000);
  }

  testing::TempFolder folder_;
  // journal_ is built from folder_, so folder_ must stay declared above it.
  std::string journal_ = folder_ / "book.answers";
  SettingsStore book_info_;
  SettingsStore config_;
  QWidget window_;
  // commands_ takes book_info_ and config_ by reference, so those two stores are declared first.
  CommandDispatcher commands_{book_info_, config_, {}};
  testing::RecordingReporter reporter_;
  int saves_ = 0;
  std::vector<Kind> told_;
};

TEST_F(ClassroomControllerTest, ShipsAsAnswersComeAndSaysOnceThatTheServerIsAway) {
  StoreServer();
  // Three answers are in the journal before the controller exists, so the first shipment sends all
  // of them.
  testing::WriteJournal(journal_, testing::PupilAnswers(0, 3));
  std::unique_ptr<ClassroomController> controller = MakeController();
  ASSERT_TRUE(controller->shipping());
  ASSERT_TRUE(WaitFor(*controller, Kind::kUpToDate, 1));
  EXPECT_EQ(CountAnswers(), 3);
  EXPECT_TRUE(reporter_.notes.empty());

  // With the server stopped, the next appended answer makes shipping fail, which is reported as
  // kUnreachable.
  ASSERT_TRUE(server().Stop());
  std::unique_ptr<AnswerJournal> journal = AnswerJournal::Open(journal_);
  ASSERT_TRUE(journal->Append(testing::PupilAnswers(1, 1, 1800000000)[0]));
  ASSERT_TRUE(WaitFor(*controller, Kind::kUnreachable, 1));
  ASSERT_EQ(reporter_.notes.size(), 1u);
  EXPECT_TRUE(reporter_.notes[0].startsWith(QStringLiteral("Сервер класса недоступен")))
      << reporter_.notes[0].toStdString();
  ASSERT_TRUE(journal->Append(testing::PupilAnswers(2, 1, 1800000100)[0]));

  ASSERT_TRUE(server().Start());
  ASSERT_TRUE(WaitFor(*controller, Kind::kUpToDate, 2));
  // Five answers: the three shipped first plus the two appended while the server was away.
  EXPECT_EQ(CountAnswers(), 5);
  ASSERT_EQ(reporter_.notes.size(), 2u);
  EXPECT_TRUE(reporter_.notes[1].startsWith(QStringLiteral("Сервер класса снова доступен")));
  EXPECT_EQ(std::count(told_.begin(), told_.end(), Kind::kUnreachable), 1);
}

TEST_F(ClassroomControllerTest, TheClassDialogKeepsWhatItIsGivenAndShipsWithIt) {
  testing::WriteJournal(journal_, testing::PupilAnswers(0, 4));
  // An empty stored password keeps the controller from shipping until the dialog supplies one.
  ASSERT_TRUE(WriteClassPassword(ClassPasswordPath(folder_.dir()), ""));
  std::unique_ptr<ClassroomController> controller = MakeController();
  EXPECT_FALSE(controller->shipping());

  controller->OpenSettings(&window_);
  auto* dialog = window_.findChild<ClassSettingsDialog*>();
  ASSERT_NE(dialog, nullptr);
  dialog->host()->setText(QStringLiteral("127.0.0.1"));
  dialog->port()->setValue(server().port());
  dialog->database()->setText(QString::fromUtf8(TestServer::kDatabase));
  dialog->user()->setText(QString::fromUtf8(TestServer::kUser));
  dialog->password_field()->setText(QString::fromUtf8(TestServer::kPassword));
  dialog->class_name()->setText(QStringLiteral("5Б"));
  dialog->ask()->setChecked(true);
  dialog->new_pupil()->setText(QStringLiteral("Аня"));
  // "Аня" is added. "Аня|Боря" then leaves the add button disabled, so the stored pupils end up as
  // just "Аня".
  dialog->add_pupil()->click();
  dialog->new_pupil()->setText(QStringLiteral("Аня|Боря"));
  EXPECT_FALSE(dialog->add_pupil()->isEnabled());
  // Accepting writes the settings to config_, calls the save callback exactly once, and stores the
  // typed password.
  dialog->accept();

  const ClassSettings kept = ReadClassSettings(config_);
  EXPECT_EQ(kept.database, TestServer::kDatabase);
  EXPECT_EQ(kept.port, server().port());
  EXPECT_EQ(kept.class_name, "5Б");
  EXPECT_TRUE(AdultsAskForPupil(config_));
  EXPECT_EQ(ReadPupils(config_), std::vector<std::string>{"Аня"});
  EXPECT_EQ(saves_, 1);
  EXPECT_EQ(ReadClassPassword(ClassPasswordPath(folder_.dir())), TestServer::kPassword);
  struct stat info {};
  ASSERT_EQ(::stat(ClassPasswordPath(folder_.dir()).c_str(), &info), 0);
  // The password file's permission bits must be 0600: read and write for the owner only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Shipping starts with the same controller, without making a new one.
  ASSERT_TRUE(controller->shipping());
  ASSERT_TRUE(WaitFor(*controller, Kind::kUpToDate, 1));
  EXPECT_EQ(CountAnswers(), 4);

  // Opened again, the password stays unless it is typed or forgotten.
  controller->OpenSettings(&window_);
  // The first dialog is still a child of window_, so findChild could return it. The newest dialog
  // is the last in the list.
  dialog = window_.findChildren<ClassSettingsDialog*>().back();
  // Nothing typed gives an empty optional, which means the stored password is kept. Checking
  // "forget" gives an empty string, which means clear it.
  EXPECT_FALSE(dialog->password());
  dialog->forget_password()->setChecked(true);
  EXPECT_EQ(dialog->password(), std::string());
}

TEST_F(ClassroomControllerTest, TheReportIsReadInTheBackgroundAndSavedAsCsv) {
  std::unique_ptr<ClassroomController> controller = MakeController();
  // Without a server the adult is told where to set one.
  commands_.Run(CommandId::kClassReport);
  // Exactly one message is reported and no report window is created.
  ASSERT_EQ(reporter_.told.size(), 1u);
  EXPECT_EQ(window_.findChild<ClassReportWindow*>(), nullptr);

  StoreServer();
  std::unique_ptr<ClassConnection> connection = Connect();
  ASSERT_TRUE(PrepareClassSchema(*connection));
  // Three pupils' journals are shipped directly: pupils 0 and 1 to "5Б" and pupil 2 to "5А". The
  // "5Б" report must leave out pupil 2.
  for (int p = 0; p < 3; ++p) {
    const std::string path = folder_ / ("pupil" + std::to_string(p));
    testing::WriteJournal(path, testing::PupilAnswers(p, 12));
    ShipTally tally;
    ASSERT_TRUE(ShipJournal(*connection, {"m", p < 2 ? "5Б" : "5А"},
                            {path, "pupil " + std::to_string(p), "d1g3st", "Книга"}, tally));
  }
  commands_.Run(CommandId::kClassReport);
  auto* report = window_.findChild<ClassReportWindow*>();
  ASSERT_NE(report, nullptr);
  QSignalSpy read(report, &ClassReportWindow::ReportRead);
  ASSERT_TRUE(read.wait(20000));
  // Two pupils of 5Б, ten exercises each.
  EXPECT_EQ(report->table()->rowCount(), 20);
  EXPECT_EQ(report->table()->item(0, 0)->text(), QStringLiteral("5Б"));
  EXPECT_TRUE(report->export_button()->isEnabled());
  // The expected report is read straight from the database with the same class and book. The
  // exported CSV must equal its CSV text byte for byte.
  const std::optional<ClassReport> expected =
      ReadClassReport(*connection, {.class_name = "5Б", .book = "d1g3st"});
  ASSERT_TRUE(expected);
  const std::string csv_path = folder_ / "class.csv";
  ASSERT_TRUE(report->ExportCsv(QString::fromStdString(csv_path)));
  EXPECT_EQ(testing::FileContent(csv_path), ClassReportCsv(*expected));

  // No answers exist for "5В". The refreshed table is empty and the status label explains why.
  report->class_filter()->setText(QStringLiteral("5В"));
  report->Refresh();
  // The same spy is reused; wait() returns once a new ReportRead arrives.
  ASSERT_TRUE(read.wait(20000));
  EXPECT_EQ(report->table()->rowCount(), 0);
  EXPECT_EQ(report->status()->text(), QStringLiteral("Ответов пока нет."));

  // A reading the server holds up ends at once when the window goes.
  server().Admin("BEGIN");
  // The open transaction holds an access-exclusive lock, so the refresh's read of lumiread.answers
  // blocks until the ROLLBACK. Deleting the window has to return within two seconds even so.
  server().Admin("LOCK TABLE lumiread.answers IN ACCESS EXCLUSIVE MODE");
  report->Refresh();
  const auto start = std::chrono::steady_clock::now();
  delete report;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  server().Admin("ROLLBACK");
}

}  // namespace
}  // namespace lumiread
