/*
 * Runs the main window: it builds the page pane, alone or beside a contents pane in a splitter,
 * and gives the page assembler its services. Everything else goes through frame commands, posted
 * as events and handled in OnFrameCommand, and through timers made on demand and handled in
 * OnTimer. Selections wait for the deferred-selection timer, and a current entry is assembled from
 * its posted command. The answer poll stores an HTML page's answer only while pagesAssembled_ and
 * pageDocumentShown_ still match the page it asked. An application-wide filter sends typed keys on
 * to the main movie.
 */
#include "ui/player/main_frame.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <cstdio>
#include <span>

#include "app/book_stores.h"
#include "audio/wave_player.h"
#include "folders/user_folders.h"
#include "platform/open_file.h"
#include "text/text_codec.h"
#include "ui/model/key_filter.h"
#include "ui/views/content_view.h"
#include "ui/views/frame_command.h"
#include "ui/views/page_view.h"
#include "ui/web/run_folder_scheme.h"

namespace lumiread {
namespace {

// The splitter's first sizes, before any contents mode is applied.
constexpr int kInitialContentWidth = 315;
constexpr int kInitialPageWidth = 600;

Rect ToRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// The virtual-key code movies expect for a key; 0 for keys they do not type.
int VirtualKeyOf(int key) {
  // Qt's codes for digits, capital letters and space equal their ASCII values, so these keys pass
  // through unchanged.
  if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z) ||
      key == Qt::Key_Space) {
    return key;
  }
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return kVirtualKeyEnter;
    case Qt::Key_Semicolon:
      return 186;
    case Qt::Key_Equal:
      return 187;
    case Qt::Key_Comma:
      return 188;
    case Qt::Key_Minus:
      return 189;
    case Qt::Key_Period:
      return 190;
    case Qt::Key_Slash:
      return 191;
    case Qt::Key_QuoteLeft:
      return 192;
    case Qt::Key_BracketLeft:
      return 219;
    case Qt::Key_Backslash:
      return 220;
    case Qt::Key_BracketRight:
      return 221;
    case Qt::Key_Apostrophe:
      return 222;
    default:
      return 0;
  }
}

}  // namespace

// Members start in declaration order, so bookInfo_ exists before setup_, chrome_ and contentWidth_
// are decided from it and the command line.
CMainFrame::CMainFrame(VfsArchive& archive, CommandLine& commandLine, MessageOutput messages)
    : commandLine_(commandLine),
      messages_(messages),
      book_(archive, GetBookInfo()),
      session_(book_, *this),
      bookInfo_(book_.BookInfo()),
      setup_(DecideFrameSetup(bookInfo_, commandLine)),
      chrome_(DecideChrome(bookInfo_, commandLine)),
      contentWidth_(ContentWidthModelFromBook(bookInfo_)),
      music_(player_, musicSettings_) {
  // Closing the window only hides it; the frame object is not deleted with it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle(QString::fromStdU16String(setup_.caption));
  setMinimumSize(kMinimumFrameSize.width, kMinimumFrameSize.height);
  menuBar()->hide();  // the menu commands live elsewhere; the bar shows only when they exist
  // The panes must exist before the assembler, which takes *pageView_, and before the movie
  // handlers below are set on it.
  BuildPanes();
  assembler_ = std::make_unique<PageAssembler>(
      session_.PageServicesFor(archive, GetUserConfig(), commandLine_, *pageView_, *this, GetRunFolder()),
      session_.page());
  // The first handler reads assembler_, so it is set only after the assembler exists.
  pageView_->SetMovieHandlers(
      [this](std::string_view name) { return assembler_->ReadPageFile(name); },
      [this](std::string_view command) { HandleMovieMessage(command); },
      [this](std::u16string_view address) { session_.addresses().HandleUrl(address); });
  if (setup_.hideContentAtStart) ApplyContentWidth();
  // Without a splitter contentView_ stays null, and the session loads its contents with no tree.
  session_.LoadContents(contentView_ != nullptr ? contentView_->contentsTree() : nullptr);
  RefreshStatistics();
  music_.Restore();
  for (const TimerStart& timer : setup_.timers) StartTimer(timer);
  // Installed last and on the whole application, so keys typed into any child widget of this
  // window reach eventFilter.
  qApp->installEventFilter(this);
}

CMainFrame::~CMainFrame() {
  quitting_ = true;
  // Removed here so that no key event reaches the filter of a frame being destroyed.
  qApp->removeEventFilter(this);
}

