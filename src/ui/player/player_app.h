// The player's start-up and shutdown, by construction and destruction: the install and
// elevation branches, the book to mount (or, when none was named or found, the one the reader
// chooses), the file redirection, the title screen, then the pieces of the run (the book's
// session and the reader's settings, the reporter, the folders) and the hidden main window they
// are handed to; on destruction everything in reverse, down to the run folder. This is the one
// place that reaches the process-wide stores.
#pragma once

#include <QCoreApplication>
#include <QMessageBox>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "book/archive_book_source.h"
#include "session/book_session.h"
#include "ui/classroom/pupil_dialog.h"
#include "ui/open/open_book_dialog.h"
#include "ui/player/main_window.h"
#include "ui/player/player_context.h"
#include "ui/player/player_host.h"
#include "ui/player/qt_translations.h"
#include "ui/report/reporter.h"

namespace lumiread {

class PlayerApp {
  Q_DECLARE_TR_FUNCTIONS(PlayerApp)

 public:
  // Runs the start-up steps. Afterwards main_window() is the hidden main window, or null
  // when this run ends at once (elevated copy started, no book, no book chosen, title screen
  // closed without "Запуск", an unknown --goto entry); the caller then skips the event loop.
  // "/install" explains that nothing needs installing and plays the book. The title screen
  // waits for the reader, so a run whose messages go to standard error (nobody there to click)
  // skips it. When no book was named and none is found beside the program, an interactive run
  // that is no kiosk asks choose_book for one and opens it as if it had been named; a chosen
  // book that does not open is said in a box and choose_book asks again.
  PlayerApp(CommandLine& command_line, MessageOutput messages, BookChooser choose_book = ChooseBookToOpen);
  // The shutdown steps; the main window is destroyed first.
  ~PlayerApp();
  PlayerApp(const PlayerApp&) = delete;
  PlayerApp& operator=(const PlayerApp&) = delete;

  MainWindow* main_window() const { return window_.get(); }
  // Why no window was made; empty when one was, or when that was the plan (elevated copy
  // started, no book chosen, title screen closed).
  const std::string& failure() const { return failure_; }

 private:
  void Start();
  // Qt's texts in language ("ru", "uk"); a missing translation is a line in the log.
  void UseQtLanguage(const QString& language);
  // The "/install" and "/admin" options; false when this run ends here.
  bool TakeStartupBranch();
  // The open book's session and what the window is handed with it.
  void OpenBook(VfsArchive& archive);
  // The book archive: the named book, the one beside the program, or the reader's choice.
  // Null when there is none; failure_ then says why, unless the reader gave up choosing.
  VfsArchive* MountBook();
  VfsArchive* ChooseBook();
  // True when the book is to open: no title screen, or the reader pressed "Запуск".
  bool RunTitleScreen(VfsArchive& archive);
  void ExplainInstall(QWidget* parent);
  void ShowError(const QString& text, const QString& caption);
  void ShowInformation(const QString& text, const QString& caption, QWidget* parent = nullptr);

  CommandLine& command_line_;
  // Before any box: Russian until the book says otherwise.
  QtTranslations translations_;
  WindowReporter reporter_;
  BookChooser choose_book_;
  // The run's pieces, made in this order once the book is mounted.
  PupilChoice pupil_;
  SettingsStore pupil_state_;  // the book's state of a pupil with a folder of their own
  std::unique_ptr<ArchiveBookSource> book_;
  std::unique_ptr<PlayerHost> host_;
  std::unique_ptr<BookSession> session_;
  std::unique_ptr<PlayerContext> context_;
  std::unique_ptr<MainWindow> window_;
  bool hooks_installed_ = false;
  std::string failure_;
};

}  // namespace lumiread
