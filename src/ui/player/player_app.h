// The player's start-up and shutdown, by construction and destruction: the install and
// elevation branches, the book to mount, the file redirection, the book archive, then the
// hidden main window; on destruction everything in reverse, down to the run folder.
#pragma once

#include <QCoreApplication>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "ui/player/main_window.h"

namespace lumiread {

class PlayerApp {
  Q_DECLARE_TR_FUNCTIONS(PlayerApp)

 public:
  // Runs the start-up steps. Afterwards main_window() is the hidden main window, or null
  // when this run ends at once (installer or elevated copy started, no book, an unknown
  // --goto entry); the caller then skips the event loop.
  PlayerApp(CommandLine& command_line, MessageOutput messages);
  // The shutdown steps; the main window is destroyed first.
  ~PlayerApp();
  PlayerApp(const PlayerApp&) = delete;
  PlayerApp& operator=(const PlayerApp&) = delete;

  MainWindow* main_window() const { return window_.get(); }
  // Why no window was made; empty when one was, or when that was the plan (installer).
  const std::string& failure() const { return failure_; }

 private:
  void Start();
  void ShowError(const QString& text, const QString& caption);

  CommandLine& command_line_;
  MessageOutput messages_;
  std::unique_ptr<MainWindow> window_;
  bool hooks_installed_ = false;
  std::string failure_;
};

}  // namespace lumiread
