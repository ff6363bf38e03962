#include "ui/player/player_app.h"

#include <unistd.h>

#include <QMessageBox>
#include <ctime>
#include <utility>

#include "app/book_stores.h"
#include "app/state_file.h"
#include "audio/wave_player.h"
#include "folders/folder_locations.h"
#include "folders/interrupted_saves.h"
#include "folders/user_folders.h"
#include "marks/marks_store.h"
#include "platform/process.h"
#include "redirect/file_hooks.h"
#include "stats/answer_journal.h"
#include "text/text_codec.h"
#include "ui/classroom/pupil_dialog.h"
#include "ui/kiosk/elevated_restart.h"
#include "ui/open/recent_books.h"
#include "ui/player/startup_branches.h"
#include "ui/title/title_book.h"
#include "ui/title/title_dialog.h"
#include "ui/web/run_folder_scheme.h"
#include "vfs/book_archive.h"

namespace lumiread {

namespace {

// Why a chosen book did not open, in the reader's words.
QString DescribeUnopenedBook(VfsError error) {
  switch (error) {
    case VfsError::kNotFound:
      return PlayerApp::tr("файла нет или его нельзя прочитать");
    case VfsError::kNoMemory:
      return PlayerApp::tr("не хватило памяти");
    case VfsError::kDamaged:
      return PlayerApp::tr("книга повреждена");
    case VfsError::kIsFolder:
      return PlayerApp::tr("это папка");
    case VfsError::kNone:
    case VfsError::kNotArchive:
      break;
  }
  return PlayerApp::tr("это не книга, или она повреждена");
}

}  // namespace

PlayerApp::PlayerApp(CommandLine& command_line, MessageOutput messages, BookChooser choose_book)
    : command_line_(command_line),
      reporter_(messages, command_line.verbose),
      choose_book_(std::move(choose_book)) {
  Start();
}

void PlayerApp::UseQtLanguage(const QString& language) {
  for (const QString& file : translations_.Use(language))
    reporter_.Warn(QStringLiteral("Qt's translation %1 is missing: Qt's own texts stay English").arg(file));
}

void PlayerApp::Start() {
  UseQtLanguage(QStringLiteral("ru"));
  if (!command_line_.option_error.empty()) {
    failure_ = command_line_.option_error;
    ShowError(QString::fromStdString(failure_), QStringLiteral("Lumiread"));
    return;
  }
  if (!TakeStartupBranch()) return;
  // Nothing is written anywhere but in a folder this run created and holds.
  FoldersError folders_error = FoldersError::kNone;
  if (!PrepareUserFolders(&folders_error)) {
    failure_ = "no private folder could be made for this run";
    ShowError(tr("No private folder could be made for this run; the book cannot be opened."),
              QStringLiteral("Lumiread"));
    return;
  }
  ServeRunFolder(GetRunFolder());
  // Saves killed part-way by an earlier run leave their temporary files behind.
  const time_t now = std::time(nullptr);
  RemoveInterruptedSaves(GetDataFolder(), ".i", now);
  RemoveInterruptedSaves(GetDataFolder(), "config.txt", now);
  RemoveInterruptedSaves(GetDataFolder(), "recent-books.txt", now);
  RemoveInterruptedSaves(GetDataFolder(), kMarksExtension, now);
  // Set even when empty, so that a run without a book searches although an earlier start in
  // this process (tests make several) named one.
  SetBookArchivePath(command_line_.book_path);
  if (!command_line_.key.empty()) SetBookArchiveKeyHex(command_line_.key);
  VfsArchive* archive = MountBook();
  if (archive == nullptr) return;
  RecordRecentBook(archive->path(), RecentBooksPath(GetDataFolder()),
                   Utf16ToUtf8(GetBookInfo().GetString(u"caption", u"")));
  if (GetBookInfo().GetString(u"language", u"ru") == u"ua") UseQtLanguage(QStringLiteral("uk"));
  // A help file an earlier run left open must not stay behind. The book's plug-in library
  // is a Windows image: movies play in the movie windows instead, so it is not loaded.
  PurgeFromRecentRuns(Utf16ToUtf8(GetBookInfo().GetString(u"help-file", u"ru.chm")));
  InstallFileHooks();
  hooks_installed_ = true;
  if (command_line_.splash && reporter_.Interactive() && !RunTitleScreen(*archive)) return;
  OpenBook(*archive);
  window_ = std::make_unique<MainWindow>(*context_);
  reporter_.SetWindow(window_.get());
  if (!window_->OpenFirstPage(Utf8ToUtf16(command_line_.goto_path))) {
    reporter_.SetWindow(nullptr);
    window_.reset();
    failure_ = "the book has no entry " + command_line_.goto_path;
    ShowError(tr("The book has no entry %1").arg(QString::fromStdString(command_line_.goto_path)),
              QStringLiteral("Lumiread"));
  }
}

void PlayerApp::OpenBook(VfsArchive& archive) {
  const std::string& data_folder = GetDataFolder();
  const auto save_user_config = [this] {
    if (!SaveUserConfig())
      reporter_.Warn(QStringLiteral("cannot save ") + QString::fromStdString(UserConfigPath()));
  };
  // On a shared account the pupil studying keeps the book's place, answers and marks in a
  // folder of their own; the account's own pupil keeps them in the data folder.
  pupil_ = ChoosePupil(data_folder, GetBookInfo(), GetUserConfig(), save_user_config, reporter_);
  const bool own_folder = pupil_.folder != data_folder;
  const std::string pupil_state_path = pupil_.folder + BookFileStem() + ".i";
  if (own_folder) LoadStateFile(pupil_state_path, SettingsKey(), pupil_state_);
  book_ = std::make_unique<ArchiveBookSource>(archive, GetBookInfo());
  host_ = std::make_unique<PlayerHost>(
      PlayerHost::Services{.sound = GetWavePlayer(),
                           .book_state = own_folder ? pupil_state_ : GetBookState(),
                           .save_book_state =
                               [this, own_folder, pupil_state_path] {
                                 return own_folder
                                            ? SaveStateFile(pupil_state_, pupil_state_path, SettingsKey())
                                            : SaveBookState();
                               },
                           .book_state_path = own_folder ? pupil_state_path : BookStatePath(),
                           .program_folder = command_line_.program_folder},
      reporter_);
  session_ = std::make_unique<BookSession>(*book_, *host_);
  HistoryError history_error;
  if (!session_->OpenHistory(AnswerJournalPath(pupil_.folder, BookFileStem()), &history_error)) {
    reporter_.Warn(QStringLiteral("answer history %1: %2")
                       .arg(QString::fromStdString(history_error.subject),
                            QString::fromStdString(DescribeHistoryError(history_error.code))));
  } else if (const auto& aside = session_->journal()->set_aside()) {
    reporter_.Warn(QStringLiteral("%1, kept as %2; a new answer history starts")
                       .arg(QString::fromStdString(DescribeHistoryError(aside->reason)),
                            QString::fromStdString(aside->kept_as)));
  }
  const std::string marks_path = MarksPath(pupil_.folder, BookFileStem());
  MarksError marks_error = MarksError::kNone;
  if (!session_->OpenMarks(marks_path, &marks_error)) {
    reporter_.Warn(QStringLiteral("marks %1: %2; this run's marks are not kept")
                       .arg(QString::fromStdString(marks_path),
                            QString::fromStdString(DescribeMarksError(marks_error))));
  } else if (const auto& aside = session_->marks_store()->set_aside()) {
    // Said once at start, in the log: the reader's marks start anew, the old file is whole.
    reporter_.Warn(QStringLiteral("%1, kept as %2; the book's marks start anew")
                       .arg(QString::fromStdString(DescribeMarksError(aside->reason)),
                            QString::fromStdString(aside->kept_as)));
  }
  context_ = std::make_unique<PlayerContext>(PlayerContext{
      .archive = archive,
      .command_line = command_line_,
      .book = *book_,
      .book_info = book_->BookInfo(),
      .user_config = GetUserConfig(),
      .save_user_config = save_user_config,
      .session = *session_,
      .host = *host_,
      .reporter = reporter_,
      .run_folder = GetRunFolder(),
      .data_folder = data_folder,
      .pupil = pupil_.name,
      .cache_folder = LocateCacheFolder(),
  });
}

VfsArchive* PlayerApp::MountBook() {
  BookArchiveError mount_error;
  if (VfsArchive* archive = GetBookArchive(&mount_error)) return archive;
  if (OffersBookChoice({.book_named = !command_line_.book_path.empty(),
                        .mount_error = mount_error.code,
                        .interactive = reporter_.Interactive(),
                        .kiosk = IsKioskStart(command_line_)}) &&
      choose_book_) {
    return ChooseBook();
  }
  // The box says it the book's way; the line names the file that was tried and why.
  failure_ = mount_error.subject + ": " + DescribeBookOpenError(mount_error.subject, mount_error.code);
  reporter_.Warn(QString::fromStdString(failure_));
  ShowError(tr("Не ломай, мне больно!!!"), tr("Ай!"));
  return nullptr;
}

VfsArchive* PlayerApp::ChooseBook() {
  // Until a chosen book opens or the reader gives up, which ends the run as a closed window
  // does: no error, status 0.
  while (std::optional<std::string> chosen = choose_book_(RecentBooksPath(GetDataFolder()))) {
    SetBookArchivePath(*chosen);
    BookArchiveError error;
    if (VfsArchive* archive = GetBookArchive(&error)) {
      // From here on the run is the one `lumiread BOOK` starts: the book's folder is the
      // program folder and the current directory.
      command_line_.book_path = *chosen;
      PlaceProgram(command_line_, command_line_.program_path, command_line_.program_folder);
      if (!command_line_.program_folder.empty()) {
        [[maybe_unused]] const int entered = ::chdir(command_line_.program_folder.c_str());
      }
      return archive;
    }
    reporter_.Warn(QStringLiteral("%1: %2").arg(
        QString::fromStdString(error.subject),
        QString::fromStdString(DescribeBookOpenError(error.subject, error.code))));
    ShowError(tr("Книгу «%1» открыть не удалось: %2.")
                  .arg(QString::fromStdString(*chosen), DescribeUnopenedBook(error.code)),
              tr("Открыть книгу"));
  }
  SetBookArchivePath({});
  return nullptr;
}

bool PlayerApp::TakeStartupBranch() {
  const QString pkexec = FindPkexec();
  switch (DecideStartupBranch({.install = command_line_.install,
                               .admin = command_line_.admin,
                               .administrator = IsAdministrator(),
                               .pkexec_found = !pkexec.isEmpty()})) {
    case StartupBranch::kPlayBook:
      return true;
    case StartupBranch::kExplainInstall:
      ExplainInstall(nullptr);
      return true;
    case StartupBranch::kExplainNoElevation:
      ShowInformation(
          tr("Перезапуск от имени администратора невозможен: в системе нет программы pkexec. Книга "
             "откроется с правами пользователя."),
          tr("Информация"));
      return true;
    case StartupBranch::kRestartElevated:
      break;
  }
  // The elevated copy is the administrator, so its own "/admin" is ignored.
  if (StartElevatedCopy(pkexec, command_line_.program_path)) return false;
  ShowInformation(tr("Не удалось запустить pkexec. Книга откроется с правами пользователя."),
                  tr("Информация"));
  return true;
}

bool PlayerApp::RunTitleScreen(VfsArchive& archive) {
  SettingsStore settings;
  if (!LoadTitleSettings(archive, settings)) return true;
  TitleDialog dialog(archive, settings, command_line_.program_folder, GetRunFolder(),
                     [this, &dialog] { ExplainInstall(&dialog); });
  return dialog.Run() == QDialog::Accepted;
}

void PlayerApp::ExplainInstall(QWidget* parent) {
  // Books come with a Windows installer; here the book plays straight from where it is.
  ShowInformation(tr("Эту книгу не нужно устанавливать: она работает прямо отсюда."), tr("Установка"),
                  parent);
}

PlayerApp::~PlayerApp() {
  reporter_.SetWindow(nullptr);
  window_.reset();
  context_.reset();
  session_.reset();
  host_.reset();
  book_.reset();
  if (hooks_installed_) RemoveFileHooks();
  ServeRunFolder({});
  ReleaseBookArchive();
  ReleaseUserFolders();
}

void PlayerApp::ShowError(const QString& text, const QString& caption) {
  reporter_.Tell(caption, text, QMessageBox::Critical);
}

void PlayerApp::ShowInformation(const QString& text, const QString& caption, QWidget* parent) {
  reporter_.Tell(caption, text, QMessageBox::Information, parent);
}

}  // namespace lumiread
