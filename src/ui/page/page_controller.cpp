#include "ui/page/page_controller.h"

#include <QCheckBox>
#include <QDir>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWidget>
#include <utility>

#include "app/settings_store.h"
#include "session/book_session.h"
#include "stats/answer_tree.h"
#include "text/text_codec.h"
#include "ui/commands/command_dispatcher.h"
#include "ui/page/history_controller.h"
#include "ui/report/file_dialog.h"
#include "ui/report/reporter.h"
#include "ui/views/content_view.h"
#include "ui/views/page_pane.h"
#include "ui/views/search_view.h"
#include "ui/web/closed_profile.h"
#include "ui/web/html_view.h"

namespace lumiread {

PageController::PageController(QWidget& window, BookSession& session, PagePane& pane,
                               ContentView* content_view, const PageServices& services,
                               SettingsStore& user_config, std::function<void()> save_user_config,
                               Reporter& reporter, CommandDispatcher& commands, const Settings& settings)
    : window_(window),
      session_(session),
      pane_(pane),
      user_config_(user_config),
      save_user_config_(std::move(save_user_config)),
      reporter_(reporter),
      settings_(settings),
      assembler_(std::make_unique<PageAssembler>(services, session.page())),
      // A page of the history opens as a tree click does.
      history_(std::make_unique<HistoryController>(
          window, commands, [this](ContentNode* entry) { OnSelectionPending(entry); })) {
  pane_.SetMovieLoader([this](std::string_view name) { return assembler_->ReadPageFile(name); });

  commands.On(CommandId::kCopy, [this] { pane_.html_view()->page()->triggerAction(QWebEnginePage::Copy); });
  commands.On(CommandId::kPrint, [this] { PrintPage(); });
  const auto toggle_large_field = [this] {
    // Page assembly then prefers the other page file.
    session_.page().large_field = !session_.page().large_field;
    session_.navigation().Reload();
  };
  commands.On(CommandId::kPageSize, toggle_large_field);
  commands.On(CommandId::kMainPageSize, toggle_large_field);
  commands.On(CommandId::kPipkin, [this] {
    user_config_.Toggle(u"pipkin", session_.book_info().GetBool(u"pipkin", true));
    SaveAndReload();
  });
  commands.OnEach<InputSurface>([this](const InputSurface& surface) {
    user_config_.SetInt(u"sensor-type", surface.type);
    SaveAndReload();
  });
  const auto go_up = [this] { session_.navigation().GoOut(1); };
  commands.On(CommandId::kReturn, go_up);
  commands.On(CommandId::kMainReturn, go_up);
  commands.AddMarks([this](MenuMarks& marks) { marks.large_field = session_.page().large_field; });

  ConnectViews(content_view);
  deferred_selection_timer_.setSingleShot(true);
  connect(&deferred_selection_timer_, &QTimer::timeout, this, &PageController::OnDeferredSelection);
  connect(&screen_update_timer_, &QTimer::timeout, &pane_, &PagePane::RepairBlankPage);
  prepare_movies_timer_.setSingleShot(true);
  connect(&prepare_movies_timer_, &QTimer::timeout, pane_.movie_stage(), &MovieStage::Prepare);
  if (settings_.screen_update) screen_update_timer_.start(kScreenUpdateMs);
}

PageController::~PageController() = default;

// The connections in the order of a page change: a tree click waits for the deferred-selection
// timer, the page is assembled, the browser asks about every address synchronously and reports
// the completed load. Queued connections run after the event that caused them, as the reader's
// quick tree clicks must assemble one page.
void PageController::ConnectViews(ContentView* content_view) {
  if (content_view != nullptr) {
    connect(
        content_view, &ContentView::EntrySelected, this,
        [this](ContentNode* entry) { OnSelectionPending(entry); }, Qt::QueuedConnection);
    connect(
        content_view, &ContentView::AnswerSelected, this,
        [this](const AnswerEntry* entry) { OnSelectionPending(entry); }, Qt::QueuedConnection);
    // The engine highlights one string at a time: the hit's first word.
    connect(
        content_view->search_pane(), &SearchPane::ResultChosen, this,
        [this](ContentNode* entry, const QStringList& words) {
          OpenEntryHighlighting(entry, words.value(0));
        },
        Qt::QueuedConnection);
  }
  HtmlView* html = pane_.html_view();
  // The question before an address opens needs its answer at once: not a queued signal.
  html->SetAddressFilter(
      [this](const std::u16string& address) { return session_.addresses().HandleUrl(address); });
  connect(
      html, &HtmlView::NavigationCompleted, this,
      [this] {
        assembler_->NavigationComplete();
        emit NavigationDone();
      },
      Qt::QueuedConnection);
  connect(html, &HtmlView::DocumentCompleted, this, &PageController::OnDocumentCompleted,
          Qt::QueuedConnection);
  connect(html, &QWebEngineView::printFinished, this, &PageController::OnPrintFinished);
  connect(html, &HtmlView::HistoryAsked, history_.get(), &HistoryController::Move, Qt::QueuedConnection);
  for (MovieWindow* movie : pane_.movies()) {
    // Movie windows signal from the event loop already.
    connect(movie, &MovieWindow::CommandSent, this, [this](const std::string& command) {
      session_.addresses().HandleMovieMessage(command);
      emit MovieMessageTaken();
    });
    // What navigation does not take stays inside: a movie opens nothing outside the book.
    connect(movie, &MovieWindow::AddressOpened, this, [this, movie](const std::u16string& address) {
      if (!session_.addresses().HandleUrl(address))
        LogRefusedAddress(movie->page()->url(), QString::fromStdU16String(address));
    });
  }
}

void PageController::OnSelectionPending(const PendingSelection& selection) {
  selection_.Select(selection);
  deferred_selection_timer_.start(kDeferredSelectionMs);
}

void PageController::OnDeferredSelection() {
  const std::optional<PendingSelection> pending = selection_.Take();
  if (!pending) return;
  if (ContentNode* const* entry = std::get_if<ContentNode*>(&*pending)) {
    session_.navigation().SelectNode(*entry);
  } else if (const auto text = AnswerText(std::get<const AnswerEntry*>(*pending))) {
    reporter_.Tell(settings_.book_title, QString::fromStdU16String(Cp1251ToUtf16(*text)));
  }
}

void PageController::AssemblePage(const ContentNode* entry) {
  page_document_shown_ = false;
  ++pages_assembled_;
  assembled_entry_ = entry;
  assembler_->AssemblePage(entry);
  // The entry is the current one unless the reader has moved on already (its page follows).
  ContentNode* current = session_.contents().current();
  if (current == entry) history_->Shown(current);
}

void PageController::OnDocumentCompleted() {
  page_document_shown_ = true;
  // While the first page is read, the movie player gets ready: the first movie page then shows
  // at once.
  if (++documents_completed_ == 1) prepare_movies_timer_.start(kPrepareMoviesMs);
  if (!pending_highlight_.isEmpty()) pane_.html_view()->findText(std::exchange(pending_highlight_, {}));
  emit DocumentShown();
}

std::u16string PageController::SelectedText() const {
  return pane_.ShowsHtml() ? pane_.html_view()->page()->selectedText().toStdU16String() : std::u16string();
}

void PageController::OpenEntryHighlighting(ContentNode* entry, const QString& text) {
  pending_highlight_ = text;
  if (entry == session_.contents().current()) {
    pane_.html_view()->findText(std::exchange(pending_highlight_, {}));
  } else {
    OnSelectionPending(entry);
  }
}

void PageController::ReadStoredAnswer(std::function<void(std::u16string)> take) {
  // Only the document of the page last assembled: an earlier page's answer must never be
  // stored under the entry that has just become current.
  if (!pane_.ShowsHtml() || !page_document_shown_ || !session_.page().is_html_page) return;
  const int page = pages_assembled_;
  pane_.html_view()->GetElementValue(u"fStoreInfo",
                                     [this, page, take = std::move(take)](std::u16string value) {
                                       if (page == pages_assembled_ && page_document_shown_ && !value.empty())
                                         take(std::move(value));
                                     });
}

void PageController::PrintPage() {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  // A print to a file is offered in the reader's documents folder, under the book's name; the
  // system's printer, where there is one, stays the one chosen.
  printer->setDocName(settings_.book_title);
  printer->setOutputFileName(QDir(DocumentsFolder()).filePath(settings_.book_title + QStringLiteral(".pdf")));
  printer->setOutputFormat(QPrinter::NativeFormat);
  // Qt's dialog offers the printers and printing to a PDF file; the page's background, which
  // costs ink and hides nothing a worksheet needs, prints only when asked.
  QPrintDialog dialog(printer.get(), &window_);
  auto* options = new QWidget;
  options->setWindowTitle(tr("Страница"));
  auto* background = new QCheckBox(tr("Печатать фон страницы"), options);
  (new QVBoxLayout(options))->addWidget(background);
  dialog.setOptionTabs({options});
  if (dialog.exec() != QDialog::Accepted) return;
  PrintPageTo(std::move(printer), background->isChecked());
}

void PageController::PrintPageTo(std::unique_ptr<QPrinter> printer, bool background) {
  // One print at a time: the engine prints in the background and needs the printer until it
  // reports the end.
  if (printer_ != nullptr) return;
  printer_ = std::move(printer);
  if (pane_.ShowsHtml()) {
    // The engine takes a changed setting at its next turn, so the print waits for that turn.
    pane_.html_view()->page()->settings()->setAttribute(QWebEngineSettings::PrintElementBackgrounds,
                                                        background);
    QTimer::singleShot(0, this, [this] {
      QWebEnginePage* page = pane_.html_view()->page();
      if (printer_->outputFormat() == QPrinter::PdfFormat && !printer_->outputFileName().isEmpty()) {
        // The engine's own PDF keeps the page's text as text (searchable, copyable) and its
        // drawings as vectors; printing through the printer would make a picture of each sheet.
        connect(
            page, &QWebEnginePage::pdfPrintingFinished, this,
            [this](const QString&, bool printed) { OnPrintFinished(printed); }, Qt::SingleShotConnection);
        page->printToPdf(printer_->outputFileName(), printer_->pageLayout(), printer_->pageRanges());
        return;
      }
      pane_.html_view()->print(printer_.get());
    });
    return;
  }
  // A movie page prints as the reader sees it.
  const QPixmap shot = pane_.grab();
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

void PageController::OnPrintFinished(bool printed) {
  const QString file = printer_ != nullptr && printer_->outputFormat() == QPrinter::PdfFormat
                           ? printer_->outputFileName()
                           : QString();
  printer_.reset();
  if (!printed) {
    if (file.isEmpty()) {
      reporter_.Tell(tr("Печать"), tr("Страницу напечатать не удалось."));
    } else if (!reporter_.Interactive()) {
      reporter_.Tell(tr("Печать"), tr("Файл %1 не записан.").arg(file));
    } else {
      // Said where it was tried, and the print dialog offered again: another folder may take it.
      OfferAnotherPlace(&window_, tr("Печать"),
                        tr("Файл %1 не записан: нет доступа к папке или на диске нет места.").arg(file),
                        [this] { PrintPage(); });
    }
  }
  emit PagePrinted(printed);
}

void PageController::SaveAndReload() {
  save_user_config_();
  session_.navigation().Reload();
}

}  // namespace lumiread
