#include "ui/help/help_controller.h"

#include "app/settings_store.h"
#include "book/book_source.h"
#include "folders/whole_file.h"
#include "platform/open_file.h"
#include "text/text_codec.h"
#include "ui/commands/command_dispatcher.h"
#include "ui/help/chm_help.h"
#include "ui/help/help_window.h"
#include "ui/help/series_plan.h"
#include "ui/report/reporter.h"

namespace lumiread {

HelpController::HelpController(BookSource& book, const SettingsStore& book_info, std::string run_folder,
                               const QString& title, Reporter& reporter, CommandDispatcher& commands)
    : book_(book),
      book_info_(book_info),
      run_folder_(std::move(run_folder)),
      title_(title),
      reporter_(reporter) {
  commands.OnEach<HelpPage>([this](const HelpPage& help) { ShowHelpOrExplain(help.page); });
  commands.On(CommandId::kSeries, [this] { OpenSeries(); });
  commands.On(CommandId::kMainSeries, [this] { OpenSeries(); });
}

HelpController::~HelpController() = default;

bool HelpController::ShowHelp(std::u16string_view page) {
  if (!help_window_) {
    const std::string name = HelpFileName(book_info_.GetString(u"help-file", u"ru.chm"));
    if (name.empty() || run_folder_.empty()) return false;
    const FileBuffer bytes = book_.ReadFile(u"/help/" + Utf8ToUtf16(name));
    if (!bytes) return false;
    // chmlib reads a file by name: the help file goes into this run's folder, removed with it.
    // Only this run writes there, so a file already present is the one an earlier call wrote.
    const std::string path = run_folder_ + name;
    FoldersError error = FoldersError::kNone;
    if (!WriteNewFile(path, bytes.data(), bytes.size(), &error) && error != FoldersError::kExists)
      return false;
    std::unique_ptr<ChmHelp> help = ChmHelp::Open(path);
    if (!help) return false;
    help_window_ = std::make_unique<HelpWindow>(std::move(help), title_);
  }
  help_window_->ShowPage(page.empty() ? std::string() : HelpObjectPath("html/" + Utf16ToUtf8(page)));
  help_window_->showMaximized();
  help_window_->raise();
  help_window_->activateWindow();
  return true;
}

void HelpController::ShowHelpOrExplain(std::u16string_view page) {
  if (ShowHelp(page)) return;
  reporter_.Tell(
      tr("Ошибка"),
      tr("Справка этой книги не может быть показана: в книге нет файла справки, или он повреждён."));
}

void HelpController::OpenSeries() {
  const SeriesPlan plan = PlanSeries(book_info_);
  if (!plan.force_link && ShowHelp(u"sk.htm")) return;
  if (!plan.link.empty() && !OpenWithDefaultProgram(Utf16ToUtf8(plan.link)))
    reporter_.Warn(QStringLiteral("cannot open ") + QString::fromStdU16String(plan.link));
}

}  // namespace lumiread
