#include "ui/music/music_controller.h"

#include <QFileDialog>
#include <QWidget>

#include "ui/commands/command_dispatcher.h"
#include "ui/layout/window_timers.h"

namespace lumiread {

MusicController::MusicController(QWidget& window, CommandDispatcher& commands)
    : window_(window), music_(player_, settings_) {
  commands.On(CommandId::kAudioOpen, [this] { OpenMusicFile(); });
  // Start with nothing to play asks for a file.
  commands.On(CommandId::kAudioStart, [this] {
    if (!music_.Start()) OpenMusicFile();
  });
  commands.On(CommandId::kAudioStop, [this] { music_.Stop(); });
  commands.OnEach<VolumeStep>([this](const VolumeStep& step) { music_.SetVolumeStep(step.percent); });
  music_.Restore();
  connect(&tick_timer_, &QTimer::timeout, this, [this] { music_.Tick(); });
  tick_timer_.start(kMusicTickMs);
}

void MusicController::OpenMusicFile() {
  const QString path = QFileDialog::getOpenFileName(&window_, tr("Открыть"), QString(), tr("MP3 (*.mp3)"));
  if (!path.isEmpty()) music_.PlayChosenFile(path.toStdString());
}

}  // namespace lumiread