// Without a splitter the page view fills the window and contentView_ stays null. With one,
// contents sit left and page right, and only the page column stretches (factor 1 on index 1).
void CMainFrame::BuildPanes() {
  if (!setup_.splitter) {
    pageView_ = new CPageView(bookInfo_, this);
    setCentralWidget(pageView_);
  } else {
    splitter_ = new QSplitter(Qt::Horizontal, this);
    contentView_ = new CContentView(ContentViewSettingsFrom(bookInfo_), splitter_);
    pageView_ = new CPageView(bookInfo_, splitter_);
    splitter_->addWidget(contentView_);
    splitter_->addWidget(pageView_);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({kInitialContentWidth, kInitialPageWidth});
    setCentralWidget(splitter_);
    contentView_->SetOwner(this);
    contentView_->ApplyContentFont(setup_.contentFontName, setup_.contentFontSize);
    // Only the reader's drags count as a new width; the frame's own sizes do not.
    connect(splitter_, &QSplitter::splitterMoved, this,
            [this] { SendFrameCommand(this, FrameCmd::kContentPaneResized); });
  }
  pageView_->SetOwner(this);
  pageView_->SetHoldSeconds(setup_.hiddenSeconds);
}

bool CMainFrame::OpenFirstPage(const std::u16string& gotoPath) {
  return session_.OpenFirstPage(gotoPath, commandLine_.start);
}

// Frame commands are consumed here; every other event goes to the base class.
bool CMainFrame::event(QEvent* event) {
  if (event->type() == FrameCommandEvent::Type()) {
    OnFrameCommand(static_cast<FrameCommandEvent&>(*event));
    return true;
  }
  return QMainWindow::event(event);
}

// Selections only start the deferred-selection timer; the pending item is read when it fires.
void CMainFrame::OnFrameCommand(FrameCommandEvent& command) {
  switch (command.code()) {
    case FrameCmd::kContentsSelection:
      StartTimer(selection_.Select(SelectionTarget::kContents, command.item()));
      break;
    case FrameCmd::kStatisticsSelection:
      StartTimer(selection_.Select(SelectionTarget::kStatistics, command.item()));
      break;
    case FrameCmd::kEntryCurrent:
      // Reset and counted before assembly, so an answer read still in flight for the previous page
      // no longer matches and is dropped.
      pageDocumentShown_ = false;
      ++pagesAssembled_;
      assembledEntry_ = static_cast<const ContentNode*>(command.item());
      assembler_->AssemblePage(assembledEntry_);
      break;
    case FrameCmd::kNavigationCompleted:
      assembler_->NavigationComplete();
      break;
    case FrameCmd::kDocumentCompleted:
      pageDocumentShown_ = true;
      ++documentsCompleted_;
      emit documentCompleted();
      break;
    case FrameCmd::kBeforeNavigate:
      // The result tells the page view whether the address was handled by the book.
      command.setResult(session_.addresses().HandleUrl(command.address()));
      break;
    case FrameCmd::kContentPaneResized:
      // Sizes reported while minimized are ignored, and the column is reapplied only when
      // OnUserWidth reports a change.
      if (splitter_ != nullptr && !isMinimized() && contentWidth_.OnUserWidth(splitter_->sizes().value(0))) {
        ApplyContentWidth();
      }
      break;
    case FrameCmd::kToggleHiddenMenu:
      // An empty result means the menu bar stays as it is.
      if (const auto attach =
              ToggleHiddenMenu(bookInfo_.GetBool(u"hidden-menu", false), menuBar()->isVisible())) {
        menuBar()->setVisible(*attach);
      }
      break;
  }
}

// Each purpose gets one timer, made on first use with its single-shot flag from kFrameTimers.
// Starting an active timer restarts its countdown, so three contents clicks within the period fire
// it once, after the last click.
void CMainFrame::StartTimer(TimerStart start) {
  QTimer*& timer = timers_[start.id];
  if (timer == nullptr) {
    timer = new QTimer(this);
    const FrameTimer id = start.id;
    for (const FrameTimerEntry& timerEntry : kFrameTimers) {
      if (timerEntry.id == id) timer->setSingleShot(timerEntry.singleShot);
    }
    connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
  }
  timer->start(start.periodMs);
}

