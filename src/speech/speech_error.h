// Why speech could not start or went on no further, reported through a trailing
// SpeechError* out-parameter or in a speaker's end event.
#pragma once

#include <cstdint>

namespace lumiread {

enum class SpeechError : uint8_t {
  kNone = 0,
  kNoData = 1,    // the synthesizer's data (espeak-ng-data) is missing or unreadable
  kNoVoice = 2,   // the voice of the book's language is not installed
  kNoDevice = 3,  // no sound device, or it would not open at the synthesizer's rate
  kBusy = 4,      // the process's synthesizer is already in use
  kNoMemory = 5,  // memory ran out; says nothing about the text
};

// A short lower-case description for messages ("no voice for the language"); the caller adds
// the subject.
const char* DescribeSpeechError(SpeechError error);

}  // namespace lumiread
