// The player's start-up and shutdown: the install and elevation branches, the plug-in
// copied out of the book, the file redirection, the book archive, then the hidden main
// window; at exit everything in reverse, down to the run folder.
#pragma once

#include <memory>
#include <string>

#include "app/command_line.h"
#include "ui/player/main_frame.h"

namespace lumiread {

// The run-folder name of the plug-in library copied out of the book.
inline constexpr char kPluginFileName[] = "fp.so";
// Where the book keeps it.
inline constexpr char kPluginArchivePath[] = "/fp/fp22.dll";

class CPlayerApp {
 public:
  CPlayerApp(CommandLine& commandLine, MessageOutput messages)
      : commandLine_(commandLine), messages_(messages) {}
  ~CPlayerApp();
  CPlayerApp(const CPlayerApp&) = delete;
  CPlayerApp& operator=(const CPlayerApp&) = delete;

  // The start-up steps. Afterwards mainWindow() is the hidden main window, or null when
  // this run ends at once (installer or elevated copy started, no book, an unknown
  // --goto entry); the caller then skips the event loop.
  void InitInstance();
  // The shutdown steps; the main window is destroyed first. Safe to call once after
  // InitInstance, whatever it did.
  void ExitInstance();

  // Copies the book's plug-in into the run folder and loads it: 0 loaded, -1 not.
  int ExtractPlugin();

  CMainFrame* mainWindow() const { return frame_.get(); }
  // Why no window was made; empty when one was, or when that was the plan (installer).
  const std::string& failure() const { return failure_; }

 private:
  void ShowError(const std::u16string& text, const std::u16string& caption);

  CommandLine& commandLine_;
  MessageOutput messages_;
  std::unique_ptr<CMainFrame> frame_;
  std::string pluginPath_;
  bool hooksInstalled_ = false;
  bool exited_ = false;
  std::string failure_;
};

}  // namespace lumiread
