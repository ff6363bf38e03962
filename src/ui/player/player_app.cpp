#include "ui/player/player_app.h"

#include <QMessageBox>
#include <cstdio>
#include <ctime>

#include "app/book_stores.h"
#include "folders/interrupted_saves.h"
#include "folders/user_folders.h"
#include "platform/process.h"
#include "redirect/file_hooks.h"
#include "text/text_codec.h"
#include "ui/player/sibling_program.h"
#include "vfs/book_archive.h"

namespace lumiread {

PlayerApp::PlayerApp(CommandLine& command_line, MessageOutput messages)
    : command_line_(command_line), messages_(messages) {
  Start();
}

void PlayerApp::Start() {
  if (!command_line_.option_error.empty()) {
    failure_ = command_line_.option_error;
    ShowError(QString::fromStdString(failure_), QStringLiteral("Lumiread"));
    return;
  }
  if (command_line_.install) {
    StartProgramBeside(command_line_.program_folder, "install.exe", {});
    return;
  }
  if (command_line_.admin && !IsAdministrator()) {
    const std::u16string tail = NeutraliseAdminOption(command_line_.argument_tail.value_or(u""));
    StartProgramBeside(command_line_.program_folder, "AdminRun.exe", SplitArgumentTail(tail));
    return;
  }
  // Nothing is written anywhere but in a folder this run created and holds.
  FoldersError folders_error = FoldersError::kNone;
  if (!PrepareUserFolders(&folders_error)) {
    failure_ = "no private folder could be made for this run";
    ShowError(tr("No private folder could be made for this run; the book cannot be opened."),
              QStringLiteral("Lumiread"));
    return;
  }
  // Saves killed part-way by an earlier run leave their temporary files behind.
  const time_t now = std::time(nullptr);
  RemoveInterruptedSaves(GetDataFolder(), ".i", now);
  RemoveInterruptedSaves(GetDataFolder(), "config.txt", now);
  if (!command_line_.book_path.empty()) SetBookArchivePath(command_line_.book_path);
  if (!command_line_.key.empty()) SetBookArchiveKeyHex(command_line_.key);
  // A help file an earlier run left open must not stay behind. The book's plug-in library
  // is a Windows image: movies play in the movie windows instead, so it is not loaded.
  PurgeFromRecentRuns(Utf16ToUtf8(GetBookInfo().GetString(u"help-file", u"ru.chm")));
  InstallFileHooks();
  hooks_installed_ = true;
  VfsArchive* archive = GetBookArchive();
  if (archive == nullptr) {
    failure_ = "no book archive could be mounted";
    ShowError(tr("Не ломай, мне больно!!!"), tr("Ай!"));
    return;
  }
  window_ = std::make_unique<MainWindow>(*archive, command_line_, messages_);
  if (!window_->OpenFirstPage(Utf8ToUtf16(command_line_.goto_path))) {
    failure_ = "the book has no entry " + command_line_.goto_path;
    ShowError(tr("The book has no entry %1").arg(QString::fromStdString(command_line_.goto_path)),
              QStringLiteral("Lumiread"));
    window_.reset();
  }
}

PlayerApp::~PlayerApp() {
  window_.reset();
  if (hooks_installed_) RemoveFileHooks();
  ReleaseBookArchive();
  ReleaseUserFolders();
}

void PlayerApp::ShowError(const QString& text, const QString& caption) {
  if (messages_ == MessageOutput::kStderr) {
    std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    return;
  }
  QMessageBox::critical(nullptr, caption, text);
}

}  // namespace lumiread
