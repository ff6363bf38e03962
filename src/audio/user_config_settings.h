// The music settings kept in the user's "config.txt": the file last chosen or played
// ("audio-file") and the volume in percent ("audio-volume").
#pragma once

#include "audio/music_commands.h"

namespace lumiread {

class UserConfigMp3Settings : public Mp3Settings {
 public:
  std::string AudioFile() const override;
  int AudioVolume() const override;
  // A path holding a line break cannot be written to the line-based settings file
  // without splitting into two entries, so it is not stored.
  void StoreAudioFile(const std::string& path) override;
  void StoreAudioVolume(int percent) override;
};

}  // namespace lumiread
