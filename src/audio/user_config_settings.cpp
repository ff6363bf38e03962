/*
 * Reads and writes the music settings as entries of the user configuration. It converts between
 * the UTF-8 paths the player uses and the UTF-16 text the store holds, and every store saves the
 * file at once.
 */
#include "audio/user_config_settings.h"

#include "app/book_stores.h"
#include "text/text_codec.h"

namespace lumiread {

std::string UserConfigMp3Settings::AudioFile() const {
  return Utf16ToUtf8(GetUserConfig().GetString(u"audio-file"));
}

// Without an entry the volume is 100 percent.
int UserConfigMp3Settings::AudioVolume() const { return GetUserConfig().GetInt(u"audio-volume", 100); }

void UserConfigMp3Settings::StoreAudioFile(const std::string& path) {
  if (path.find_first_of("\r\n") != std::string::npos) return;
  GetUserConfig().Set(u"audio-file", Utf8ToUtf16(path));
  SaveUserConfig();
}

void UserConfigMp3Settings::StoreAudioVolume(int percent) {
  GetUserConfig().SetInt(u"audio-volume", percent);
  SaveUserConfig();
}

}  // namespace lumiread
