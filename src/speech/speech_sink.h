// The sink speech plays through: the device the page sound uses, chosen by LUMIREAD_AUDIO as
// for the music and the page sound ("alsa", the default; "null"; "wav:PATH").
#pragma once

#include <memory>

#include "audio/audio_sink.h"
#include "speech/speech_error.h"

namespace lumiread {

// ALSA's default device; "wav:PATH" writes PATH with "-speech" before the extension, so that it
// never writes into the music's or the page sound's file. Without a device (then *error is
// kNoDevice) and with "null", the sound goes nowhere at the pace it would play, so that the
// words still follow one another as they would be heard.
std::unique_ptr<AudioSink> CreateSpeechSink(SpeechError* error = nullptr);

}  // namespace lumiread