void CMainFrame::OnTimer(FrameTimer id) {
  switch (id) {
    case FrameTimer::kStartup:
      break;
    case FrameTimer::kDeferredSelection:
      // Take yields only the last selection made while the timer waited, or nothing.
      if (const auto pending = selection_.Take()) {
        if (pending->target == SelectionTarget::kContents) {
          session_.navigation().SelectNode(static_cast<ContentNode*>(pending->item));
        } else if (const auto text = AnswerText(static_cast<const AnswerEntry*>(pending->item))) {
          ShowMessage(Cp1251ToUtf16(*text), windowTitle().toStdU16String());
        }
      }
      break;
    case FrameTimer::kAnswerPoll:
      // Music ticks on every poll, whether or not the answer is read.
      if (DecidePollTick(pageView_->ShowsHtml(), false, false, false, false).readAnswer) PollAnswer();
      music_.Tick();
      break;
    case FrameTimer::kScreenUpdate:
      pageView_->update();
      break;
    case FrameTimer::kStartDelay:
      ApplyWindowMode(LayoutFlags(fullScreen_, chrome_.normalFlags));
      break;
    case FrameTimer::kFocusWatch:
      // While an HTML page holds the focus, the focus goes back to the contents tree.
      if (session_.page().isHtmlPage && contentView_ != nullptr &&
          pageView_->htmlView()->isAncestorOf(focusWidget())) {
        contentView_->contentsTree()->setFocus();
      }
      break;
    case FrameTimer::kRelayout:
      if (splitter_ != nullptr) splitter_->refresh();
      break;
  }
}

// The element is read asynchronously; the page count captured now lets the callback tell whether
// the page changed meanwhile. A read asked during page 5 that returns after page 6 was assembled
// compares 5 with 6 and is dropped.
void CMainFrame::PollAnswer() {
  // Only the document of the page last assembled: an earlier page's answer must never be
  // stored under the entry that has just become current.
  if (!pageDocumentShown_ || !session_.page().isHtmlPage) return;
  const int page = pagesAssembled_;
  pageView_->htmlView()->GetElementValue(u"fStoreInfo", [this, page](std::u16string value) {
    // A page without the element (or with an empty one) has no answer; it must not wipe the
    // stored one.
    if (page == pagesAssembled_ && pageDocumentShown_ && !value.empty()) StoreAnswer(value);
  });
}

// The stored answer can add an answer entry, so the statistics tree is redrawn afterwards.
void CMainFrame::StoreAnswer(const std::u16string& text) {
  session_.addresses().HandleStoreInfo(text);
  RefreshStatistics();
}

void CMainFrame::HandleMovieMessage(std::string_view message) {
  session_.addresses().HandleMovieMessage(message);
  RefreshStatistics();
}

// Redraws only when the number of answers changed; a count of zero always redraws, so the first
// call shows the tree even with no answers.
void CMainFrame::RefreshStatistics() {
  if (contentView_ == nullptr) return;
  const AnswerLog& answers = session_.answers();
  if (renderedAnswers_ == answers.entries().size() && renderedAnswers_ != 0) return;
  renderedAnswers_ = answers.entries().size();
  contentView_->statisticsTree()->Show(answers);
}

// The book's "content" flag defaults to true. With panes of 300 and 600, total is 900, and a
// column width of 250 gives sizes 250 and 650. A total of 0 means the splitter is not laid out
// yet, so the pane stays visible then.
void CMainFrame::ApplyContentWidth() {
  if (splitter_ == nullptr) return;
  const ContentColumn column = contentWidth_.Column(bookInfo_.GetBool(u"content", true));
  const QList<int> sizes = splitter_->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  // A minimum wider than the window stands for "no contents column at all".
  contentView_->setVisible(column.minimum <= total || total == 0);
  splitter_->setSizes({column.width, std::max(0, total - column.width)});
  // The splitter is refreshed later by the relayout timer, after the new sizes take effect.
  StartTimer({FrameTimer::kRelayout, PeriodOf(FrameTimer::kRelayout)});
}

