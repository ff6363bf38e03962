/*
 * Builds the player's window from the run's context and runs its close path. The constructor first
 * decides the window setup and chrome from the book info and the command line, then builds the
 * panes, then makes the feature controllers in a fixed order, each handed references to what was
 * made before it. Only after that does it connect the signals between features and install the
 * menu and commands. A close goes through only when quitting_ is set or the kiosk allows it.
 */
#include "ui/player/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QMenuBar>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>

#include "app/command_line.h"
#include "app/settings_store.h"
#include "parental/adult_password.h"
#include "platform/process.h"
#include "search/archive_digest.h"
#include "session/book_session.h"
#include "text/text_codec.h"
#include "ui/classroom/classroom_controller.h"
#include "ui/help/help_controller.h"
#include "ui/keys/key_router.h"
#include "ui/kiosk/hardware_info.h"
#include "ui/kiosk/kiosk_controller.h"
#include "ui/kiosk/settings_dialog.h"
#include "ui/layout/window_layout.h"
#include "ui/layout/window_scale_setting.h"
#include "ui/marks/marks_controller.h"
#include "ui/music/music_controller.h"
#include "ui/page/page_controller.h"
#include "ui/player/player_host.h"
#include "ui/report/reporter.h"
#include "ui/speech/read_aloud_controller.h"
#include "ui/speech/web_spoken_page.h"
#include "ui/stats/stats_controller.h"
#include "ui/views/content_view.h"
#include "ui/views/page_pane.h"
#include "ui/views/search_view.h"

