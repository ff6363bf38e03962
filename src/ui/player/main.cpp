// The lumiread program: plays the book beside it, the one named on the command line, or
// (with --screenshot) writes a picture of its first page without waiting for a reader.
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/command_line.h"
#include "ui/player/player_app.h"
#include "ui/player/screenshot_writer.h"
#include "ui/web/run_folder_scheme.h"

namespace {

// How long a headless run waits for its page.
constexpr int kScreenshotTimeoutMs = 60000;

// Paths the user typed are relative to where the program was started, not to the
// program's folder, which the command line makes the current directory.
void Anchor(std::string& path, const std::filesystem::path& startFolder) {
  if (!path.empty() && path.front() != '/') path = (startFolder / path).lexically_normal().string();
}

}  // namespace

int main(int argc, char** argv) {
  // The engine's sandbox refuses to start as root.
  if (::getuid() == 0 && std::getenv("QTWEBENGINE_DISABLE_SANDBOX") == nullptr) {
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  }
  std::error_code ec;
  const std::filesystem::path startFolder = std::filesystem::current_path(ec);
  lumiread::CommandLine& commandLine = lumiread::GetCommandLine();
  Anchor(commandLine.bookPath, startFolder);
  Anchor(commandLine.screenshot, startFolder);
  const bool headless = !commandLine.screenshot.empty();

  lumiread::RegisterRunFolderScheme();
  QApplication app(argc, argv);
  lumiread::CPlayerApp player(commandLine,
                              headless ? lumiread::MessageOutput::kStderr : lumiread::MessageOutput::kBoxes);
  player.InitInstance();
  int status = player.failure().empty() ? 0 : 1;
  if (lumiread::CMainFrame* frame = player.mainWindow()) {
    std::unique_ptr<lumiread::ScreenshotWriter> screenshot;
    if (headless) {
      screenshot = std::make_unique<lumiread::ScreenshotWriter>(
          *frame, QString::fromStdString(commandLine.screenshot), kScreenshotTimeoutMs);
    }
    // The window is made hidden and shows itself, so closing it must end the run.
    app.setQuitOnLastWindowClosed(true);
    status = app.exec();
  }
  player.ExitInstance();
  return status;
}
