// The playlist layer of the background music: one folder's MP3 files played one
// after another, wrapping from the last to the first, until the user stops.
#pragma once

#include <string>
#include <vector>

#include "audio/mp3_engine.h"

namespace lumiread {

class Mp3Player {
 public:
  explicit Mp3Player(Mp3Engine& engine = GetMp3Engine()) : engine_(engine) {}

  // Makes path's folder the playlist and its file the current entry. Returns the
  // entry's position, or -1 when it is not in the folder (the position is then
  // before the first entry). An empty path means the current directory.
  int SetTrackFromPath(const std::string& path);
  // Plays the current file; false when it cannot be played.
  bool PlayCurrent();
  // Moves to the next entry (from the last, or from before the first, to the
  // first) and plays it; false when the playlist is empty or the file cannot be played.
  bool PlayNext();
  // The user's stop: no automatic advance until the next start.
  void StopPlayback();
  // Lists the folder again and finds the current file in it; as SetTrackFromPath.
  int RescanFolder();
  // After a track ended by itself, plays the next one and answers true.
  bool AdvanceIfFinished();
  void SetVolume(int percent) { engine_.SetVolume(percent); }
  PlayerState GetState() const { return engine_.GetState(); }

  // Folder and file name of the current entry.
  std::string CurrentPath() const { return folder_ + file_name_; }
  const std::vector<std::string>& playlist() const { return playlist_; }

 private:
  static constexpr int kBeforeFirst = -1;

  Mp3Engine& engine_;
  std::string folder_;  // empty, or ends with '/'
  std::string file_name_;
  std::vector<std::string> playlist_;
  int position_ = kBeforeFirst;
  bool auto_advance_ = false;
};

}  // namespace lumiread
