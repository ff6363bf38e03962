// MP3 files made at run time with the lame encoder from generated tones, so no
// binary sound file needs to be kept in the repository.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumiread {

using Bytes = std::vector<uint8_t>;

// Interleaved 16-bit little-endian PCM: a sine tone per channel (440 Hz on the
// first, 660 Hz on the second) at about half of full scale.
Bytes MakeTone(int rate, int channels, double seconds);

// Encodes PCM from MakeTone with lame at its own rate and channel count,
// constant bitrate kbps, adding extra_args (such as "--id3v2-only --tt Title").
// Empty when lame fails. work_dir holds the temporary files.
Bytes EncodeMp3(const Bytes& pcm, int rate, int channels, int kbps, const std::string& extra_args,
                const std::string& work_dir);

// A 16-bit PCM WAV file holding pcm.
Bytes MakeWav(const Bytes& pcm, int rate, int channels);

// The MP3 data inside the RIFF/WAVE wrapper (format 0x55) that some tools write
// around MP3 sound: 70 bytes; with software named, a LIST chunk saying so comes
// before the data, as common encoders write it (its size odd, so a pad byte follows).
Bytes WrapInRiff(const Bytes& mp3, int rate, int channels, const std::string& software = {});

bool WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);

}  // namespace lumiread
