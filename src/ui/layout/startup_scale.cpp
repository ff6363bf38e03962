#include "ui/layout/startup_scale.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <vector>

#include "app/settings_store.h"
#include "folders/folder_locations.h"
#include "ui/kiosk/kiosk_rules.h"
#include "ui/layout/window_scale.h"

namespace lumiread {
namespace {

// The UserConfig "sensor-type" of a board or wall.
constexpr int kBoardSurface = 2;

ScreenFacts FactsOf(const QScreen& screen) {
  const QSize pixels = screen.geometry().size();
  const QSizeF physical = screen.physicalSize();
  return {{pixels.width(), pixels.height()}, physical.width(), physical.height()};
}

// The screen the window shows on, looked at through an application of its own (given a copy
// of the arguments: an application takes the toolkit's own out of them).
ScreenFacts LookAtScreen(int argc, char** argv, int monitor) {
  std::vector<char*> arguments(argv, argv + argc);
  arguments.push_back(nullptr);
  int count = argc;
  const QGuiApplication look(count, arguments.data());
  const QList<QScreen*> screens = QGuiApplication::screens();
  const QScreen* screen =
      monitor >= 1 && monitor <= screens.size() ? screens[monitor - 1] : QGuiApplication::primaryScreen();
  return screen != nullptr ? FactsOf(*screen) : ScreenFacts{};
}

}  // namespace

void SetWindowScaleBeforeStart(int argc, char** argv, int monitor) {
  if (std::getenv("QT_SCALE_FACTOR") != nullptr || std::getenv("QT_SCREEN_SCALE_FACTORS") != nullptr) return;
  SettingsStore user_config;
  LoadFromDisk(user_config, LocateFolders().data_folder + "config.txt");
  const int choice = StoredScaleChoice(user_config);
  const bool board = user_config.GetInt(u"sensor-type", 1) == kBoardSurface;
  const int percent =
      choice != kAutomaticScale ? choice : AutomaticScalePercent(LookAtScreen(argc, argv, monitor), board);
  if (percent != 100) qputenv("QT_SCALE_FACTOR", QByteArray::number(percent / 100.0));
}

}  // namespace lumiread
