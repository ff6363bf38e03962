/*
 * Ties Mp3Player to Mp3Settings. Each command that changes the current file or the volume also
 * stores it, so Restore at the next start-up finds the same file and volume.
 */
#include "audio/music_commands.h"

namespace lumiread {

void MusicCommands::Restore() {
  player_.SetTrackFromPath(settings_.AudioFile());
  player_.SetVolume(settings_.AudioVolume());
}

bool MusicCommands::Start() {
  bool played = player_.PlayNext();
  if (!played) {
    // The folder is listed again once, and PlayNext is tried a second time on the new list.
    player_.RescanFolder();
    played = player_.PlayNext();
  }
  if (!played) return false;
  settings_.StoreAudioFile(player_.CurrentPath());
  return true;
}

bool MusicCommands::PlayChosenFile(const std::string& path) {
  player_.SetTrackFromPath(path);
  const bool played = player_.PlayCurrent();
  // The path is stored even when it does not play, so it stays the current entry for the next
  // Restore.
  settings_.StoreAudioFile(player_.CurrentPath());
  return played;
}

void MusicCommands::SetVolumeStep(int percent) {
  settings_.StoreAudioVolume(percent);
  player_.SetVolume(percent);
}

bool MusicCommands::Tick() {
  if (!player_.AdvanceIfFinished()) return false;
  settings_.StoreAudioFile(player_.CurrentPath());
  return true;
}

}  // namespace lumiread
