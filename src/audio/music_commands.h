// The Audio commands of the main window over the player and the user's stored
// choices, so that the behaviour is the same in every front end and tested here.
#pragma once

#include <string>

#include "audio/mp3_player.h"

namespace lumiread {

// The user's stored music choices ("audio-file" and "audio-volume" of the user's settings).
class Mp3Settings {
 public:
  virtual ~Mp3Settings() = default;
  // Full path of the file last chosen or played; empty when never stored.
  virtual std::string AudioFile() const = 0;
  // Volume in percent; 100 when never stored.
  virtual int AudioVolume() const = 0;
  // Store and save at once.
  virtual void StoreAudioFile(const std::string& path) = 0;
  virtual void StoreAudioVolume(int percent) = 0;
};

class MusicCommands {
 public:
  MusicCommands(Mp3Player& player, Mp3Settings& settings) : player_(player), settings_(settings) {}

  // At start-up: the stored file becomes the current entry (so Start plays the
  // one after it) and the stored volume applies.
  void Restore();
  // Start: plays the next file, listing the folder again when that fails.
  // False when there is still nothing to play: the user should choose a file.
  bool Start();
  // A file chosen by the user: becomes the current entry, plays and is stored.
  bool PlayChosenFile(const std::string& path);
  void Stop() { player_.StopPlayback(); }
  // One of the volume steps 20, 40, 60, 80, 100.
  void SetVolumeStep(int percent);
  // The window's 200 ms timer: after a track ended by itself the next one starts
  // and is stored. True when it started one.
  bool Tick();

 private:
  Mp3Player& player_;
  Mp3Settings& settings_;
};

}  // namespace lumiread
