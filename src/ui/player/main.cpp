// The lumiread program: plays the book named on the command line or the one beside it (when
// there is neither, the one the reader chooses), or (with --screenshot or --pdf) writes a
// picture or a PDF of its first page without waiting for a reader.
#include <unistd.h>

#include <QApplication>
#include <QLoggingCategory>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include "app/command_line.h"
#include "ui/layout/startup_scale.h"
#include "ui/player/player_app.h"
#include "ui/player/quit_signals.h"
#include "ui/player/screenshot_writer.h"
#include "ui/player/startup_branches.h"
#include "ui/web/closed_profile.h"
#include "ui/web/run_folder_scheme.h"

namespace {

// How long a headless run waits for its page.
constexpr int kScreenshotTimeoutMs = 60000;

// Paths the user typed are relative to where the program was started, not to the
// program's folder, which the command line makes the current directory.
void Anchor(std::string& path, const std::filesystem::path& start_folder) {
  if (!path.empty() && path.front() != '/') path = (start_folder / path).lexically_normal().string();
}

}  // namespace

int main(int argc, char** argv) {
  // The engine's sandbox refuses to start as root.
  if (::getuid() == 0 && std::getenv("QTWEBENGINE_DISABLE_SANDBOX") == nullptr) {
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  }
  std::error_code ec;
  const std::filesystem::path start_folder = std::filesystem::current_path(ec);
  lumiread::CommandLine command_line = lumiread::ReadProcessCommandLine();
  Anchor(command_line.book_path, start_folder);
  Anchor(command_line.screenshot, start_folder);
  Anchor(command_line.pdf, start_folder);
  const bool headless = !command_line.screenshot.empty() || !command_line.pdf.empty();
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  switch (lumiread::DecideDisplay({.screenshot = headless,
                                   .display = set("DISPLAY") || set("WAYLAND_DISPLAY"),
                                   .platform_named = set("QT_QPA_PLATFORM")})) {
    case lumiread::DisplayChoice::kAsConfigured:
      break;
    case lumiread::DisplayChoice::kOffscreen:
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      break;
    case lumiread::DisplayChoice::kNoDisplay:
      std::fputs(
          "lumiread: no display to show the book on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
          "--screenshot OUT.png or --pdf OUT.pdf writes a picture or a PDF of its first page instead\n",
          stderr);
      return 1;
  }

  // Offscreen there is no OpenGL to share: the engine composes in software without asking.
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (headless && platform != nullptr && std::string_view(platform) == "offscreen")
    ::setenv("QT_QUICK_BACKEND", "software", 0);
  lumiread::RegisterRunFolderScheme();
  // Before the engine starts, whichever window makes the first profile.
  lumiread::SwitchEngineNetworkOff();
  // The web engine draws through OpenGL contexts shared with the application's; sharing must
  // be set before the application exists, or the engine warns and falls back at every start.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The engine lists its switches and graphics set-up at every start: for --verbose only.
  if (!command_line.verbose)
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
  if (command_line.verbose) lumiread::SetRefusalLogEnabled(true);
  lumiread::SetWindowScaleBeforeStart(argc, argv, command_line.monitor);
  QApplication app(argc, argv);
  // Before start-up, so that a request during it waits for the loop instead of killing the
  // run where it stands.
  lumiread::QuitSignals quit_signals;
  // The title screen waits for the reader during start-up: a termination request ends its
  // loop, and with it the run.
  const QMetaObject::Connection starting = QObject::connect(&quit_signals, &lumiread::QuitSignals::Received,
                                                            &app, [] { QCoreApplication::exit(0); });
  // Start-up on construction, shutdown when it goes out of scope, before the application.
  lumiread::PlayerApp player(command_line,
                             headless ? lumiread::MessageOutput::kStderr : lumiread::MessageOutput::kBoxes);
  QObject::disconnect(starting);
  int status = player.failure().empty() ? 0 : 1;
  if (lumiread::MainWindow* window = player.main_window()) {
    std::unique_ptr<lumiread::ScreenshotWriter> screenshot;
    if (!command_line.pdf.empty()) {
      screenshot =
          std::make_unique<lumiread::ScreenshotWriter>(*window, QString::fromStdString(command_line.pdf),
                                                       kScreenshotTimeoutMs, lumiread::ShotFormat::kPdf);
    } else if (headless) {
      screenshot = std::make_unique<lumiread::ScreenshotWriter>(
          *window, QString::fromStdString(command_line.screenshot), kScreenshotTimeoutMs);
    }
    // The window is made hidden and shows itself, so closing it must end the run.
    app.setQuitOnLastWindowClosed(true);
    // A termination request ends the run through the normal shutdown in every mode: the
    // adults' password guards what a person does at the window, not a logout or shut-down.
    QObject::connect(&quit_signals, &lumiread::QuitSignals::Received, window, &lumiread::MainWindow::EndRun);
    // Not quit(): Qt's quit asks every window to close first and gives up when one refuses.
    QObject::connect(window, &lumiread::MainWindow::RunEnded, &app, [] { QCoreApplication::exit(0); });
    status = app.exec();
  }
  return status;
}
