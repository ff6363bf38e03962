// Background music in the window: the Audio popup (open a file, start, stop, the volume
// steps) and the tick that starts the next track when one has ended.
#pragma once

#include <QObject>
#include <QTimer>

#include "audio/music_commands.h"
#include "audio/user_config_settings.h"

class QWidget;

namespace lumiread {

class AdultGate;
class CommandDispatcher;

class MusicController : public QObject {
  Q_OBJECT

 public:
  // The file dialog is owned by window; a file chosen on "Запуск" with nothing to play waits for
  // gate as "Открыть..." does. Restores the stored file and volume, registers the Audio popup's
  // commands and starts the tick.
  MusicController(QWidget& window, AdultGate& gate, CommandDispatcher& commands);

 private:
  // A file chosen in the open-file dialog plays.
  void OpenMusicFile();

  QWidget& window_;
  AdultGate& gate_;
  UserConfigMp3Settings settings_;
  Mp3Player player_;
  MusicCommands music_;
  QTimer tick_timer_;
};

}  // namespace lumiread