namespace lumiread {
namespace {

// The splitter's first sizes, before any contents mode is applied.
constexpr int kInitialContentWidth = 315;
// The page pane's first width. Its stretch factor lets it take any later growth.
constexpr int kInitialPageWidth = 600;

}  // namespace

MainWindow::MainWindow(PlayerContext& context)
    : context_(context),
      setup_(DecideWindowSetup(context.book_info, context.command_line)),
      chrome_(DecideChrome(context.book_info, context.command_line)),
      commands_(context.book_info, context.user_config,
                {.title_bar_option = context.command_line.no_title_bar}) {
  // EndRun emits RunEnded after close(), so closing must not delete the window.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle(QString::fromStdU16String(setup_.caption));
  setMinimumSize(kMinimumFrameSize.width, kMinimumFrameSize.height);
  menuBar()->hide();  // shown by the window mode when the book has a menu
  // The panes must exist before any controller is made: the controllers take content_view_ and
  // *page_pane_.
  BuildPanes();

  const CommandLine& command_line = context.command_line;
  Menu menu;
  // Without a built menu, menu stays empty and HasItems() is false when passed to the layout
  // below.
  if (chrome_.build_menu) {
    // The error_code overload keeps exists() from throwing. An unreadable path counts as no
    // hardware info.
    std::error_code error;
    menu = BuildMenu(context.book_info, {.turn_off_mode = command_line.turn_off_mode,
                                         .administrator = IsAdministrator(),
                                         .hardware_info = std::filesystem::exists(
                                             HardwareInfoPath(command_line.program_folder), error)});
  }
  BookSession& session = context.session;
  // Made first because the layout and music controllers take *kiosk_.
  kiosk_ =
      std::make_unique<KioskController>(*this,
                                        KioskSettings{.turn_off_mode = command_line.turn_off_mode,
                                                      .password_path = AdultPasswordPath(context.data_folder),
                                                      .program_path = command_line.program_path,
                                                      .program_folder = command_line.program_folder,
                                                      .data_folder = context.data_folder},
                                        context.reporter, commands_);
  layout_ = std::make_unique<WindowLayout>(
      *this, splitter_, content_view_, *page_pane_, context.book_info,
      WindowLayout::Settings{.chrome = chrome_,
                             .menu_built = menu.HasItems(),
                             .hidden_menu = context.book_info.GetBool(u"hidden-menu", false),
                             .monitor = command_line.monitor},
      context.user_config, context.save_user_config, *kiosk_, commands_);
  page_ = std::make_unique<PageController>(
      *this, session, *page_pane_, content_view_,
      session.PageServicesFor(context.archive, context.user_config, command_line, *page_pane_, *layout_,
                              context.run_folder),
      context.user_config, context.save_user_config, context.reporter, commands_,
      PageController::Settings{.book_title = windowTitle(), .screen_update = setup_.screen_update});
  // content_view_ is null when the page pane stands alone, and then the marks controller gets no
  // tree. The same holds for the contents and statistics trees below.
  marks_ = std::make_unique<MarksController>(*this, session,
                                             content_view_ != nullptr ? content_view_->marks_tree() : nullptr,
                                             *page_, context.reporter, commands_, windowTitle());
  help_ = std::make_unique<HelpController>(*this, context.book, context.book_info, windowTitle(),
                                           command_line.turn_off_mode, context.reporter, commands_);
  music_ = std::make_unique<MusicController>(*this, *kiosk_, commands_);
  // The search command does nothing in a window without a contents pane.
  commands_.On(CommandId::kSearch, [this] {
    if (content_view_ != nullptr) content_view_->ToggleSearchForm();
  });

  if (setup_.hide_content_at_start) layout_->ApplyContentWidth();
  session.LoadContents(content_view_ != nullptr ? content_view_->contents_tree() : nullptr);
  // Search is attached only when there is a contents pane and the book's "search" setting is not
  // false (the default is true).
  if (content_view_ != nullptr && context.book_info.GetBool(u"search", true)) {
    content_view_->search_pane()->Attach(context.archive, session.contents(), context.book_info,
                                         context.cache_folder);
  }
  stats_ = std::make_unique<StatsController>(
      *this, session, content_view_ != nullptr ? content_view_->statistics_tree() : nullptr, *page_,
      commands_, context.user_config, context.save_user_config);
  classroom_ = std::make_unique<ClassroomController>(
      *this,
      ClassroomSource{
          .data_folder = context.data_folder,
          .journal_path = session.journal() != nullptr ? session.journal()->path() : std::string(),
          .pupil = context.pupil,
          .book = ArchiveContentDigest(context.archive),
          .book_title = Utf16ToUtf8(context.book_info.GetString(u"caption"))},
      context.user_config, context.save_user_config, context.reporter, commands_);
  // The lambda reads layout_ on each call, so it follows mode changes made after construction.
  keys_ = std::make_unique<KeyRouter>(
      *this, *page_pane_, content_view_, session.page(),
      [this] { return layout_->content_width().mode() != kContentHidden; }, setup_.focus_watch);
  read_aloud_ = std::make_unique<ReadAloudController>(
      std::make_unique<WebSpokenPage>(*page_pane_), page_pane_->speaker_button(), context.book_info,
      context.user_config, context.save_user_config, context.reporter, commands_);

  // What passes between features: the entry made current is assembled once the move that made
  // it returned; a completed navigation takes the reader's zoom again (the engine may reset it
  // for a new document); a movie's message may have been an answer; the adults' settings dialog
  // shows the reading switch and the window's scale; an emptied search takes its highlight off the page.
  connect(&context.host, &PlayerHost::EntryCurrent, page_.get(), &PageController::AssemblePage,
          Qt::QueuedConnection);
  connect(page_.get(), &PageController::NavigationDone, layout_.get(), &WindowLayout::ApplyPageZoom);
  connect(page_.get(), &PageController::MovieMessageTaken, stats_.get(), &StatsController::Refresh);
  connect(kiosk_.get(), &KioskController::ElevatedCopyStarted, this, &MainWindow::EndRun);
  // read_aloud_ is the connection's context, so the binding drops if that controller is destroyed
  // first.
  connect(kiosk_.get(), &KioskController::SettingsDialogOpened, read_aloud_.get(),
          [this](SettingsDialog* dialog) { read_aloud_->BindSwitch(*dialog->read_aloud_box()); });
  connect(kiosk_.get(), &KioskController::SettingsDialogOpened, this, [this](SettingsDialog* dialog) {
    BindScaleChoice(*dialog->scale(), context_.user_config, context_.save_user_config);
  });
  connect(kiosk_.get(), &KioskController::ClassSettingsRequested, classroom_.get(),
          &ClassroomController::OpenSettings);
  // A search emptied takes its highlight off the page, and the selection the engine leaves on
  // the last match.
  if (content_view_ != nullptr) {
    // Every match is cleared by searching for the empty string.
    connect(content_view_->search_pane(), &SearchPane::QueryCleared, page_pane_->html_view(), [this] {
      page_pane_->html_view()->findText(QString());
      page_pane_->html_view()->page()->runJavaScript(
          QStringLiteral("window.getSelection().removeAllRanges()"));
    });
  }

  // Runs after every controller has been made, so their registered commands are in place when the
  // menu moves into the dispatcher.
  commands_.Install(*this, *menuBar(), std::move(menu));
  layout_->ApplyFontLevel();
}

MainWindow::~MainWindow() {
  // Set before the members are destroyed, which happens after this body. A close arriving during
  // teardown then passes without asking the kiosk.
  quitting_ = true;
  context_.host.SetClosing();
}

void MainWindow::BuildPanes() {
  const SettingsStore& book_info = context_.book_info;
  // Page pane alone: splitter_ and content_view_ stay null, and every later use checks
  // content_view_.
  if (!setup_.splitter) {
    page_pane_ = new PagePane(book_info, setup_.hidden_seconds, this);
    setCentralWidget(page_pane_);
    return;
  }
  splitter_ = new QSplitter(Qt::Horizontal, this);
  content_view_ = new ContentView(ContentViewSettingsFrom(book_info), splitter_);
  page_pane_ = new PagePane(book_info, setup_.hidden_seconds, splitter_);
  splitter_->addWidget(content_view_);
  splitter_->addWidget(page_pane_);
  // Index 1 is the page pane, so a wider window widens the page while the contents pane keeps its
  // width.
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({kInitialContentWidth, kInitialPageWidth});
  setCentralWidget(splitter_);
  content_view_->ApplyContentFont(setup_.content_font_name, setup_.content_font_size);
}

bool MainWindow::OpenFirstPage(const std::u16string& goto_path) {
  // The command line's start entry is the fallback when goto_path is empty.
  return context_.session.OpenFirstPage(goto_path, context_.command_line.start);
}

void MainWindow::EndRun() {
  // Set before close() so closeEvent accepts without the kiosk's check.
  quitting_ = true;
  context_.host.SetClosing();
  close();
  // Emitted even if the close was ignored, so the run still ends.
  emit RunEnded();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // layout_ is made after BuildPanes, so a resize arriving while the constructor runs skips it.
  if (layout_ != nullptr) layout_->OnResized();
  // The current entry is shown again at the new size.
  context_.session.navigation().ShowCurrent();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The program's own ends set quitting_ first; a termination signal ends the event loop
  // whether or not this close goes through.
  if (quitting_ || kiosk_->MayClose()) {
    QMainWindow::closeEvent(event);
    return;
  }
  // The kiosk refused: the window stays open and the run goes on.
  event->ignore();
}

}  // namespace lumiread
