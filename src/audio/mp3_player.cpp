/*
 * Keeps a folder, a file name and the folder's listing, with position_ indexing the listing or
 * holding kBeforeFirst. Paths go to the engine to play. auto_advance_ is set by a successful play
 * and cleared by the user's stop, so AdvanceIfFinished moves on only after a track ended by
 * itself.
 */
#include "audio/mp3_player.h"

#include "audio/playlist.h"

namespace lumiread {

int Mp3Player::SetTrackFromPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  // For example, "/music/a.mp3" gives folder "/music/" and file "a.mp3", while "a.mp3" gives an
  // empty folder.
  folder_ = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  file_name_ = slash == std::string::npos ? path : path.substr(slash + 1);
  return RescanFolder();
}

int Mp3Player::RescanFolder() {
  playlist_ = ListMp3Files(folder_);
  position_ = LocateFile(playlist_, file_name_);
  // The listed spelling is the one that opens on a case-sensitive file system.
  if (position_ != kBeforeFirst) file_name_ = playlist_[position_];
  return position_;
}

bool Mp3Player::PlayCurrent() {
  const bool played = engine_.PlayFile(CurrentPath());
  if (played) auto_advance_ = true;
  return played;
}

bool Mp3Player::PlayNext() {
  if (playlist_.empty()) return false;
  // With three entries, position 2 wraps to 0, and kBeforeFirst also moves to 0.
  position_ =
      (position_ == kBeforeFirst || position_ + 1 >= static_cast<int>(playlist_.size())) ? 0 : position_ + 1;
  file_name_ = playlist_[position_];
  return PlayCurrent();
}

void Mp3Player::StopPlayback() {
  auto_advance_ = false;
  engine_.StopTrack();
}

bool Mp3Player::AdvanceIfFinished() {
  // A stopped engine with auto_advance_ still set can only mean the track ended without the user's
  // stop.
  if (!auto_advance_ || engine_.GetState() != PlayerState::kStopped) return false;
  PlayNext();
  return true;
}

}  // namespace lumiread
