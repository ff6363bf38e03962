#include "ui/player/main_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>
#include <span>
#include <utility>

#include "app/book_stores.h"
#include "audio/wave_player.h"
#include "folders/folder_locations.h"
#include "folders/user_folders.h"
#include "folders/whole_file.h"
#include "platform/open_file.h"
#include "platform/process.h"
#include "stats/answer_journal.h"
#include "stats/answer_report.h"
#include "text/text_codec.h"
#include "ui/help/help_window.h"
#include "ui/kiosk/change_password_dialog.h"
#include "ui/kiosk/password_dialog.h"
#include "ui/kiosk/settings_dialog.h"
#include "ui/marks/summary_dialog.h"
#include "ui/marks/text_dialog.h"
#include "ui/model/key_filter.h"
#include "ui/model/startup_branches.h"
#include "ui/stats/answer_report_window.h"
#include "ui/views/content_view.h"
#include "ui/views/page_pane.h"
#include "ui/views/search_view.h"
#include "ui/web/closed_profile.h"
#include "ui/web/html_view.h"

namespace lumiread {
namespace {

// The splitter's first sizes, before any contents mode is applied.
constexpr int kInitialContentWidth = 315;
constexpr int kInitialPageWidth = 600;
// How long a mark command's confirmation stays in the status bar.
constexpr int kStatusMessageMs = 4000;

Rect ToRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// Punctuation keys by the virtual-key codes movies expect for them.
struct MovieKeyCode {
  Qt::Key key;
  int virtual_key;
};
constexpr MovieKeyCode kPunctuationKeys[] = {
    {Qt::Key_Semicolon, 186},    {Qt::Key_Equal, 187},       {Qt::Key_Comma, 188},
    {Qt::Key_Minus, 189},        {Qt::Key_Period, 190},      {Qt::Key_Slash, 191},
    {Qt::Key_QuoteLeft, 192},    {Qt::Key_BracketLeft, 219}, {Qt::Key_Backslash, 220},
    {Qt::Key_BracketRight, 221}, {Qt::Key_Apostrophe, 222},
};

// The virtual-key code movies expect for a key; 0 for keys they do not type. Digits,
// letters and Space have the same codes in both.
int VirtualKeyOf(int key) {
  if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z) ||
      key == Qt::Key_Space) {
    return key;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) return kVirtualKeyEnter;
  for (const MovieKeyCode& code : kPunctuationKeys) {
    if (code.key == key) return code.virtual_key;
  }
  return 0;
}

}  // namespace

MainWindow::MainWindow(VfsArchive& archive, CommandLine& command_line, MessageOutput messages)
    : command_line_(command_line),
      messages_(messages),
      archive_(archive),
      book_(archive, GetBookInfo()),
      session_(book_, *this),
      book_info_(book_.BookInfo()),
      setup_(DecideWindowSetup(book_info_, command_line)),
      chrome_(DecideChrome(book_info_, command_line)),
      content_width_(ContentWidthModelFromBook(book_info_)),
      music_(player_, music_settings_),
      adult_password_(AdultPasswordPath(GetDataFolder())) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle(QString::fromStdU16String(setup_.caption));
  setMinimumSize(kMinimumFrameSize.width, kMinimumFrameSize.height);
  menuBar()->hide();  // shown by the window mode when the book has a menu
  BuildPanes();
  font_level_ = StoredFontLevel(GetUserConfig());
  BuildMenuBar();
  menu_bar_ = MenuBarState(!menu_items_.empty(), book_info_.GetBool(u"hidden-menu", false));
  assembler_ = std::make_unique<PageAssembler>(
      session_.PageServicesFor(archive_, GetUserConfig(), command_line_, *page_pane_, *this, GetRunFolder()),
      session_.page());
  page_pane_->SetMovieLoader([this](std::string_view name) { return assembler_->ReadPageFile(name); });
  ConnectSignals();
  HistoryError history_error;
  if (!session_.OpenHistory(AnswerJournalPath(GetDataFolder(), BookFileStem()), &history_error)) {
    std::fprintf(stderr, "lumiread: answer history %s: %s\n", history_error.subject.c_str(),
                 DescribeHistoryError(history_error.code).c_str());
  } else if (const auto& aside = session_.journal()->set_aside()) {
    std::fprintf(stderr, "lumiread: %s, kept as %s; a new answer history starts\n",
                 DescribeHistoryError(aside->reason).c_str(), aside->kept_as.c_str());
  }
  OpenMarks();
  if (setup_.hide_content_at_start) ApplyContentWidth();
  session_.LoadContents(content_view_ != nullptr ? content_view_->contents_tree() : nullptr);
  if (content_view_ != nullptr) {
    if (marks_store_ && marks_store_->set_aside()) {
      const SetAsideMarks& aside = *marks_store_->set_aside();
      content_view_->marks_tree()->SetNotice(
          QString::fromStdU16String(SetAsideMessage(aside.reason, Utf8ToUtf16(aside.kept_as))));
    }
    content_view_->marks_tree()->ShowMarks(marks());
  }
  if (content_view_ != nullptr && book_info_.GetBool(u"search", true)) {
    content_view_->search_pane()->Attach(archive_, session_.contents(), book_info_, LocateCacheFolder());
  }
  RefreshStatistics();
  music_.Restore();
  ApplyFontLevel();
  UpdateMenuMarks();
  StartTimers();
  qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
  quitting_ = true;
  qApp->removeEventFilter(this);
}

