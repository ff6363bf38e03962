// How a text is spoken: the voice, chosen by the book's language, and the speaking rate and pitch.
#pragma once

#include <cstdint>
#include <string_view>

namespace lumiread {

enum class SpeechVoice : uint8_t { kRussian, kUkrainian };

// Words a minute; the synthesizer speaks no slower or faster than this range.
inline constexpr int kMinSpeechRate = 80;
inline constexpr int kMaxSpeechRate = 450;
// Slower than the synthesizer's own 175: first graders follow a word at a time.
inline constexpr int kDefaultSpeechRate = 140;
// Base pitch, 0 to 100.
inline constexpr int kDefaultSpeechPitch = 50;

struct SpeechSettings {
  SpeechVoice voice = SpeechVoice::kRussian;
  int rate = kDefaultSpeechRate;    // clamped to kMinSpeechRate..kMaxSpeechRate
  int pitch = kDefaultSpeechPitch;  // clamped to 0..100
};

// The voice of a book's "language" setting: "ua" is Ukrainian, anything else (the default "ru"
// included) Russian, as the menu's language is chosen.
SpeechVoice VoiceForBookLanguage(std::u16string_view language);

// The synthesizer's name of the voice ("ru", "uk").
const char* SpeechVoiceName(SpeechVoice voice);

}  // namespace lumiread
