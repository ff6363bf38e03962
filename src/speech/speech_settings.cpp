/*
 * Maps a book's language setting to a voice, and a voice to the synthesizer's name for it.
 */
#include "speech/speech_settings.h"

namespace lumiread {

SpeechVoice VoiceForBookLanguage(std::u16string_view language) {
  return language == u"ua" ? SpeechVoice::kUkrainian : SpeechVoice::kRussian;
}

const char* SpeechVoiceName(SpeechVoice voice) { return voice == SpeechVoice::kUkrainian ? "uk" : "ru"; }

}  // namespace lumiread