void MainWindow::BuildPanes() {
  if (!setup_.splitter) {
    page_pane_ = new PagePane(book_info_, setup_.hidden_seconds, this);
    setCentralWidget(page_pane_);
    return;
  }
  splitter_ = new QSplitter(Qt::Horizontal, this);
  content_view_ = new ContentView(ContentViewSettingsFrom(book_info_), splitter_);
  page_pane_ = new PagePane(book_info_, setup_.hidden_seconds, splitter_);
  splitter_->addWidget(content_view_);
  splitter_->addWidget(page_pane_);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({kInitialContentWidth, kInitialPageWidth});
  setCentralWidget(splitter_);
  content_view_->ApplyContentFont(setup_.content_font_name, setup_.content_font_size);
  content_font_ = content_view_->contents_tree()->font();
}

void MainWindow::BuildMenuBar() {
  AddAccelerators();
  if (!chrome_.build_menu) return;
  MenuEnvironment environment;
  environment.turn_off_mode = command_line_.turn_off_mode;
  environment.administrator = IsAdministrator();
  std::error_code error;
  environment.hardware_info = std::filesystem::exists(HardwareInfoPath(command_line_.program_folder), error);
  menu_ = BuildMenu(book_info_, environment);
  AddMenuEntries(nullptr, menu_.bar());
}

// Entries go into the popup, or into the bar itself when menu is null.
void MainWindow::AddMenuEntries(QMenu* menu, const std::vector<MenuEntry>& entries) {
  for (const MenuEntry& entry : entries) {
    switch (entry.kind) {
      case MenuEntry::Kind::kSeparator:
        if (menu != nullptr) {
          menu->addSeparator();
        } else {
          menuBar()->addSeparator();
        }
        break;
      case MenuEntry::Kind::kPopup: {
        const QString label = QString::fromStdU16String(entry.label);
        QMenu* popup = menu != nullptr ? menu->addMenu(label) : menuBar()->addMenu(label);
        AddMenuEntries(popup, entry.items);
        break;
      }
      case MenuEntry::Kind::kItem:
        menu_items_[entry.id] = AddMenuItem(entry, menu);
        break;
    }
  }
}

// The label's text after the tab shows the shortcut; the keys themselves are the window's
// accelerators, so that they work without the item.
QAction* MainWindow::AddMenuItem(const MenuEntry& entry, QMenu* menu) {
  const QString label = QString::fromStdU16String(entry.label);
  QAction* action = menu != nullptr ? menu->addAction(label) : menuBar()->addAction(label);
  action->setCheckable(IsMarkableItem(entry.id));
  action->setEnabled(!IsInertItem(entry.id));
  const std::u16string_view keys = ItemShortcut(entry.id);
  if (!keys.empty()) {
    action->setShortcut(QKeySequence(QString::fromUtf16(keys.data(), static_cast<qsizetype>(keys.size()))));
  }
  const int id = entry.id;
  connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
  return action;
}

void MainWindow::AddAccelerators() {
  for (const Accelerator& accelerator : Accelerators()) {
    auto* action = new QAction(this);
    action->setShortcut(QKeySequence(
        QString::fromUtf16(accelerator.keys.data(), static_cast<qsizetype>(accelerator.keys.size()))));
    action->setShortcutContext(Qt::WindowShortcut);
    const int id = accelerator.id;
    connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    addAction(action);
  }
}

void MainWindow::RunCommand(int id) {
  CommandGuards guards;
  guards.title_bar_option = command_line_.no_title_bar;
  switch (DecideCommand(id, book_info_, guards)) {
    case CommandAction::kNone:
      break;
    case CommandAction::kToggleSearch:
      SetSearchFormVisible(!SearchFormVisible());
      if (content_view_ != nullptr) {
        content_view_->Relayout();
        ShowSearchTab();
      }
      break;
    case CommandAction::kSetSensor:
      GetUserConfig().SetInt(u"sensor-type", SensorTypeOf(id));
      SaveUserConfigAndReload();
      break;
    case CommandAction::kTogglePipkin:
      GetUserConfig().Toggle(u"pipkin", book_info_.GetBool(u"pipkin", true));
      SaveUserConfigAndReload();
      break;
    case CommandAction::kToggleLargeField:
      // Page assembly then prefers the other page file.
      session_.page().large_field = !session_.page().large_field;
      session_.navigation().Reload();
      break;
    case CommandAction::kToggleFullScreen:
      full_screen_ = !full_screen_;
      if (full_screen_) showMaximized();
      ApplyWindowMode(LayoutFlags(full_screen_, chrome_.normal_flags));
      break;
    case CommandAction::kHideContent:
      content_width_.ToggleMode(kContentHidden);
      ApplyContentCommand();
      break;
    case CommandAction::kWideContent:
      content_width_.ToggleMode(kContentWide);
      ApplyContentCommand();
      break;
    case CommandAction::kCycleContent:
      content_width_.CycleMode();
      ApplyContentCommand();
      break;
    case CommandAction::kToggleMenu:
      OnHiddenMenuRequested();
      break;
    case CommandAction::kReturn:
      session_.navigation().GoOut(1);
      break;
    case CommandAction::kFontLevel:
      font_level_ = FontLevelOf(id);
      GetUserConfig().SetInt(u"font-level", font_level_);
      SaveUserSettings();
      ApplyFontLevel();
      break;
    case CommandAction::kStatistics:
      OpenAnswerReport();
      break;
    case CommandAction::kPrint:
      PrintPage();
      break;
    case CommandAction::kBookmark:
      MarkPage(MarkOperation::kBookmark);
      break;
    case CommandAction::kMarkPassage:
      MarkPage(MarkOperation::kPassage);
      break;
    case CommandAction::kAddToSummary:
      MarkPage(MarkOperation::kSummaryEntry);
      break;
    case CommandAction::kDeleteMark:
      DeleteMark(content_view_ != nullptr ? content_view_->marks_tree()->chosen_mark() : std::nullopt);
      break;
    case CommandAction::kSummary:
      OpenSummary();
      break;
    case CommandAction::kNotes:
      EditNotes();
      break;
    case CommandAction::kCopy:
      page_pane_->html_view()->page()->triggerAction(QWebEnginePage::Copy);
      break;
    case CommandAction::kLoadMarks:
      ChooseMarksFile(false);
      break;
    case CommandAction::kSaveMarks:
      ChooseMarksFile(true);
      break;
    case CommandAction::kParentMessage:
      ShowMessage(u"Parent Options", u"");
      break;
    case CommandAction::kOptionsDialog:
      RunAsAdult(AdultAction::kSettings, [this] { OpenSettingsDialog(); });
      break;
    case CommandAction::kTurnOff:
      RunAsAdult(AdultAction::kShutDown, [this] { ConfirmShutDown(this); });
      break;
    case CommandAction::kExit:
      RunAsAdult(AdultAction::kExit, [this] {
        close_allowed_ = true;
        close();
      });
      break;
    case CommandAction::kAudioOpen:
      OpenMusicFile();
      break;
    case CommandAction::kAudioStart:
      if (!music_.Start()) OpenMusicFile();
      break;
    case CommandAction::kAudioStop:
      music_.Stop();
      break;
    case CommandAction::kVolume:
      music_.SetVolumeStep(VolumeOf(id));
      break;
    case CommandAction::kHelp:
    case CommandAction::kHelpPage:
      ShowHelpOrExplain(HelpPageOf(id));
      break;
    case CommandAction::kSeries:
      OpenSeries();
      break;
    case CommandAction::kHardware:
      ShowHardwareInfo();
      break;
    case CommandAction::kRestartAdmin:
      RestartAsAdministrator();
      break;
  }
  UpdateMenuMarks();
}

