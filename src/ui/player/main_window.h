// The player's only top-level window: the contents pane beside the page pane (or the page
// pane alone), its chrome and placement, the contents width and the window's timers. The
// views, the browser, the movies and the open book reach it through the signal connections
// made in the constructor (main_window.cpp), all in one place. Pages are not made here:
// the window hands entries to page assembly and addresses to the address handler.
#pragma once

#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/command_line.h"
#include "audio/music_commands.h"
#include "audio/user_config_settings.h"
#include "book/archive_book_source.h"
#include "marks/mark_items.h"
#include "marks/marks_store.h"
#include "page/page_frame.h"
#include "parental/adult_password.h"
#include "session/book_session.h"
#include "ui/kiosk/system_power_switch.h"
#include "ui/model/content_width_model.h"
#include "ui/model/kiosk.h"
#include "ui/model/menu_model.h"
#include "ui/model/window_mode.h"
#include "ui/model/window_setup.h"
#include "ui/model/window_timers.h"

class QAction;
class QPrinter;
class QMenu;
class QSplitter;

namespace lumiread {

class AnswerReportWindow;
class ContentView;
class HelpWindow;
class PasswordDialog;
class PagePane;
class SummaryDialog;
class VfsArchive;

// How the window talks to the reader.
enum class MessageOutput {
  kBoxes,   // message boxes
  kStderr,  // headless runs: standard error, so nothing waits for a click
};

class MainWindow : public QMainWindow, public NavigationHost, public PageFrame {
  Q_OBJECT

 public:
  // Builds the hidden window for the mounted archive; it shows itself after the first
  // page and the start delay.
  MainWindow(VfsArchive& archive, CommandLine& command_line, MessageOutput messages);
  ~MainWindow() override;

  // The first page: the entry at goto_path when given (false when it names none), else
  // the start page.
  bool OpenFirstPage(const std::u16string& goto_path);

  ContentView* content_view() const { return content_view_; }
  HelpWindow* help_window() const { return help_window_.get(); }
  PagePane* page_pane() const { return page_pane_; }
  BookSession& session() { return session_; }
  const ContentWidthModel& content_width() const { return content_width_; }
  // The menu as built for the book, with its current marks and labels.
  const Menu& menu() const { return menu_; }
  int font_level() const { return font_level_; }
  bool full_screen() const { return full_screen_; }
  // Runs a menu or accelerator command: the command's guard, its action, the marks.
  void RunCommand(int id);
  // The adults' password of this user (the user's data folder).
  AdultPassword& adult_password() { return adult_password_; }
  // Where the shut-down goes; the system's own unless a test gives another. The switch
  // must outlive the window.
  void SetPowerSwitch(PowerSwitch& power) { power_ = &power; }
  bool menu_bar_shown() const { return menu_bar_.shown(); }
  // How many pages were assembled and how many documents the browser completed.
  int pages_assembled() const { return pages_assembled_; }
  // Prints the page shown to a printer set up already (the print dialog's or a PDF file).
  void PrintPageTo(std::unique_ptr<QPrinter> printer);
  int documents_completed() const { return documents_completed_; }
  // The entry whose page was assembled last, and whether the browser completed its document.
  const ContentNode* assembled_entry() const { return assembled_entry_; }
  bool page_document_shown() const { return page_document_shown_; }
  // The book's marks: the stored ones, or this run's alone when the store could not be opened.
  const BookMarks& marks() const { return marks_store_ ? marks_store_->marks() : unstored_marks_; }
  // "Сохранить пометки" and "Загрузить пометки" once the file is chosen: the marks written to
  // path, or the marks of path merged into the book's (MergeMarks). False, after telling the
  // reader why, when the file cannot be written or read as marks.
  bool SaveMarksTo(const QString& path);
  bool LoadMarksFrom(const QString& path);

