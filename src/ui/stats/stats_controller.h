// The reader's answers in the window: the poll of the page's stored answer into the answer log,
// the statistics tab and the progress marks of the contents (solved, tried but wrong), and the
// parents' report ("Статистика"), kept up to date while open, its layout kept per reader.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace lumiread {

class AnswerReportWindow;
class SettingsStore;
class BookSession;
class CommandDispatcher;
class StatisticsTree;

// What the answer poll reads of the page shown; the page controller gives it, tests fake it.
class PageAnswerSource {
 public:
  virtual ~PageAnswerSource() = default;
  // Calls take with the answer the page shown keeps ("fStoreInfo") when there is one: only for
  // the HTML page assembled last, once its document completed, and only while it still shows. A
  // missing or empty value is no answer: it must not wipe the stored one.
  virtual void ReadStoredAnswer(std::function<void(std::u16string)> take) = 0;
};

class StatsController : public QObject {
  Q_OBJECT

 public:
  // statistics is the statistics tab (null: the window has no contents pane); the report
  // window is owned by window, its layout kept in user_config (saved by save_user_config) as it
  // closes. Starts the poll and registers "Статистика".
  StatsController(QWidget& window, BookSession& session, StatisticsTree* statistics, PageAnswerSource& page,
                  CommandDispatcher& commands, SettingsStore& user_config,
                  std::function<void()> save_user_config);
  ~StatsController() override;

  // Shows the answers anew where they show, when the log has grown.
  void Refresh();

 signals:
  // An answer text from the page went to the address handler (and so to the log).
  void AnswerTaken();

 private:
  void StoreAnswer(const std::u16string& text);
  // The parents' report over the book's whole answer history.
  void OpenReport();
  void KeepReportLayout();

  QWidget& window_;
  BookSession& session_;
  StatisticsTree* statistics_;
  PageAnswerSource& page_;
  SettingsStore& user_config_;
  std::function<void()> save_user_config_;
  QTimer poll_timer_;
  std::optional<size_t> shown_answers_;  // this run's answers the statistics show
  QPointer<AnswerReportWindow> report_window_;
};

}  // namespace lumiread