void MainWindow::SaveUserSettings() {
  if (!SaveUserConfig()) std::fprintf(stderr, "lumiread: cannot save %s\n", UserConfigPath().c_str());
}

void MainWindow::SaveUserConfigAndReload() {
  SaveUserSettings();
  session_.navigation().Reload();
}

void MainWindow::ApplyContentCommand() {
  ApplyContentWidth();
  if (isVisible()) ApplyWindowMode(LayoutFlags(full_screen_, chrome_.normal_flags));
}

void MainWindow::UpdateMenuMarks() {
  if (menu_items_.empty()) return;
  MenuMarks marks;
  ReadStoredMarks(GetUserConfig(), book_info_, marks);
  ReadContentMarks(content_width_, marks);
  marks.large_field = session_.page().large_field;
  marks.full_screen = full_screen_;
  marks.font_level = font_level_;
  lumiread::UpdateMenuMarks(menu_, marks);
  for (const auto& [id, action] : menu_items_) {
    const MenuEntry* entry = menu_.Find(id);
    action->setChecked(entry->checked);
    action->setText(QString::fromStdU16String(entry->label));
  }
}

void MainWindow::ApplyFontLevel() {
  const double zoom = FontZoomPercent(font_level_) / 100.0;
  page_pane_->html_view()->setZoomFactor(zoom);
  if (content_view_ == nullptr) return;
  QFont font = content_font_;
  if (font.pixelSize() > 0) {
    font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * zoom + 0.5)));
  } else {
    font.setPointSizeF(font.pointSizeF() * zoom);
  }
  content_view_->contents_tree()->setFont(font);
}

void MainWindow::OpenMusicFile() {
  const QString path = QFileDialog::getOpenFileName(this, tr("Открыть"), QString(), tr("MP3 (*.mp3)"));
  if (!path.isEmpty()) music_.PlayChosenFile(path.toStdString());
}

void MainWindow::OpenSeries() {
  const SeriesPlan plan = PlanSeries(book_info_);
  if (!plan.force_link && ShowHelp(u"sk.htm")) return;
  if (!plan.link.empty() && !OpenFile(Utf16ToUtf8(plan.link)))
    std::fprintf(stderr, "lumiread: cannot open %s\n", Utf16ToUtf8(plan.link).c_str());
}

void MainWindow::ShowHardwareInfo() {
  // A missing file gives an empty text.
  const FileBuffer bytes = ReadWholeFile(HardwareInfoPath(command_line_.program_folder));
  ShowMessage(HardwareInfoText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())),
              u"Информация об оборудовании");
}

void MainWindow::RestartAsAdministrator() {
  if (IsAdministrator()) {
    ShowMessage(u"Программа уже запущена от имени администратора", u"Информация");
    return;
  }
  const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
  if (pkexec.isEmpty()) {
    ShowMessage(
        tr("Перезапуск от имени администратора невозможен: в системе нет программы pkexec.").toStdU16String(),
        u"Информация");
    return;
  }
  std::vector<std::string> own;
  const QStringList own_arguments = QCoreApplication::arguments();
  for (qsizetype i = 1; i < own_arguments.size(); ++i) own.push_back(own_arguments[i].toStdString());
  own.push_back("/admin");
  own.push_back("/nosplash");
  const std::vector<std::string> arguments =
      ElevatedRestartArguments(command_line_.program_path, own, qEnvironmentVariable("DISPLAY").toStdString(),
                               qEnvironmentVariable("XAUTHORITY").toStdString());
  if (!StartProgram(pkexec.toStdString(), arguments)) {
    ShowMessage(tr("Не удалось запустить pkexec.").toStdU16String(), u"Информация");
    return;
  }
  quitting_ = true;
  close();
  QCoreApplication::quit();
}

