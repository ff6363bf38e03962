/*
 * Carries the reader's answers from the page to where they show. A timer asks the page for its
 * stored answer, the session's address handler takes it, and Refresh redraws the statistics tab,
 * the contents' progress marks and any open report when the answer log has grown. The report
 * window is built on first use and deleted when closed, and its layout is saved as it finishes.
 */
#include "ui/stats/stats_controller.h"

#include <QWidget>
#include <map>
#include <utility>
#include <vector>

#include "app/settings_store.h"
#include "session/book_session.h"
#include "stats/answer_report.h"
#include "ui/commands/command_dispatcher.h"
#include "ui/layout/window_timers.h"
#include "ui/stats/answer_report_window.h"
#include "ui/stats/report_parts.h"
#include "ui/views/book_trees.h"

namespace lumiread {

StatsController::StatsController(QWidget& window, BookSession& session, StatisticsTree* statistics,
                                 PageAnswerSource& page, CommandDispatcher& commands,
                                 SettingsStore& user_config, std::function<void()> save_user_config)
    : window_(window),
      session_(session),
      statistics_(statistics),
      page_(page),
      user_config_(user_config),
      save_user_config_(std::move(save_user_config)) {
  commands.On(CommandId::kStatistics, [this] { OpenReport(); });
  // The page calls back only when it keeps a non-empty answer, so most ticks store nothing.
  connect(&poll_timer_, &QTimer::timeout, this,
          [this] { page_.ReadStoredAnswer([this](const std::u16string& text) { StoreAnswer(text); }); });
  poll_timer_.start(kAnswerPollMs);
  // shown_answers_ starts empty and so never equals a count, so this first call always draws, even
  // for an empty log.
  Refresh();
}

void StatsController::StoreAnswer(const std::u16string& text) {
  session_.addresses().HandleStoreInfo(text);
  Refresh();
  emit AnswerTaken();
}

void StatsController::Refresh() {
  const AnswerLog& answers = session_.answers();
  // Only the count is compared: a log that changed but kept the same size is not redrawn.
  if (shown_answers_ == answers.entries().size()) return;
  shown_answers_ = answers.entries().size();
  const AnswerReport report = BuildAnswerReport(session_.history());
  // This comes before the null check below, so the report still follows the log in a window with
  // no statistics tab.
  if (report_window_ != nullptr) report_window_->ShowReport(report, HistoryNotice(session_.journal()));
  if (statistics_ == nullptr) return;
  // Earlier runs first, then this one.
  std::vector<const AnswerLog*> logs;
  for (const AnswerLog& log : session_.earlier_logs()) logs.push_back(&log);
  logs.push_back(&answers);
  statistics_->Show(logs);
  using Progress = ContentsTree::Progress;
  std::map<std::u16string, Progress> progress;
  // Any right answer gives kSolved, else any wrong one gives kTriedWrong; with neither, no entry
  // is added. Exercises that share a page path overwrite each other, and the last one wins.
  for (const ExerciseReport& exercise : report.exercises) {
    if (exercise.right > 0) {
      progress[exercise.page_path] = Progress::kSolved;
    } else if (exercise.wrong > 0) {
      progress[exercise.page_path] = Progress::kTriedWrong;
    }
  }
  // Every node is marked, kNone when no exercise matched its title path, so marks from an earlier
  // refresh do not linger.
  for (const ContentNode& node : session_.contents().nodes()) {
    const auto found = progress.find(session_.contents().GetTitlePath(&node));
    ContentsTree::MarkProgress(node.tree_item, found != progress.end() ? found->second : Progress::kNone);
  }
}

StatsController::~StatsController() {
  // A closed window was deleted, which nulls the QPointer, and it already saved its layout through
  // finished.
  if (report_window_ != nullptr && report_window_->isVisible()) KeepReportLayout();
}

void StatsController::OpenReport() {
  if (report_window_ == nullptr) {
    // The separator the reader's spreadsheets expect, whatever the program's own language.
    report_window_ =
        new AnswerReportWindow(&window_, ReadersCsvSeparator());
    report_window_->setAttribute(Qt::WA_DeleteOnClose);
    report_window_->ApplyLayout({.width = user_config_.GetInt(u"report-width", 0),
                                 .height = user_config_.GetInt(u"report-height", 0),
                                 .table_height = user_config_.GetInt(u"report-table-height", 0),
                                 .chart_height = user_config_.GetInt(u"report-chart-height", 0)});
    connect(report_window_, &QDialog::finished, this, &StatsController::KeepReportLayout);
    // Filled now, since Refresh only reaches the window when the log grows.
    report_window_->ShowReport(BuildAnswerReport(session_.history()), HistoryNotice(session_.journal()));
  }
  report_window_->show();
  report_window_->raise();
  report_window_->activateWindow();
}

void StatsController::KeepReportLayout() {
  const ReportLayout layout = report_window_->CurrentLayout();
  user_config_.SetInt(u"report-width", layout.width);
  user_config_.SetInt(u"report-height", layout.height);
  user_config_.SetInt(u"report-table-height", layout.table_height);
  user_config_.SetInt(u"report-chart-height", layout.chart_height);
  save_user_config_();
}

}  // namespace lumiread
