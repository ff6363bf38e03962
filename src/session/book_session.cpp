/*
 * Builds one open book's parts in a fixed order and links the answer log to the answer history.
 * The initializer list relies on the header's declaration order: contents_, navigation_, sound_,
 * answers_ and page_ are built before the parts given references to them. Each recorded answer
 * goes into history_ and, once OpenHistory has succeeded, into the journal file. Opening the
 * history puts earlier runs' records in front of this run's.
 */
#include "session/book_session.h"

#include <cstdio>
#include <utility>

#include "stats/answer_report.h"

namespace lumiread {

BookSession::BookSession(BookSource& book, NavigationHost& host, AnswerClock clock)
    : book_(book),
      host_(host),
      navigation_(contents_, book_, host_),
      sound_(book_, host_),
      answers_(std::move(clock)),
      addresses_(contents_, navigation_, sound_, host_, answers_, page_.exchange) {
  // The record stays in history_ even when the journal write fails; that failure is only reported
  // on stderr. Before OpenHistory, journal_ is null and answers stay in memory.
  answers_.SetRecordedHandler([this](int32_t page, const AnswerEntry& entry) {
    const HistoryRecord& record = history_.emplace_back(
        HistoryRecord{answers_.StartTime(), entry.time, page, entry.page_path, entry.text});
    HistoryError error;
    if (journal_ && !journal_->Append(record, &error)) {
      std::fprintf(stderr, "lumiread: answer history %s: %s\n", error.subject.c_str(),
                   DescribeHistoryError(error.code).c_str());
    }
  });
}

bool BookSession::OpenHistory(const std::string& path, HistoryError* error) {
  journal_ = AnswerJournal::Open(path, error);
  if (!journal_) return false;
  // Inserted at the front so earlier runs come before any answer this run has already recorded.
  history_.insert(history_.begin(), journal_->records().begin(), journal_->records().end());
  earlier_logs_ = AnswerLogsOfRuns(journal_->records());
  return true;
}

bool BookSession::LoadContents(ContentTreeSink* sink) { return contents_.Load(book_, sink); }

bool BookSession::OpenFirstPage(const std::u16string& goto_path, const std::u16string& start_link) {
  // An empty goto_path always succeeds with the start page; a given path fails only when no entry
  // has that title path.
  if (goto_path.empty()) {
    navigation_.OpenStartPage(start_link);
    return true;
  }
  return navigation_.FindByTitlePath(goto_path) != nullptr;
}

PageServices BookSession::PageServicesFor(VfsArchive& archive, const SettingsStore& user_config,
                                          const CommandLine& command_line, PageView& view, PageFrame& frame,
                                          std::string run_folder) {
  return PageServices{archive,     book_, user_config, command_line, contents_,
                      navigation_, host_, view,        frame,        std::move(run_folder)};
}

bool BookSession::OpenMarks(const std::string& path, MarksError* error) {
  // On failure marks_store_ is null, and marks() falls back to unstored_marks_.
  marks_store_ = MarksStore::Open(path, error);
  return marks_store_ != nullptr;
}

}  // namespace lumiread