void MainWindow::RunAsAdult(AdultAction action, const std::function<void()>& then) {
  if (!NeedsAdultPassword(action, adult_password_.IsSet(), command_line_.turn_off_mode)) {
    then();
    return;
  }
  // One question at a time: a second gesture or command while it is open asks nothing more.
  if (password_dialog_ != nullptr && password_dialog_->isVisible()) {
    password_dialog_->raise();
    return;
  }
  password_dialog_ = new PasswordDialog(adult_password_, password_attempts_, this);
  password_dialog_->setAttribute(Qt::WA_DeleteOnClose);
  connect(password_dialog_, &QDialog::accepted, this, then);
  password_dialog_->open();
}

void MainWindow::OpenSettingsDialog() {
  auto* dialog = new SettingsDialog(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &SettingsDialog::ChangePasswordRequested, this, [this, dialog] {
    auto* change = new ChangePasswordDialog(adult_password_, dialog);
    change->setAttribute(Qt::WA_DeleteOnClose);
    change->open();
  });
  connect(dialog, &SettingsDialog::FileManagerRequested, this, &MainWindow::OpenFileManager);
  connect(dialog, &SettingsDialog::ShutDownRequested, this, [this, dialog] { ConfirmShutDown(dialog); });
  dialog->open();
}

void MainWindow::OpenFileManager() {
  // The desktop's default program for a folder is its file manager.
  const std::string home = QDir::homePath().toStdString();
  if (!OpenWithDefaultProgram(home)) std::fprintf(stderr, "lumiread: cannot open %s\n", home.c_str());
}

void MainWindow::ConfirmShutDown(QWidget* owner) {
  if (messages_ == MessageOutput::kStderr) {
    ShowMessage(u"the computer is not shut down in a headless run", u"Выключение");
    return;
  }
  auto* box = new QMessageBox(QMessageBox::Warning, tr("Подтверждение"), tr("Выключить компьютер?"),
                              QMessageBox::Yes | QMessageBox::No, owner);
  box->setAttribute(Qt::WA_DeleteOnClose);
  connect(box, &QMessageBox::buttonClicked, this, [this, box](QAbstractButton* button) {
    if (box->standardButton(button) == QMessageBox::Yes) PowerOff(box->parentWidget());
  });
  box->open();
}

