#include "ui/stats/stats_controller.h"

#include <QWidget>
#include <set>
#include <vector>

#include "session/book_session.h"
#include "stats/answer_report.h"
#include "ui/commands/command_dispatcher.h"
#include "ui/layout/window_timers.h"
#include "ui/stats/answer_report_window.h"
#include "ui/views/book_trees.h"

namespace lumiread {

StatsController::StatsController(QWidget& window, BookSession& session, StatisticsTree* statistics,
                                 PageAnswerSource& page, CommandDispatcher& commands)
    : window_(window), session_(session), statistics_(statistics), page_(page) {
  commands.On(CommandId::kStatistics, [this] { OpenReport(); });
  connect(&poll_timer_, &QTimer::timeout, this,
          [this] { page_.ReadStoredAnswer([this](const std::u16string& text) { StoreAnswer(text); }); });
  poll_timer_.start(kAnswerPollMs);
  Refresh();
}

void StatsController::StoreAnswer(const std::u16string& text) {
  session_.addresses().HandleStoreInfo(text);
  Refresh();
  emit AnswerTaken();
}

void StatsController::Refresh() {
  const AnswerLog& answers = session_.answers();
  if (shown_answers_ == answers.entries().size()) return;
  shown_answers_ = answers.entries().size();
  const AnswerReport report = BuildAnswerReport(session_.history());
  if (report_window_ != nullptr) report_window_->ShowReport(report, HistoryNotice(session_.journal()));
  if (statistics_ == nullptr) return;
  // Earlier runs first, then this one.
  std::vector<const AnswerLog*> logs;
  for (const AnswerLog& log : session_.earlier_logs()) logs.push_back(&log);
  logs.push_back(&answers);
  statistics_->Show(logs);
  std::set<std::u16string> right;
  for (const ExerciseReport& exercise : report.exercises) {
    if (exercise.right > 0) right.insert(exercise.page_path);
  }
  for (const ContentNode& node : session_.contents().nodes()) {
    ContentsTree::MarkAnsweredRight(node.tree_item, right.contains(session_.contents().GetTitlePath(&node)));
  }
}

void StatsController::OpenReport() {
  if (report_window_ == nullptr) {
    report_window_ = new AnswerReportWindow(&window_);
    report_window_->setAttribute(Qt::WA_DeleteOnClose);
    report_window_->ShowReport(BuildAnswerReport(session_.history()), HistoryNotice(session_.journal()));
  }
  report_window_->show();
  report_window_->raise();
  report_window_->activateWindow();
}

}  // namespace lumiread
