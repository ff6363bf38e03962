// The window tests need a QApplication on the offscreen platform, made after the
// run-folder scheme is declared, and no sound device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>

#include "ui/web/run_folder_scheme.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("LUMIREAD_AUDIO", "null", 1);
  // The engine's sandbox refuses to start as root.
  if (::getuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  lumiread::RegisterRunFolderScheme();
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
