// The parents' report in the player on the sample book: answers go to the book's history, the
// "Статистика" command opens the report over it, and the next run shows the earlier answers in
// the report, the statistics tree and the contents' check marks.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/book_stores.h"
#include "app/command_line.h"
#include "folders/user_folders.h"
#include "stats/answer_journal.h"
#include "support/event_waits.h"
#include "support/temp_folder.h"
#include "ui/page/page_controller.h"
#include "ui/player/player_app.h"
#include "ui/stats/answer_report_window.h"
#include "ui/stats/stats_controller.h"
#include "ui/views/content_view.h"
#include "ui/views/page_pane.h"
#include "ui/web/html_view.h"
#include "ui/web/run_folder_scheme.h"

namespace lumiread {
namespace {

constexpr int kTimeoutMs = 30000;

const std::u16string kExercise = u"/Сложение и вычитание/Проверь себя";

class ReportPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LUMIREAD_HOME", home_.path().c_str(), 1);
    ASSERT_TRUE(std::filesystem::exists(SAMPLE_BOOK));
  }
  void TearDown() override {
    app_.reset();
    ResetBookStoresForTest();
  }

  // Starts the player on the sample book at the exercise page and waits for it.
  void Start() {
    app_.reset();  // a run ends before the next one starts
    ResetUserFoldersForTest();
    ResetBookStoresForTest();
    command_line_ = ParseProcessArguments(
        {"lumiread", "--book", SAMPLE_BOOK, "--goto", QString::fromStdU16String(kExercise).toStdString()});
    command_line_.program_folder = std::filesystem::path(SAMPLE_BOOK).parent_path().string();
    app_ = std::make_unique<PlayerApp>(command_line_, MessageOutput::kStderr);
    ASSERT_NE(frame(), nullptr) << app_->failure();
    ASSERT_TRUE(testing::SignalWait()
                    .On(&frame()->page(), &PageController::DocumentShown)
                    .Until(
                        [&] {
                          const ContentNode* entry = frame()->session().contents().Find(kExercise);
                          return entry != nullptr && frame()->page().assembled_entry() == entry &&
                                 frame()->page().page_document_shown() &&
                                 frame()->page_pane()->html_view()->url() ==
                                     RunFolderUrl(frame()->session().page().page_path);
                        },
                        kTimeoutMs));
  }

  MainWindow* frame() const { return app_->main_window(); }

  // Clicks an answer button of the exercise and waits until the log has count entries.
  void Answer(const char* button, size_t count) {
    frame()->page_pane()->html_view()->page()->runJavaScript(
        QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(button)));
    ASSERT_TRUE(
        testing::SignalWait()
            .On(&frame()->stats(), &StatsController::AnswerTaken)
            .Until([&] { return frame()->session().answers().entries().size() == count; }, kTimeoutMs));
  }

  AnswerReportWindow* OpenReport() {
    frame()->commands().Run(CommandId::kStatistics);
    auto* report = frame()->findChild<AnswerReportWindow*>();
    return report != nullptr && report->isVisible() ? report : nullptr;
  }

  // The progress mark of an entry, by what its tool tip says; empty without a mark.
  QString Mark(const std::u16string& title_path) {
    const ContentNode* node = frame()->session().contents().Find(title_path);
    if (node == nullptr) return QStringLiteral("no entry");
    const auto* item = static_cast<QTreeWidgetItem*>(node->tree_item);
    return item->icon(0).isNull() ? QString() : item->toolTip(0);
  }

  testing::TempFolder home_{"lumiread-report"};
  CommandLine command_line_;
  std::unique_ptr<PlayerApp> app_;
};

TEST_F(ReportPlayerTest, TheStatisticsCommandOpensTheReportOfEveryRun) {
  Start();
  EXPECT_EQ(Mark(kExercise), QString());
  Answer("answer-2", 1);  // wrong
  EXPECT_EQ(Mark(kExercise), QStringLiteral("Были ошибки, ещё не решено"));
  Answer("answer-3", 2);  // then right
  EXPECT_EQ(Mark(kExercise), QStringLiteral("Решено"));

  AnswerReportWindow* report = OpenReport();
  ASSERT_NE(report, nullptr);
  QTableWidget* table = report->table();
  ASSERT_EQ(table->rowCount(), 1);
  EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("/Сложение и вычитание"));
  EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("Проверь себя"));
  EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("2"));    // attempts
  EXPECT_EQ(table->item(0, 6)->text(), QStringLiteral("нет"));  // not right at the first try
  EXPECT_EQ(table->item(0, 7)->text(), QStringLiteral("3"));    // the last answer
  EXPECT_EQ(table->item(0, 8)->text(), QStringLiteral("верно"));
  EXPECT_EQ(Mark(u"/Геометрия"), QString());
  // The report's size is the reader's: kept as it closes, back in the next run.
  report->resize(700, 595);
  report->close();
  const std::string journal = AnswerJournalPath(GetDataFolder(), BookFileStem());
  ASSERT_TRUE(std::filesystem::exists(journal));

  // The next run: the report, the statistics tree and the contents show the earlier answers.
  Start();
  ASSERT_EQ(frame()->session().history().size(), 2u);
  EXPECT_TRUE(frame()->session().answers().entries().empty());
  EXPECT_EQ(Mark(kExercise), QStringLiteral("Решено"));
  // One top item for the earlier run, one for this one.
  EXPECT_EQ(frame()->content_view()->statistics_tree()->topLevelItemCount(), 2);
  Answer("answer-4", 1);  // wrong, in this run
  report = OpenReport();
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->size(), QSize(700, 595));
  ASSERT_EQ(report->table()->rowCount(), 1);
  EXPECT_EQ(report->table()->item(0, 3)->text(), QStringLiteral("3"));
  EXPECT_EQ(report->table()->item(0, 8)->text(), QStringLiteral("неверно"));
  EXPECT_TRUE(report->notice()->isHidden());
  EXPECT_EQ(Mark(kExercise), QStringLiteral("Решено"));  // answered right once, in the earlier run
  EXPECT_EQ(AnswerJournal::Open(journal)->records().size(), 3u);
}

TEST_F(ReportPlayerTest, ADamagedHistoryIsKeptAsideAndTheReportSaysSo) {
  Start();
  Answer("answer-3", 1);
  const std::string journal = AnswerJournalPath(GetDataFolder(), BookFileStem());
  app_.reset();
  {
    // Another version's journal.
    std::FILE* file = std::fopen(journal.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    std::fseek(file, 8, SEEK_SET);
    std::fputc(9, file);
    std::fclose(file);
  }
  Start();
  ASSERT_NE(frame()->session().journal(), nullptr);
  ASSERT_TRUE(frame()->session().journal()->set_aside());
  EXPECT_TRUE(std::filesystem::exists(journal + ".old"));
  EXPECT_TRUE(frame()->session().history().empty());
  AnswerReportWindow* report = OpenReport();
  ASSERT_NE(report, nullptr);
  EXPECT_TRUE(report->notice()->isVisible());
  EXPECT_TRUE(report->notice()->text().contains(QString::fromStdString(journal + ".old")));
}

}  // namespace
}  // namespace lumiread
