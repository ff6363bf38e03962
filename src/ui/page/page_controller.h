// The page shown: which entry's page (the reader's tree clicks wait for the deferred-selection
// timer, so quick clicks assemble one page), its assembly into the page pane, what the browser
// and the movies ask of the book (addresses, movie messages), the word a search hit or a mark
// highlights, printing and copying, the commands that assemble the page anew (large field,
// mascot, input surface, one level up), and the reader's way back and forward (history_controller.h).
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "page/page_assembler.h"
#include "ui/layout/window_timers.h"
#include "ui/marks/marks_controller.h"
#include "ui/stats/stats_controller.h"

class QPrinter;
class QWidget;

namespace lumiread {

class BookSession;
class CommandDispatcher;
class ContentView;
class HistoryController;
class PagePane;
class Reporter;
class SettingsStore;
struct AnswerEntry;
struct ContentNode;

class PageController : public QObject, public MarkedPageView, public PageAnswerSource {
  Q_OBJECT

 public:
  struct Settings {
    QString book_title;          // the caption of an answer's box
    bool screen_update = false;  // BookInfo "screen-update": redraw a page left undrawn
  };

  // Pages go to pane through page assembly with services; content_view (null: none) gives the
  // reader's selections. user_config keeps the mascot and the input surface, saved by
  // save_user_config. Registers the page's commands.
  PageController(QWidget& window, BookSession& session, PagePane& pane, ContentView* content_view,
                 const PageServices& services, SettingsStore& user_config,
                 std::function<void()> save_user_config, Reporter& reporter, CommandDispatcher& commands,
                 const Settings& settings);
  ~PageController() override;

  // Assembles the page of the entry that became current (null: an empty page).
  void AssemblePage(const ContentNode* entry);

  // Prints the page shown to a printer set up already (the print dialog's or a PDF file); the
  // page's background only when asked. An HTML page printed to a PDF file is the engine's own
  // PDF (text and drawings kept as they are); a movie page prints as it is seen. PagePrinted
  // tells the end.
  void PrintPageTo(std::unique_ptr<QPrinter> printer, bool background = false);

  // MarkedPageView
  std::u16string SelectedText() const override;
  void OpenEntryHighlighting(ContentNode* entry, const QString& text) override;
  // PageAnswerSource
  void ReadStoredAnswer(std::function<void(std::u16string)> take) override;

  // How many pages were assembled and how many documents the browser completed.
  int pages_assembled() const { return pages_assembled_; }
  int documents_completed() const { return documents_completed_; }
  // The entry whose page was assembled last, and whether the browser completed its document.
  const ContentNode* assembled_entry() const { return assembled_entry_; }
  bool page_document_shown() const { return page_document_shown_; }
  HistoryController& history() { return *history_; }

 signals:
  // The browser completed the document of a page.
  void DocumentShown();
  // The navigation of a page completed and page assembly took its settings.
  void NavigationDone();
  // A movie's message went to the book (it may have been an answer).
  void MovieMessageTaken();
  // A page print ended: printed, or it failed (the reader was told).
  void PagePrinted(bool printed);

 private:
  // Selections wait for the deferred-selection timer; only the last one counts.
  using PendingSelection = std::variant<ContentNode*, const AnswerEntry*>;

  void ConnectViews(ContentView* content_view);
  void OnSelectionPending(const PendingSelection& selection);
  void OnDeferredSelection();
  void OnDocumentCompleted();
  // "Печать...": the print dialog, then the page to the chosen printer or PDF file.
  void PrintPage();
  void OnPrintFinished(bool printed);
  // A setting of the user changed that the page reads: save it and assemble the page anew.
  void SaveAndReload();

  QWidget& window_;
  BookSession& session_;
  PagePane& pane_;
  SettingsStore& user_config_;
  std::function<void()> save_user_config_;
  Reporter& reporter_;
  Settings settings_;
  std::unique_ptr<PageAssembler> assembler_;
  DeferredSelection<PendingSelection> selection_;
  std::unique_ptr<HistoryController> history_;

  // One timer per purpose; their periods are in ui/layout/window_timers.h.
  QTimer deferred_selection_timer_;
  QTimer screen_update_timer_;
  QTimer prepare_movies_timer_;

  // The browser shows the document of the page last assembled (not an earlier one).
  bool page_document_shown_ = false;
  // The word to highlight once the page a search hit or a mark opened has loaded.
  QString pending_highlight_;
  std::unique_ptr<QPrinter> printer_;  // while a page prints
  const ContentNode* assembled_entry_ = nullptr;
  int pages_assembled_ = 0;
  int documents_completed_ = 0;
};

}  // namespace lumiread