 signals:
  // An entry became current (null: an empty page); connected queued to AssemblePage, so the
  // page is assembled after the move that made the entry current.
  void EntryCurrent(const ContentNode* entry);
  // The browser completed the document of a page.
  void DocumentShown();
  // An answer text from the page or a movie went to the address handler (and so to the log).
  void AnswerTaken();
  // A page print ended: printed, or it failed (the reader was told).
  void PagePrinted(bool printed);
  // The marks, the summary or the notes changed (and were saved when they can be).
  void MarksChanged();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Selections wait for the deferred-selection timer; only the last one counts.
  using PendingSelection = std::variant<ContentNode*, const AnswerEntry*>;

  // NavigationHost
  void EntryBecameCurrent(ContentNode* entry) override { emit EntryCurrent(entry); }
  void PlayWave(std::string_view wave_image) override;
  bool OpenFile(const std::string& path) override;
  void ShowMessage(const std::u16string& text, const std::u16string& caption) override;
  SettingsStore& BookState() override;
  void SaveBookState() override;
  std::string ProgramFolder() override { return command_line_.program_folder; }
  bool Closing() override { return quitting_; }
  // PageFrame
  void StartDelayTimer(int milliseconds) override { start_delay_timer_.start(milliseconds); }
  void HideContentPane() override;
  void ShowContentPane() override;

  void BuildPanes();
  // The menu bar from the menu model (when the book has a menu) and the accelerators, which
  // work whether or not their items are in the menu.
  void BuildMenuBar();
  void AddMenuEntries(QMenu* menu, const std::vector<MenuEntry>& entries);
  QAction* AddMenuItem(const MenuEntry& entry, QMenu* menu);
  void AddAccelerators();
  void ConnectSignals();
  void StartTimers();

  // Slots, in the order of a page change.
  void OnSelectionPending(const PendingSelection& selection);
  void OnSearchResultChosen(ContentNode* entry, const QStringList& words);
  // Opens the entry's page and highlights text on it (empty: nothing) once it shows.
  void OpenEntryHighlighting(ContentNode* entry, const QString& text);
  // "Печать...": the print dialog, then the page to the chosen printer or PDF file.
  void PrintPage();
  void OnPrintFinished(bool printed);
  // Ctrl+F: the search tab comes forward with its query field focused.
  void ShowSearchTab();
  void OnDeferredSelection();
  void AssemblePage(const ContentNode* entry);
  void OnNavigationCompleted();
  void OnDocumentCompleted();
  bool OnBeforeNavigation(const std::u16string& address);
  void OnMovieCommand(const std::string& command);
  void OnAnswerPoll();
  void OnFocusWatch();
  void OnContentPaneDragged();
  void OnHiddenMenuRequested();
  void ShowWindow();

