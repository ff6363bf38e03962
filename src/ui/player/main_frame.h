// The player's only top-level window: the contents pane beside the page pane (or the page
// pane alone), its chrome and placement, the contents width, the frame timers and the
// frame commands through which the views, the page and the table of contents reach it.
// Pages are not made here: the frame hands entries to page assembly and addresses to
// the address handler.
#pragma once

#include <QMainWindow>
#include <map>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "audio/music_commands.h"
#include "audio/user_config_settings.h"
#include "book/archive_book_source.h"
#include "page/page_frame.h"
#include "session/book_session.h"
#include "ui/model/content_width_model.h"
#include "ui/model/frame_setup.h"
#include "ui/model/frame_timers.h"
#include "ui/model/window_mode.h"

class QSplitter;
class QTimer;

namespace lumiread {

class CContentView;
class CPageView;
class FrameCommandEvent;
class VfsArchive;

// How the frame talks to the reader.
enum class MessageOutput {
  kBoxes,   // message boxes
  kStderr,  // headless runs: standard error, so nothing waits for a click
};

class CMainFrame : public QMainWindow, public NavigationHost, public PageFrame {
  Q_OBJECT

 public:
  // Builds the hidden window for the mounted archive; it shows itself after the first
  // page and the start delay.
  CMainFrame(VfsArchive& archive, CommandLine& commandLine, MessageOutput messages);
  ~CMainFrame() override;

  // The first page: the entry at gotoPath when given (false when it names none), else
  // the start page.
  bool OpenFirstPage(const std::u16string& gotoPath);

  CContentView* contentView() const { return contentView_; }
  CPageView* pageView() const { return pageView_; }
  ContentTree& contents() { return session_.contents(); }
  const AnswerLog& answers() { return session_.answers(); }
  const PageState& pageState() { return session_.page(); }
  const ContentWidthModel& contentWidth() const { return contentWidth_; }
  // How many pages were assembled and how many documents the browser completed.
  int pagesAssembled() const { return pagesAssembled_; }
  int documentsCompleted() const { return documentsCompleted_; }
  // The entry whose page was assembled last, and whether the browser completed its document.
  const ContentNode* assembledEntry() const { return assembledEntry_; }
  bool pageDocumentShown() const { return pageDocumentShown_; }

 signals:
  void documentCompleted();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // NavigationHost
  void EntryBecameCurrent(ContentNode* entry) override;
  void PlayWave(std::string_view waveImage) override;
  bool OpenFile(const std::string& path) override;
  void ShowMessage(const std::u16string& text, const std::u16string& caption) override;
  SettingsStore& BookState() override;
  void SaveBookState() override;
  std::string ProgramFolder() override { return commandLine_.programFolder; }
  bool Closing() override { return quitting_; }
  // PageFrame
  void StartDelayTimer(int milliseconds) override;
  void HideContentPane() override;
  void ShowContentPane() override;

  void BuildPanes();
  void OnFrameCommand(FrameCommandEvent& command);
  void StartTimer(TimerStart timer);
  void OnTimer(FrameTimer id);
  void ApplyContentWidth();
  void ApplyWindowMode(uint8_t flags);
  void PollAnswer();
  // An answer text from the page or a movie; the statistics follow the log.
  void StoreAnswer(const std::u16string& text);
  void HandleMovieMessage(std::string_view message);
  void RefreshStatistics();
  bool FilterKeyEvent(QKeyEvent& key);

  CommandLine& commandLine_;
  MessageOutput messages_;
  ArchiveBookSource book_;
  BookSession session_;
  const SettingsStore& bookInfo_;
  const FrameSetup setup_;
  ChromeDecision chrome_;
  ContentWidthModel contentWidth_;
  DeferredSelection<void*> selection_;
  UserConfigMp3Settings musicSettings_;
  Mp3Player player_;
  MusicCommands music_;

  QSplitter* splitter_ = nullptr;
  CContentView* contentView_ = nullptr;
  CPageView* pageView_ = nullptr;
  std::unique_ptr<PageAssembler> assembler_;
  std::map<FrameTimer, QTimer*> timers_;

  bool firstShow_ = true;
  bool fullScreen_ = false;
  bool quitting_ = false;
  // The browser shows the document of the page last assembled (not an earlier one).
  bool pageDocumentShown_ = false;
  const ContentNode* assembledEntry_ = nullptr;
  int pagesAssembled_ = 0;
  int documentsCompleted_ = 0;
  size_t renderedAnswers_ = 0;
};

}  // namespace lumiread