void CMainFrame::ApplyWindowMode(uint8_t flags) {
  WindowModeInput input;
  input.flags = flags;
  input.monitor = commandLine_.monitor;
  const QList<QScreen*> screens = QGuiApplication::screens();
  for (QScreen* screen : screens)
    input.screens.push_back({ToRect(screen->geometry()), ToRect(screen->availableGeometry())});
  // indexOf gives -1 when the primary screen is not listed; that is clamped to the first screen.
  input.primary = std::max<int>(0, screens.indexOf(QGuiApplication::primaryScreen()));
  input.contentHidden = splitter_ != nullptr && contentWidth_.mode() == kContentHidden;
  input.maximised = isMaximized();
  input.firstShow = firstShow_;
  const WindowModePlan plan = PlanWindowMode(input);
  firstShow_ = plan.firstShow;

  Qt::WindowFlags windowFlags = this->windowFlags();
  windowFlags.setFlag(Qt::FramelessWindowHint, !plan.titleBar);
  // topmost is left untouched when the plan does not set it.
  if (plan.topmost) windowFlags.setFlag(Qt::WindowStaysOnTopHint, *plan.topmost);
  // Taken before the flags change, since setWindowFlags hides the window; kNone then shows it
  // again.
  const bool wasVisible = isVisible();
  if (windowFlags != this->windowFlags()) setWindowFlags(windowFlags);  // hides the window
  if (statusBar() != nullptr) statusBar()->setVisible(plan.statusBar);
  if (plan.geometry)
    setGeometry(plan.geometry->x, plan.geometry->y, plan.geometry->width, plan.geometry->height);
  switch (plan.show) {
    case ShowCommand::kShow:
      show();
      break;
    case ShowCommand::kShowMaximised:
      showMaximized();
      break;
    case ShowCommand::kShowNormal:
      showNormal();
      break;
    case ShowCommand::kNone:
      if (wasVisible) show();
      break;
  }
  if (plan.raise) {
    raise();
    activateWindow();
  }
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  const QWidget* client = centralWidget();
  // A new frame size may change the contents width; the current page is then shown again for the
  // new size.
  if (client != nullptr && contentWidth_.OnFrameSize(client->width(), client->height())) ApplyContentWidth();
  session_.navigation().ShowCurrent();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  // Only key events of widgets inside this window are examined; all other events pass on.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && widget->window() == this && FilterKeyEvent(static_cast<QKeyEvent&>(*event)))
      return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

bool CMainFrame::FilterKeyEvent(QKeyEvent& key) {
  const int virtualKey = VirtualKeyOf(key.key());
  // Keys with no virtual-key code are never redirected and reach their widget as usual.
  if (virtualKey == 0) return false;
  QWidget* movie = pageView_->mainMovie();
  const KeyDecision decision = FilterKey(virtualKey, PageKeySettingsFrom(session_.page().pageSettings), true,
                                         movie->isAncestorOf(QApplication::focusWidget()));
  if (!decision.redirectToMovie) return false;
  movie->setFocus();
  // The movie's player reads Enter as the key the page expects; the key goes on as typed.
  QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : movie;
  // The original event is consumed by returning true, so a copy is posted and arrives after the
  // focus change.
  QCoreApplication::postEvent(target, new QKeyEvent(key.type(), key.key(), key.modifiers(), key.text(),
                                                    key.isAutoRepeat(), key.count()));
  return true;
}

void CMainFrame::EntryBecameCurrent(ContentNode* entry) {
  // Posted instead of assembled at once, so the caller returns before the page is assembled in
  // OnFrameCommand.
  lumiread::PostFrameCommand(this, FrameCmd::kEntryCurrent, entry);
}

void CMainFrame::PlayWave(std::string_view waveImage) {
  GetWavePlayer().Play(std::span(reinterpret_cast<const uint8_t*>(waveImage.data()), waveImage.size()));
}

bool CMainFrame::OpenFile(const std::string& path) { return OpenWithDefaultProgram(path); }

void CMainFrame::ShowMessage(const std::u16string& text, const std::u16string& caption) {
  // Headless runs print messages to stderr as caption and text instead of opening a box.
  if (messages_ == MessageOutput::kStderr) {
    std::fprintf(stderr, "%s: %s\n", Utf16ToUtf8(caption).c_str(), Utf16ToUtf8(text).c_str());
    return;
  }
  // Not modal: the page and its timers keep running while the box is open.
  auto* box = new QMessageBox(QMessageBox::Information, QString::fromStdU16String(caption),
                              QString::fromStdU16String(text), QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

SettingsStore& CMainFrame::BookState() { return GetBookState(); }

void CMainFrame::SaveBookState() {
  // A failed save is only reported on stderr; the run goes on.
  if (!lumiread::SaveBookState()) std::fprintf(stderr, "lumiread: cannot save %s\n", BookStatePath().c_str());
}

void CMainFrame::StartDelayTimer(int milliseconds) { StartTimer({FrameTimer::kStartDelay, milliseconds}); }

void CMainFrame::HideContentPane() {
  // Width is reapplied only when the request changed the mode, and the window mode only while the
  // window is visible.
  if (contentWidth_.ApplyPageRequest(true, false)) ApplyContentWidth();
  if (isVisible()) ApplyWindowMode(LayoutFlags(fullScreen_, chrome_.normalFlags));
}

void CMainFrame::ShowContentPane() {
  if (contentWidth_.ApplyPageRequest(false, true)) ApplyContentWidth();
  if (isVisible()) ApplyWindowMode(LayoutFlags(fullScreen_, chrome_.normalFlags));
}

}  // namespace lumiread
