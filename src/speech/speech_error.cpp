/*
 * Gives each speech error a fixed lower-case phrase that a message completes with its own subject.
 */
#include "speech/speech_error.h"

namespace lumiread {

const char* DescribeSpeechError(SpeechError error) {
  switch (error) {
    case SpeechError::kNone:
      return "no error";
    case SpeechError::kNoData:
      return "the speech synthesizer's data is missing";
    case SpeechError::kNoVoice:
      return "no voice for the book's language is installed";
    case SpeechError::kNoDevice:
      return "no sound device";
    case SpeechError::kBusy:
      return "the speech synthesizer is in use";
    case SpeechError::kNoMemory:
      return "out of memory";
  }
  // Reached only by a value that names no enumerator, such as one cast from another number.
  return "unknown error";
}

}  // namespace lumiread
