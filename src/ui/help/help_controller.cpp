/*
 * Connects the player's help and series commands to the book's help. The first help command opens
 * the book's help file through OpenBookHelp into a HelpWindow, which is kept and reused. When the
 * book has no help file, the player's own pages show in a second window instead. Other failures
 * tell the reader why and add a log line. The series command prefers the help's "sk.htm" page
 * unless the plan forces the link. A link opens only after it passes DecideSeriesLink and the
 * reader answers a non-modal question.
 */
#include "ui/help/help_controller.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QWidget>

#include "app/settings_store.h"
#include "book/book_source.h"
#include "platform/open_file.h"
#include "text/text_codec.h"
#include "ui/commands/command_dispatcher.h"
#include "ui/help/chm_help.h"
#include "ui/help/help_error.h"
#include "ui/help/help_window.h"
#include "ui/help/player_help.h"
#include "ui/help/series_plan.h"
#include "ui/report/reporter.h"

namespace lumiread {

// window_ is the parent of the series question; the reporter both tells the reader and logs.
HelpController::HelpController(QWidget& window, BookSource& book, const SettingsStore& book_info,
                               const QString& title, bool turn_off_mode, Reporter& reporter,
                               CommandDispatcher& commands)
    : window_(window),
      book_(book),
      book_info_(book_info),
      title_(title),
      turn_off_mode_(turn_off_mode),
      reporter_(reporter) {
  // Every HelpPage command passes its page, and an empty page means the default page.
  commands.OnEach<HelpPage>([this](const HelpPage& help) { ShowHelpOrExplain(help.page); });
  commands.On(CommandId::kSeries, [this] { OpenSeries(); });
  commands.On(CommandId::kMainSeries, [this] { OpenSeries(); });
  // The series items have nothing to show without the help's series page and without a link.
  if (PlanSeries(book_info_).link.empty() && !BookHasHelpFile(book_)) {
    const QString why = tr("У этой книги нет ни страницы, ни ссылки с другими книгами серии.");
    commands.SetUnavailable(CommandId::kSeries, why);
    commands.SetUnavailable(CommandId::kMainSeries, why);
  }
}

HelpController::~HelpController() = default;

bool HelpController::ShowHelp(std::u16string_view page, HelpError* error) {
  // A failed open leaves help_window_ null, so the next command tries the file again.
  if (!help_window_) {
    std::unique_ptr<ChmHelp> help = OpenBookHelp(book_, error);
    if (!help) return false;
    help_window_ = std::make_unique<HelpWindow>(std::move(help), title_);
  }
  // "About.htm" becomes HelpObjectPath("html/About.htm"), while an empty page passes an empty
  // string on to ShowPage.
  help_window_->ShowPage(page.empty() ? std::string() : HelpObjectPath("html/" + Utf16ToUtf8(page)));
  // Each command brings an already open window forward again.
  help_window_->showMaximized();
  help_window_->raise();
  help_window_->activateWindow();
  return true;
}

void HelpController::ShowOwnHelp(const std::string& page) {
  if (!own_help_window_) {
    // The second argument is true only when the book's "language" is exactly "ua"; it defaults to
    // "ru".
    own_help_window_ = std::make_unique<HelpWindow>(
        PlayerHelpPages(title_, book_info_.GetString(u"language", u"ru") == u"ua"), title_);
  }
  own_help_window_->ShowPage(page);
  own_help_window_->showMaximized();
  own_help_window_->raise();
  own_help_window_->activateWindow();
}

void HelpController::ShowHelpOrExplain(std::u16string_view page) {
  // ShowHelp overwrites this whenever OpenBookHelp fails.
  HelpError error = HelpError::kNotFound;
  if (ShowHelp(page, &error)) return;
  // Only a missing help file falls back to the player's own pages; every other error is explained.
  if (error == HelpError::kNotFound) {
    // No help file: the instruction is the player's guide; the About and licence items show
    // the player's own About, which names the licences.
    ShowOwnHelp(page.empty() ? kPlayerGuidePage : kPlayerAboutPage);
    return;
  }
  const QString name = QString::fromStdString(BookHelpFileName(book_));
  QString reason;
  switch (error) {
    // kNotFound cannot arrive here; it is listed so the switch covers every value.
    case HelpError::kNotFound:
    case HelpError::kDamaged:
    case HelpError::kTooLarge:
      reason = tr("файл справки «%1» повреждён").arg(name);
      break;
    case HelpError::kOutOfMemory:
      reason = tr("не хватило памяти");
      break;
    case HelpError::kNoReader:
      reason = tr("не установлена программа чтения справки lumiread-help-reader");
      break;
  }
  // The reader sees a translated message, while the log gets the English DescribeHelpError text.
  reporter_.Tell(tr("Ошибка"), tr("Справка этой книги не может быть показана: %1.").arg(reason));
  reporter_.Warn(QStringLiteral("help file %1: %2").arg(name, QString::fromLatin1(DescribeHelpError(error))));
}

void HelpController::OpenSeries() {
  const SeriesPlan plan = PlanSeries(book_info_);
  // Any ShowHelp failure, whether missing or damaged help, falls through silently to the link.
  if (!plan.force_link && ShowHelp(u"sk.htm")) return;
  // Without a link nothing more happens, and no message is shown.
  if (plan.link.empty()) return;
  const QString link = QString::fromStdU16String(plan.link);
  switch (DecideSeriesLink(plan.link, turn_off_mode_)) {
    case SeriesLink::kRefusedInKiosk:
      reporter_.Tell(tr("Книги серии"), tr("Здесь адреса из книги не открываются."));
      return;
    case SeriesLink::kRefusedAddress:
      reporter_.Tell(
          tr("Книги серии"),
          tr("Книга называет адрес «%1». Открываются только страницы в интернете (http и https).").arg(link));
      return;
    case SeriesLink::kAskFirst:
      break;
  }
  // With no one to answer, the link is refused rather than opened unasked.
  if (!reporter_.Interactive()) {
    reporter_.Tell(tr("Книги серии"), tr("Адрес «%1» не открыт: некому подтвердить.").arg(link));
    return;
  }
  // open() returns at once. The answer arrives in the buttonClicked handler after OpenSeries has
  // returned, so link is captured by value.
  auto* question = new QMessageBox(QMessageBox::Question, tr("Книги серии"),
                                   tr("Открыть в браузере страницу\n%1 ?").arg(link),
                                   QMessageBox::Yes | QMessageBox::No, &window_);
  question->setTextFormat(Qt::PlainText);  // the address is the book's
  question->setDefaultButton(QMessageBox::No);
  // The dialog deletes itself on close, so nothing here keeps or frees it.
  question->setAttribute(Qt::WA_DeleteOnClose);
  connect(question, &QMessageBox::buttonClicked, this, [this, question, link](QAbstractButton* button) {
    // A failed launch only leaves a log line; the reader is not told.
    if (question->standardButton(button) == QMessageBox::Yes && !OpenWithDefaultProgram(link.toStdString()))
      reporter_.Warn(QStringLiteral("cannot open ") + link);
  });
  question->open();
}

}  // namespace lumiread
