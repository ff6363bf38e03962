// One open book: everything the program keeps while a book is open, wired once. The player's
// window, the command-line tool and the tests build it the same way, from the book (read through
// a BookSource) and the host around it; nothing here knows about a window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/settings_store.h"
#include "book/address_handler.h"
#include "book/book_source.h"
#include "book/content_tree.h"
#include "book/navigation.h"
#include "book/navigation_host.h"
#include "book/page_sound.h"
#include "marks/book_marks.h"
#include "marks/marks_store.h"
#include "page/page_assembler.h"
#include "page/page_state.h"
#include "stats/answer_journal.h"
#include "stats/answer_log.h"

namespace lumiread {

class VfsArchive;

class BookSession {
 public:
  // book and host must outlive the session. The clock stamps answers (tests fix it).
  BookSession(BookSource& book, NavigationHost& host, AnswerClock clock = AnswerLog::DefaultClock());
  BookSession(const BookSession&) = delete;
  BookSession& operator=(const BookSession&) = delete;

  // Reads the table of contents into the tree control (null: the program shows none). False when
  // the book has no contents file.
  bool LoadContents(ContentTreeSink* sink);

  // Makes the first entry current: the one at goto_path when given (false when it names none),
  // else the start page for the start link name (see Navigation::OpenStartPage).
  bool OpenFirstPage(const std::u16string& goto_path, const std::u16string& start_link);

  // What page assembly of this book reads and drives, with the program's page pane and frame.
  PageServices PageServicesFor(VfsArchive& archive, const SettingsStore& user_config,
                               const CommandLine& command_line, PageView& view, PageFrame& frame,
                               std::string run_folder);

  BookSource& book() { return book_; }
  const SettingsStore& book_info() { return book_.BookInfo(); }
  NavigationHost& host() { return host_; }
  ContentTree& contents() { return contents_; }
  Navigation& navigation() { return navigation_; }
  PageSound& sound() { return sound_; }
  AnswerLog& answers() { return answers_; }
  // Keeps every answer of the log in the book's answer history at path too (call it before the
  // first answer). False when the history can be neither read nor made; this run's answers are
  // then in history() only while the session lasts. A history file that could not be read is kept
  // aside (journal()->set_aside() says where) and a new one started.
  bool OpenHistory(const std::string& path, HistoryError* error = nullptr);
  // Every answer of the book known: the earlier runs' from the history, then this run's.
  const std::vector<HistoryRecord>& history() const { return history_; }
  // The earlier runs' logs from the history, oldest first; fixed once the history is open.
  const std::vector<AnswerLog>& earlier_logs() const { return earlier_logs_; }
  // The open history, null when there is none.
  const AnswerJournal* journal() const { return journal_.get(); }
  // Keeps the reader's marks of the book in the marks file at path (MarksStore::Open; a file
  // that cannot be read is set aside, marks_store()->set_aside() says where). False when the
  // file can be neither read nor made; this run's marks are then kept only while the session
  // lasts.
  bool OpenMarks(const std::string& path, MarksError* error = nullptr);
  // The marks: the stored ones, or this run's alone when there is no store.
  BookMarks& marks() { return marks_store_ ? marks_store_->marks() : unstored_marks_; }
  const BookMarks& marks() const { return marks_store_ ? marks_store_->marks() : unstored_marks_; }
  // The open marks file, null when there is none.
  const MarksStore* marks_store() const { return marks_store_.get(); }
  // Writes the marks to their file; true when there is no file to keep them in.
  bool SaveMarks(MarksError* error = nullptr) { return !marks_store_ || marks_store_->Save(error); }
  // The page being shown; page assembly fills it, the address handler shares its exchange.
  PageState& page() { return page_; }
  AddressHandler& addresses() { return addresses_; }
  // The reader's stored state of this book.
  SettingsStore& book_state() { return host_.BookState(); }

 private:
  BookSource& book_;
  NavigationHost& host_;
  ContentTree contents_;
  Navigation navigation_;
  PageSound sound_;
  AnswerLog answers_;
  std::unique_ptr<AnswerJournal> journal_;
  std::vector<HistoryRecord> history_;
  std::vector<AnswerLog> earlier_logs_;
  std::unique_ptr<MarksStore> marks_store_;
  BookMarks unstored_marks_;
  PageState page_;
  AddressHandler addresses_;
};

}  // namespace lumiread