void MainWindow::PowerOff(QWidget* owner) {
  const PowerOffAnswer answer = PowerOffComputer(*power_);
  // Accepted: the system closes the player as it shuts down.
  if (answer.result == PowerOffResult::kRequested) return;
  const QString reason =
      answer.detail.empty() ? tr("система не ответила или отказала") : QString::fromStdString(answer.detail);
  // Owned by the owner of the question: a box of the main window would be blocked while
  // the settings dialog is open.
  auto* box = new QMessageBox(QMessageBox::Warning, tr("Выключение"),
                              tr("Компьютер не выключен (%1). Программа продолжает работу.").arg(reason),
                              QMessageBox::Ok, owner);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

bool MainWindow::ShowHelp(std::u16string_view page) {
  if (!help_window_) {
    const std::string name = HelpFileName(book_info_.GetString(u"help-file", u"ru.chm"));
    if (name.empty() || GetRunFolder().empty()) return false;
    const FileBuffer bytes = book_.ReadFile(u"/help/" + Utf8ToUtf16(name));
    if (!bytes) return false;
    // chmlib reads a file by name: the help file goes into this run's folder, removed with it.
    // Only this run writes there, so a file already present is the one an earlier call wrote.
    const std::string path = GetRunFolder() + name;
    FoldersError error = FoldersError::kNone;
    if (!WriteNewFile(path, bytes.data(), bytes.size(), &error) && error != FoldersError::kExists)
      return false;
    std::unique_ptr<ChmHelp> help = ChmHelp::Open(path);
    if (!help) return false;
    help_window_ = std::make_unique<HelpWindow>(std::move(help), windowTitle());
  }
  help_window_->ShowPage(page.empty() ? std::string() : HelpObjectPath("html/" + Utf16ToUtf8(page)));
  help_window_->showMaximized();
  help_window_->raise();
  help_window_->activateWindow();
  return true;
}

void MainWindow::ShowHelpOrExplain(std::u16string_view page) {
  if (ShowHelp(page)) return;
  ShowMessage(tr("Справка этой книги не может быть показана: в книге нет файла справки, или он повреждён.")
                  .toStdU16String(),
              u"Ошибка");
}

// Every connection of the window, in the order of a page change: a tree click waits for the
// deferred-selection timer, navigation makes the entry current, the page is assembled after
// that move returns, the browser asks about every address synchronously and reports the
// completed load. Queued connections run a command after the event that caused it, as the
// reader's quick tree clicks must assemble one page.
void MainWindow::ConnectSignals() {
  if (content_view_ != nullptr) {
    connect(
        content_view_, &ContentView::EntrySelected, this,
        [this](ContentNode* entry) { OnSelectionPending(entry); }, Qt::QueuedConnection);
    connect(
        content_view_, &ContentView::AnswerSelected, this,
        [this](const AnswerEntry* entry) { OnSelectionPending(entry); }, Qt::QueuedConnection);
    connect(
        content_view_->search_pane(), &SearchPane::ResultChosen, this,
        [this](ContentNode* entry, const QStringList& words) { OnSearchResultChosen(entry, words); },
        Qt::QueuedConnection);
    MarksTree* marks = content_view_->marks_tree();
    connect(marks, &MarksTree::MarkChosen, this, &MainWindow::OnMarkChosen, Qt::QueuedConnection);
    connect(marks, &MarksTree::NoteRequested, this, &MainWindow::EditMarkNote, Qt::QueuedConnection);
    connect(
        marks, &MarksTree::DeleteRequested, this, [this](size_t index) { DeleteMark(index); },
        Qt::QueuedConnection);
    // Only the reader's drags count as a new width; the window's own sizes do not.
    connect(splitter_, &QSplitter::splitterMoved, this, &MainWindow::OnContentPaneDragged);
  }
  connect(this, &MainWindow::EntryCurrent, this, &MainWindow::AssemblePage, Qt::QueuedConnection);

  HtmlView* html = page_pane_->html_view();
  // The question before an address opens needs its answer at once: not a queued signal.
  html->SetAddressFilter([this](const std::u16string& address) { return OnBeforeNavigation(address); });
  connect(html, &HtmlView::NavigationCompleted, this, &MainWindow::OnNavigationCompleted,
          Qt::QueuedConnection);
  connect(html, &HtmlView::DocumentCompleted, this, &MainWindow::OnDocumentCompleted, Qt::QueuedConnection);
  connect(html, &QWebEngineView::printFinished, this, &MainWindow::OnPrintFinished);
  for (MovieWindow* movie : page_pane_->movies()) {
    // Movie windows signal from the event loop already.
    connect(movie, &MovieWindow::CommandSent, this, &MainWindow::OnMovieCommand);
    // What navigation does not take stays inside: a movie opens nothing outside the book.
    connect(movie, &MovieWindow::AddressOpened, this, [this, movie](const std::u16string& address) {
      if (!session_.addresses().HandleUrl(address)) {
        LogRefusedAddress(movie->page()->url(), QString::fromStdU16String(address));
      }
    });
  }
  connect(page_pane_, &PagePane::HiddenMenuRequested, this, &MainWindow::OnHiddenMenuRequested,
          Qt::QueuedConnection);

  deferred_selection_timer_.setSingleShot(true);
  connect(&deferred_selection_timer_, &QTimer::timeout, this, &MainWindow::OnDeferredSelection);
  connect(&answer_poll_timer_, &QTimer::timeout, this, &MainWindow::OnAnswerPoll);
  connect(&screen_update_timer_, &QTimer::timeout, page_pane_, &PagePane::RepairBlankPage);
  start_delay_timer_.setSingleShot(true);
  connect(&start_delay_timer_, &QTimer::timeout, this, &MainWindow::ShowWindow);
  connect(&focus_watch_timer_, &QTimer::timeout, this, &MainWindow::OnFocusWatch);
  relayout_timer_.setSingleShot(true);
  if (splitter_ != nullptr) connect(&relayout_timer_, &QTimer::timeout, splitter_, &QSplitter::refresh);
}

void MainWindow::StartTimers() {
  answer_poll_timer_.start(kAnswerPollMs);
  if (setup_.focus_watch) focus_watch_timer_.start(kFocusWatchMs);
  if (setup_.screen_update) screen_update_timer_.start(kScreenUpdateMs);
}

bool MainWindow::OpenFirstPage(const std::u16string& goto_path) {
  return session_.OpenFirstPage(goto_path, command_line_.start);
}

void MainWindow::OnSelectionPending(const PendingSelection& selection) {
  selection_.Select(selection);
  deferred_selection_timer_.start(kDeferredSelectionMs);
}

void MainWindow::OnDeferredSelection() {
  const std::optional<PendingSelection> pending = selection_.Take();
  if (!pending) return;
  if (ContentNode* const* entry = std::get_if<ContentNode*>(&*pending)) {
    session_.navigation().SelectNode(*entry);
  } else if (const auto text = AnswerText(std::get<const AnswerEntry*>(*pending))) {
    ShowMessage(Cp1251ToUtf16(*text), windowTitle().toStdU16String());
  }
}

void MainWindow::AssemblePage(const ContentNode* entry) {
  page_document_shown_ = false;
  ++pages_assembled_;
  assembled_entry_ = entry;
  assembler_->AssemblePage(entry);
}

void MainWindow::OnNavigationCompleted() {
  assembler_->NavigationComplete();
  // The engine may reset the zoom for a new document; the reader's level stays.
  page_pane_->html_view()->setZoomFactor(FontZoomPercent(font_level_) / 100.0);
}

void MainWindow::OnDocumentCompleted() {
  page_document_shown_ = true;
  ++documents_completed_;
  if (!pending_highlight_.isEmpty()) page_pane_->html_view()->findText(std::exchange(pending_highlight_, {}));
  emit DocumentShown();
}

bool MainWindow::OnBeforeNavigation(const std::u16string& address) {
  return session_.addresses().HandleUrl(address);
}

void MainWindow::OnMovieCommand(const std::string& command) {
  session_.addresses().HandleMovieMessage(command);
  RefreshStatistics();
}

void MainWindow::OnAnswerPoll() {
  if (page_pane_->ShowsHtml()) ReadPageAnswer();
  music_.Tick();
}

void MainWindow::ReadPageAnswer() {
  // Only the document of the page last assembled: an earlier page's answer must never be
  // stored under the entry that has just become current.
  if (!page_document_shown_ || !session_.page().is_html_page) return;
  const int page = pages_assembled_;
  page_pane_->html_view()->GetElementValue(u"fStoreInfo", [this, page](std::u16string value) {
    // A page without the element (or with an empty one) has no answer; it must not wipe the
    // stored one.
    if (page == pages_assembled_ && page_document_shown_ && !value.empty()) StoreAnswer(value);
  });
}

void MainWindow::PrintPage() {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  // Qt's dialog offers the printers and printing to a PDF file.
  QPrintDialog dialog(printer.get(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  PrintPageTo(std::move(printer));
}

void MainWindow::PrintPageTo(std::unique_ptr<QPrinter> printer) {
  // One print at a time: the engine prints in the background and needs the printer until it
  // reports the end.
  if (printer_ != nullptr) return;
  printer_ = std::move(printer);
  if (page_pane_->ShowsHtml()) {
    page_pane_->html_view()->print(printer_.get());
    return;
  }
  // A movie page prints as the reader sees it.
  const QPixmap shot = page_pane_->grab();
  bool printed = false;
  {
    QPainter painter;
    if (painter.begin(printer_.get()) && !shot.isNull()) {
      const QRect area = painter.viewport();
      const QSize size = shot.size().scaled(area.size(), Qt::KeepAspectRatio);
      painter.setViewport(area.x(), area.y(), size.width(), size.height());
      painter.setWindow(shot.rect());
      painter.drawPixmap(0, 0, shot);
      printed = painter.end();
    }
  }
  OnPrintFinished(printed);
}

void MainWindow::OnPrintFinished(bool printed) {
  printer_.reset();
  if (!printed) ShowMessage(tr("Страницу напечатать не удалось.").toStdU16String(), u"Печать");
  emit PagePrinted(printed);
}

void MainWindow::OnSearchResultChosen(ContentNode* entry, const QStringList& words) {
  // The engine highlights one string at a time: the hit's first word.
  OpenEntryHighlighting(entry, words.value(0));
}

void MainWindow::OpenEntryHighlighting(ContentNode* entry, const QString& text) {
  pending_highlight_ = text;
  if (entry == session_.contents().current()) {
    page_pane_->html_view()->findText(std::exchange(pending_highlight_, {}));
  } else {
    OnSelectionPending(entry);
  }
}

void MainWindow::OpenMarks() {
  MarksError error = MarksError::kNone;
  const std::string path = MarksPath(GetDataFolder(), BookFileStem());
  marks_store_ = MarksStore::Open(path, &error);
  if (!marks_store_) {
    std::fprintf(stderr, "lumiread: marks %s: %s; this run's marks are not kept\n", path.c_str(),
                 DescribeMarksError(error).c_str());
  } else if (const auto& aside = marks_store_->set_aside()) {
    // Said once at start, in the log: the reader's marks start anew, the old file is whole.
    std::fprintf(stderr, "lumiread: %s, kept as %s; the book's marks start anew\n",
                 DescribeMarksError(aside->reason).c_str(), aside->kept_as.c_str());
  }
}

void MainWindow::MarkPage(MarkOperation operation) {
  MarkedPage page;
  if (const ContentNode* entry = session_.contents().current()) {
    page.path = session_.contents().GetTitlePath(entry);
    page.title = entry->title;
  }
  if (page_pane_->ShowsHtml())
    page.selection = page_pane_->html_view()->page()->selectedText().toStdU16String();
  const AddResult result = AddMark(EditableMarks(), operation, page, std::time(nullptr));
  const QString message = QString::fromStdU16String(std::u16string(AddMessage(operation, result)));
  if (result != AddResult::kAdded) {
    ShowMessage(message.toStdU16String(), u"Пометки");
    return;
  }
  statusBar()->showMessage(message, kStatusMessageMs);
  OnMarksEdited();
}

void MainWindow::DeleteMark(std::optional<size_t> chosen) {
  if (!lumiread::DeleteMark(EditableMarks(), chosen)) {
    ShowMessage(std::u16string(kNothingChosenMessage), u"Пометки");
    return;
  }
  OnMarksEdited();
}

void MainWindow::OnMarkChosen(size_t index) {
  if (index >= marks().marks.size()) return;
  const MarkTarget target = TargetOf(marks().marks[index]);
  ContentNode* entry = session_.contents().Find(target.path);
  if (entry == nullptr) {
    ShowMessage(MissingPageMessage(target.path), u"Пометки");
    return;
  }
  OpenEntryHighlighting(entry, QString::fromStdU16String(target.highlight));
}

void MainWindow::EditMarkNote(size_t index) {
  if (index >= marks().marks.size()) return;
  const Mark& mark = marks().marks[index];
  auto* dialog = new TextDialog(tr("Заметка"), QString::fromStdU16String(MarkItemLabel(mark)),
                                QString::fromStdU16String(mark.note), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The mark is found again by what it is: the list may have changed while the dialog was open.
  connect(dialog, &QDialog::accepted, this, [this, dialog, kept = mark] {
    for (Mark& m : EditableMarks().marks) {
      if (m.kind == kept.kind && m.path == kept.path && m.text == kept.text) {
        m.note = dialog->text().toStdU16String();
        OnMarksEdited();
        return;
      }
    }
  });
  dialog->open();
}

void MainWindow::OpenSummary() {
  if (summary_dialog_ == nullptr) {
    summary_dialog_ = new SummaryDialog(this);
    summary_dialog_->setAttribute(Qt::WA_DeleteOnClose);
    connect(summary_dialog_, &SummaryDialog::EntryDeleteRequested, this, [this](size_t index) {
      std::vector<SummaryEntry>& summary = EditableMarks().summary;
      if (index >= summary.size()) return;
      summary.erase(summary.begin() + static_cast<std::ptrdiff_t>(index));
      OnMarksEdited();
    });
    summary_dialog_->ShowSummary(marks());
  }
  summary_dialog_->show();
  summary_dialog_->raise();
  summary_dialog_->activateWindow();
}

void MainWindow::EditNotes() {
  auto* dialog = new TextDialog(tr("Заметки"), tr("Заметки к книге «%1»:").arg(windowTitle()),
                                QString::fromStdU16String(marks().notes), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    EditableMarks().notes = dialog->text().toStdU16String();
    OnMarksEdited();
  });
  dialog->open();
}

void MainWindow::ChooseMarksFile(bool save) {
  const MarksFileChoice choice = save ? SaveMarksChoice(windowTitle().toStdU16String()) : LoadMarksChoice();
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  auto* dialog = new QFileDialog(this, QString::fromStdU16String(choice.caption),
                                 QDir(folder).filePath(QString::fromStdU16String(choice.file_name)),
                                 QString::fromStdU16String(choice.filter));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (save) dialog->setDefaultSuffix(QStringLiteral("json"));
  connect(dialog, &QFileDialog::fileSelected, this, [this, save](const QString& path) {
    if (save) {
      SaveMarksTo(path);
    } else {
      LoadMarksFrom(path);
    }
  });
  dialog->open();
}

bool MainWindow::SaveMarksTo(const QString& path) {
  MarksError error = MarksError::kNone;
  if (!SaveMarksFile(path.toStdString(), marks(), &error)) {
    ShowMessage(MarksFileMessage(error, path.toStdU16String()), u"Пометки");
    return false;
  }
  statusBar()->showMessage(tr("Пометки сохранены в %1").arg(path), kStatusMessageMs);
  return true;
}

bool MainWindow::LoadMarksFrom(const QString& path) {
  BookMarks loaded;
  MarksError error = MarksError::kNone;
  if (!LoadMarksFile(path.toStdString(), loaded, &error)) {
    ShowMessage(MarksFileMessage(error, path.toStdU16String()), u"Пометки");
    return false;
  }
  BookMarks& marks = EditableMarks();
  const size_t marks_before = marks.marks.size();
  const size_t entries_before = marks.summary.size();
  MergeMarks(marks, loaded);
  statusBar()->showMessage(QString::fromStdU16String(LoadedMessage(marks.marks.size() - marks_before,
                                                                   marks.summary.size() - entries_before)),
                           kStatusMessageMs);
  OnMarksEdited();
  return true;
}

void MainWindow::OnMarksEdited() {
  MarksError error = MarksError::kNone;
  if (marks_store_ && !marks_store_->Save(&error)) {
    ShowMessage(MarksFileMessage(error, Utf8ToUtf16(marks_store_->path())), u"Пометки");
  }
  if (content_view_ != nullptr) content_view_->marks_tree()->ShowMarks(marks());
  if (summary_dialog_ != nullptr) summary_dialog_->ShowSummary(marks());
  emit MarksChanged();
}

void MainWindow::ShowSearchTab() {
  const std::vector<ContentView::Page>& pages = content_view_->tab_pages();
  const auto tab = std::find(pages.begin(), pages.end(), ContentView::kSearchPage);
  if (tab != pages.end()) {
    content_view_->tab_bar()->setCurrentIndex(static_cast<int>(tab - pages.begin()));
  } else {
    content_view_->ShowPage(ContentView::kSearchPage);
  }
  content_view_->search_pane()->FocusQuery();
}

void MainWindow::OnFocusWatch() {
  // With the contents pane hidden the keys belong to the page, not to the hidden tree.
  if (session_.page().is_html_page && content_view_ != nullptr && content_width_.mode() != kContentHidden &&
      page_pane_->html_view()->isAncestorOf(focusWidget())) {
    content_view_->contents_tree()->setFocus();
  }
}

void MainWindow::OnContentPaneDragged() {
  if (!isMinimized() && content_width_.OnUserWidth(splitter_->sizes().value(0))) ApplyContentWidth();
  UpdateMenuMarks();
}

void MainWindow::OnHiddenMenuRequested() {
  const std::optional<bool> shown = menu_bar_.Toggled();
  if (!shown) return;
  if (*shown) {
    RunAsAdult(AdultAction::kRevealMenu, [this] { SetMenuBarShown(true); });
  } else {
    SetMenuBarShown(false);
  }
}

void MainWindow::SetMenuBarShown(bool shown) {
  menu_bar_.Set(shown);
  menuBar()->setVisible(menu_bar_.shown());
}

void MainWindow::ShowWindow() { ApplyWindowMode(LayoutFlags(full_screen_, chrome_.normal_flags)); }

void MainWindow::StoreAnswer(const std::u16string& text) {
  session_.addresses().HandleStoreInfo(text);
  RefreshStatistics();
  emit AnswerTaken();
}

void MainWindow::RefreshStatistics() {
  const AnswerLog& answers = session_.answers();
  if (rendered_answers_ == answers.entries().size()) return;
  rendered_answers_ = answers.entries().size();
  const AnswerReport report = BuildAnswerReport(session_.history());
  if (report_window_ != nullptr) report_window_->ShowReport(report, HistoryNotice(session_.journal()));
  if (content_view_ == nullptr) return;
  // Earlier runs first, then this one.
  std::vector<const AnswerLog*> logs;
  for (const AnswerLog& log : session_.earlier_logs()) logs.push_back(&log);
  logs.push_back(&answers);
  content_view_->statistics_tree()->Show(logs);
  std::set<std::u16string> right;
  for (const ExerciseReport& exercise : report.exercises) {
    if (exercise.right > 0) right.insert(exercise.page_path);
  }
  for (const ContentNode& node : session_.contents().nodes()) {
    ContentsTree::MarkAnsweredRight(node.tree_item, right.contains(session_.contents().GetTitlePath(&node)));
  }
}

void MainWindow::OpenAnswerReport() {
  if (report_window_ == nullptr) {
    report_window_ = new AnswerReportWindow(this);
    report_window_->setAttribute(Qt::WA_DeleteOnClose);
    report_window_->ShowReport(BuildAnswerReport(session_.history()), HistoryNotice(session_.journal()));
  }
  report_window_->show();
  report_window_->raise();
  report_window_->activateWindow();
}

void MainWindow::ApplyContentWidth() {
  if (splitter_ == nullptr) return;
  const ContentColumn column = content_width_.Column(book_info_.GetBool(u"content", true));
  const QList<int> sizes = splitter_->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  // A minimum wider than the window stands for "no contents column at all".
  content_view_->setVisible(column.minimum <= total || total == 0);
  splitter_->setSizes({column.width, std::max(0, total - column.width)});
  if (column.width == 0 && content_view_->isAncestorOf(focusWidget())) page_pane_->FocusPage();
  relayout_timer_.start(kRelayoutMs);
  UpdateMenuMarks();
}

void MainWindow::ApplyWindowMode(uint8_t flags) {
  WindowModeInput input;
  input.flags = flags;
  input.monitor = command_line_.monitor;
  const QList<QScreen*> screens = QGuiApplication::screens();
  for (QScreen* screen : screens)
    input.screens.push_back({ToRect(screen->geometry()), ToRect(screen->availableGeometry())});
  input.primary = std::max<int>(0, screens.indexOf(QGuiApplication::primaryScreen()));
  input.content_hidden = splitter_ != nullptr && content_width_.mode() == kContentHidden;
  input.maximised = isMaximized();
  input.first_show = first_show_;
  const WindowModePlan plan = PlanWindowMode(input);
  first_show_ = plan.first_show;

  Qt::WindowFlags window_flags = windowFlags();
  window_flags.setFlag(Qt::FramelessWindowHint, !plan.title_bar);
  if (plan.topmost) window_flags.setFlag(Qt::WindowStaysOnTopHint, *plan.topmost);
  const bool was_visible = isVisible();
  if (window_flags != windowFlags()) setWindowFlags(window_flags);  // hides the window
  menuBar()->setVisible(menu_bar_.ApplyFlags(flags));
  if (statusBar() != nullptr) statusBar()->setVisible(plan.status_bar);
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
      if (was_visible) show();
      break;
  }
  if (plan.raise) {
    raise();
    activateWindow();
  }
  UpdateMenuMarks();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  const QWidget* client = centralWidget();
  if (client != nullptr && content_width_.OnFrameSize(client->width(), client->height())) ApplyContentWidth();
  session_.navigation().ShowCurrent();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The program's own ends set quitting_ first; a termination signal ends the event loop
  // whether or not this close goes through.
  if (close_allowed_ || quitting_ ||
      !NeedsAdultPassword(AdultAction::kExit, adult_password_.IsSet(), command_line_.turn_off_mode)) {
    QMainWindow::closeEvent(event);
    return;
  }
  event->ignore();
  RunAsAdult(AdultAction::kExit, [this] {
    close_allowed_ = true;
    close();
  });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && widget->window() == this && FilterKeyEvent(static_cast<QKeyEvent&>(*event)))
      return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::FilterKeyEvent(QKeyEvent& key) {
  const int virtual_key = VirtualKeyOf(key.key());
  if (virtual_key == 0) return false;
  // The movie stage holds the page movie and the button movies; a key goes to the one focused.
  QWidget* stage = page_pane_->movie_stage();
  const KeyDecision decision = FilterKey(virtual_key, PageKeySettingsFrom(session_.page().page_settings),
                                         stage->isAncestorOf(QApplication::focusWidget()));
  if (!decision.redirect_to_movie) return false;
  page_pane_->main_movie()->Focus();
  // The movie's player reads Enter as the key the page expects; the key goes on as typed.
  QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : stage;
  QCoreApplication::postEvent(target, new QKeyEvent(key.type(), key.key(), key.modifiers(), key.text(),
                                                    key.isAutoRepeat(), key.count()));
  return true;
}

void MainWindow::PlayWave(std::string_view wave_image) {
  GetWavePlayer().Play(std::span(reinterpret_cast<const uint8_t*>(wave_image.data()), wave_image.size()));
}

bool MainWindow::OpenFile(const std::string& path) { return OpenWithDefaultProgram(path); }

void MainWindow::ShowMessage(const std::u16string& text, const std::u16string& caption) {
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

SettingsStore& MainWindow::BookState() { return GetBookState(); }

void MainWindow::SaveBookState() {
  if (!lumiread::SaveBookState()) std::fprintf(stderr, "lumiread: cannot save %s\n", BookStatePath().c_str());
}

void MainWindow::HideContentPane() {
  content_width_.ApplyPageRequest(kContentHidden);
  ApplyContentWidth();
  if (isVisible()) ApplyWindowMode(LayoutFlags(full_screen_, chrome_.normal_flags));
}

void MainWindow::ShowContentPane() {
  content_width_.ApplyPageRequest(kContentNormal);
  ApplyContentWidth();
  if (isVisible()) ApplyWindowMode(LayoutFlags(full_screen_, chrome_.normal_flags));
}

}  // namespace lumiread
