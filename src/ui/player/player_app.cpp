#include "ui/player/player_app.h"

#include <unistd.h>

#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "app/book_stores.h"
#include "flash/plugin_library.h"
#include "flash/url_requests.h"
#include "folders/user_folders.h"
#include "folders/whole_file.h"
#include "platform/process.h"
#include "redirect/file_hooks.h"
#include "text/text_codec.h"
#include "ui/player/sibling_program.h"
#include "vfs/book_archive.h"

namespace lumiread {
namespace {

// The plug-in host's messages. A library this system cannot load at all (a Windows
// image, or nothing, as in books without a plug-in) is expected: movies then play in the
// movie windows, so nobody is told about it.
class PluginMessages : public UserMessages {
 public:
  PluginMessages(bool loadable, MessageOutput output) : loadable_(loadable), output_(output) {}
  void ShowError(std::u16string_view text, std::u16string_view caption) override {
    if (!loadable_) return;
    if (output_ == MessageOutput::kStderr) {
      std::fprintf(stderr, "lumiread: plug-in %s: %s\n", Utf16ToUtf8(caption).c_str(),
                   Utf16ToUtf8(text).c_str());
      return;
    }
    QMessageBox::critical(nullptr, QString::fromStdU16String(std::u16string(caption)),
                          QString::fromStdU16String(std::u16string(text)));
  }

 private:
  bool loadable_;
  MessageOutput output_;
};

// Runs the host's waiting requests from the event loop, never inside the plug-in's call.
class EventLoopPump : public PumpScheduler {
 public:
  void RequestPump() override {
    QTimer::singleShot(0, [] { PumpPluginHost(); });
  }
};

bool IsElfImage(const FileBuffer& image) {
  return image && image.size() >= 4 &&
         std::memcmp(image.data(),
                     "\x7F"
                     "ELF",
                     4) == 0;
}

}  // namespace

CPlayerApp::~CPlayerApp() { ExitInstance(); }

void CPlayerApp::InitInstance() {
  if (!commandLine_.optionError.empty()) {
    failure_ = commandLine_.optionError;
    ShowError(Utf8ToUtf16(failure_), u"Lumiread");
    return;
  }
  if (commandLine_.install) {
    StartProgramBeside(commandLine_.programFolder, "install.exe", {});
    return;
  }
  if (commandLine_.admin && !IsAdministrator()) {
    const std::u16string tail = NeutraliseAdminOption(commandLine_.argumentTail.value_or(u""));
    StartProgramBeside(commandLine_.programFolder, "AdminRun.exe", SplitArgumentTail(tail));
    return;
  }
  if (!commandLine_.bookPath.empty()) SetBookArchivePath(commandLine_.bookPath);
  if (!commandLine_.key.empty()) SetBookArchiveKeyHex(commandLine_.key);
  ExtractPlugin();
  InstallFileHooks();
  hooksInstalled_ = true;
  VfsArchive* archive = GetBookArchive();
  if (archive == nullptr) {
    failure_ = "no book archive could be mounted";
    ShowError(u"Не ломай, мне больно!!!", u"Ай!");
    return;
  }
  frame_ = std::make_unique<CMainFrame>(*archive, commandLine_, messages_);
  if (!frame_->OpenFirstPage(Utf8ToUtf16(commandLine_.gotoPath))) {
    failure_ = "the book has no entry " + commandLine_.gotoPath;
    ShowError(Utf8ToUtf16(failure_), u"Lumiread");
    frame_.reset();
  }
}

int CPlayerApp::ExtractPlugin() {
  PurgeFromRecentRuns(kPluginFileName);
  PurgeFromRecentRuns(Utf16ToUtf8(GetBookInfo().GetString(u"help-file", u"ru.chm")));
  pluginPath_ = GetRunFolder() + kPluginFileName;
  FileBuffer image;
  if (VfsArchive* archive = GetBookArchive()) image = ReadArchiveFile(*archive, kPluginArchivePath);
  // Written even when the book has none, so the load reports the missing library.
  WriteWholeFile(pluginPath_, image ? image.data() : nullptr, image ? image.size() : 0);
  PluginMessages messages(IsElfImage(image), messages_);
  static EventLoopPump pump;
  return LoadPluginLibrary(pluginPath_, messages, pump);
}

void CPlayerApp::ExitInstance() {
  if (exited_) return;
  exited_ = true;
  frame_.reset();
  ShutdownPluginLibrary();
  if (!pluginPath_.empty()) ::unlink(pluginPath_.c_str());
  if (hooksInstalled_) RemoveFileHooks();
  ReleaseBookArchive();
  ReleaseUserFolders();
}

void CPlayerApp::ShowError(const std::u16string& text, const std::u16string& caption) {
  if (messages_ == MessageOutput::kStderr) {
    std::fprintf(stderr, "%s: %s\n", Utf16ToUtf8(caption).c_str(), Utf16ToUtf8(text).c_str());
    return;
  }
  QMessageBox::critical(nullptr, QString::fromStdU16String(caption), QString::fromStdU16String(text));
}

}  // namespace lumiread
