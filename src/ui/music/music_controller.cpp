/*
 * Connects the Audio popup's commands to a MusicCommands object built over an Mp3Player and the
 * user-config MP3 settings, and drives its Tick from a repeating timer every kMusicTickMs. Opening
 * a file goes through a file dialog that starts in the documents folder, and the chosen path goes
 * to PlayChosenFile.
 */
#include "ui/music/music_controller.h"

#include <QFileDialog>
#include <QWidget>

#include "ui/commands/command_dispatcher.h"
#include "ui/layout/window_timers.h"
#include "ui/report/file_dialog.h"

namespace lumiread {

MusicController::MusicController(QWidget& window, AdultGate& gate, CommandDispatcher& commands)
    : window_(window), gate_(gate), music_(player_, settings_) {
  commands.On(CommandId::kAudioOpen, [this] { OpenMusicFile(); });
  // Start with nothing to play asks for a file, which reaches the disk as "Открыть..." does.
  commands.On(CommandId::kAudioStart, [this] {
    if (!music_.Start()) gate_.RunAsAdult(AdultAction::kDisk, [this] { OpenMusicFile(); });
  });
  commands.On(CommandId::kAudioStop, [this] { music_.Stop(); });
  commands.OnEach<VolumeStep>([this](const VolumeStep& step) { music_.SetVolumeStep(step.percent); });
  music_.Restore();
  connect(&tick_timer_, &QTimer::timeout, this, [this] { music_.Tick(); });
  tick_timer_.start(kMusicTickMs);
}

void MusicController::OpenMusicFile() {
  QFileDialog* dialog =
      NewFileDialog(&window_, tr("Открыть"), DocumentsFolder(), tr("MP3 (*.mp3)"), FileDialogMode::kOpen);
  connect(dialog, &QFileDialog::fileSelected, this,
          [this](const QString& path) { music_.PlayChosenFile(path.toStdString()); });
  dialog->open();
}

}  // namespace lumiread