  // Reads the stored answer text of the HTML page shown.
  void ReadPageAnswer();
  // An answer text from the page; the statistics follow the log.
  void StoreAnswer(const std::u16string& text);
  void RefreshStatistics();
  // The parents' report over the book's whole answer history; kept up to date while open.
  void OpenAnswerReport();
  void ApplyContentWidth();
  void ApplyWindowMode(uint8_t flags);
  // Applies a contents-width command, then the window mode when the window is visible.
  void ApplyContentCommand();
  // The check marks and variable labels from the settings and the window's state.
  void UpdateMenuMarks();
  // The font level as the zoom of the page and the contents tree.
  void ApplyFontLevel();
  // Music: a file chosen in the open-file dialog plays; Start asks for one when there is none.
  void OpenMusicFile();
  // The series item: the book's link, or its help page "sk.htm" first.
  void OpenSeries();
  void ShowHardwareInfo();
  void RestartAsAdministrator();
  // Runs then at once, or after the adults' password when the action waits for it.
  void RunAsAdult(AdultAction action, const std::function<void()>& then);
  // The adults' settings dialog, window-modal.
  void OpenSettingsDialog();
  void OpenFileManager();
  // "Выключить компьютер?" owned by owner; on Yes the power switch is asked.
  void ConfirmShutDown(QWidget* owner);
  // A refusal is reported in a box owned by owner; the player keeps running.
  void PowerOff(QWidget* owner);
  // The hidden menu revealed (after the adult check) or hidden.
  void SetMenuBarShown(bool shown);
  // The book's help file ("/help/" + "help-file", default "ru.chm") in the help window, at a
  // page ("About.htm") or its default page; false when the book has no readable help.
  bool ShowHelp(std::u16string_view page);
  // A help command whose help could not be shown tells the reader so.
  void ShowHelpOrExplain(std::u16string_view page);
  // Marks: the store of this book and user; a file set aside is reported.
  void OpenMarks();
  BookMarks& EditableMarks() { return marks_store_ ? marks_store_->marks() : unstored_marks_; }
  // Bookmark, passage or summary entry of the current page and its selection.
  void MarkPage(MarkOperation operation);
  void DeleteMark(std::optional<size_t> chosen);
  void OnMarkChosen(size_t index);
  void EditMarkNote(size_t index);
  void OpenSummary();
  void EditNotes();
  // The save or load file dialog (window-modal, no nested event loop).
  void ChooseMarksFile(bool save);
  // Saves the marks and shows them anew in the tab and the summary.
  void OnMarksEdited();
  void SaveUserSettings();
  // Settings of the user changed that the page reads: save and assemble the page anew.
  void SaveUserConfigAndReload();
  bool FilterKeyEvent(QKeyEvent& key);

  CommandLine& command_line_;
  MessageOutput messages_;
  VfsArchive& archive_;
  ArchiveBookSource book_;
  BookSession session_;
  const SettingsStore& book_info_;
  const WindowSetup setup_;
  ChromeDecision chrome_;
  ContentWidthModel content_width_;
  DeferredSelection<PendingSelection> selection_;
  UserConfigMp3Settings music_settings_;
  Mp3Player player_;
  MusicCommands music_;

  QSplitter* splitter_ = nullptr;
  ContentView* content_view_ = nullptr;
  PagePane* page_pane_ = nullptr;
  std::unique_ptr<PageAssembler> assembler_;
  std::unique_ptr<HelpWindow> help_window_;

  // One timer per purpose; their periods are in ui/model/window_timers.h.
  QTimer deferred_selection_timer_;
  QTimer answer_poll_timer_;
  QTimer screen_update_timer_;
  QTimer start_delay_timer_;
  QTimer focus_watch_timer_;
  QTimer relayout_timer_;

  Menu menu_;
  // The menu's items by command id; each shows its mark and label from menu_.
  std::map<int, QAction*> menu_items_;
  MenuBarState menu_bar_{false, false};

  AdultPassword adult_password_;
  PasswordAttempts password_attempts_;
  QPointer<PasswordDialog> password_dialog_;  // the open password question, if any
  SystemPowerSwitch system_power_;
  PowerSwitch* power_ = &system_power_;
  int font_level_ = 3;
  QFont content_font_;  // the contents tree's font at level 3

  bool first_show_ = true;
  bool full_screen_ = false;
  bool quitting_ = false;
  // The adult allowed the close that waited for the password.
  bool close_allowed_ = false;
  // The browser shows the document of the page last assembled (not an earlier one).
  bool page_document_shown_ = false;
  // The word to highlight once the page a search hit opened has loaded.
  QString pending_highlight_;
  std::unique_ptr<QPrinter> printer_;  // while a page prints
  const ContentNode* assembled_entry_ = nullptr;
  int pages_assembled_ = 0;
  int documents_completed_ = 0;
  std::optional<size_t> rendered_answers_;  // this run's answers the statistics show
  QPointer<AnswerReportWindow> report_window_;
  std::unique_ptr<MarksStore> marks_store_;
  BookMarks unstored_marks_;  // the marks while there is no store
  QPointer<SummaryDialog> summary_dialog_;
};

}  // namespace lumiread
