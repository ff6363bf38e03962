// Shared helpers of the audio tests: temporary folders, WAV reading and the
// outside references (libmpg123's own file reader, the mpg123 program).
#pragma once

#include <mpg123.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "mp3_fixtures.h"
#include "support/temp_folder.h"

namespace lumiread::testing {

using TempDir = TempFolder;

struct Pcm {
  int rate = 0;
  Bytes data;
};

// The PCM of a 16-bit stereo WAV file as the WAV sink writes it (44-byte header).
inline Pcm ReadWav(const std::string& path) {
  Bytes bytes = ReadFile(path);
  Pcm pcm;
  if (bytes.size() < 44) return pcm;
  pcm.rate = bytes[24] | bytes[25] << 8 | bytes[26] << 16 | bytes[27] << 24;
  pcm.data.assign(bytes.begin() + 44, bytes.end());
  return pcm;
}

// libmpg123 decoding the file with its own reader, as the player configures it:
// stereo output, every frame played. One Pcm per run of equal rates.
inline std::vector<Pcm> ReferenceDecode(const std::string& path) {
  std::vector<Pcm> runs;
  mpg123_handle* mh = mpg123_new(nullptr, nullptr);
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_FORCE_STEREO | MPG123_QUIET | MPG123_IGNORE_INFOFRAME, 0);
  mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
  mpg123_format_none(mh);
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i) mpg123_format(mh, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open(mh, path.c_str()) == MPG123_OK) {
    unsigned char buf[16384];
    for (;;) {
      size_t done = 0;
      const int ret = mpg123_read(mh, buf, sizeof buf, &done);
      // Output that comes with the format notice still belongs to the old format.
      if (!runs.empty()) runs.back().data.insert(runs.back().data.end(), buf, buf + done);
      if (ret == MPG123_NEW_FORMAT) {
        long rate = 0;
        int channels = 0, encoding = 0;
        mpg123_getformat(mh, &rate, &channels, &encoding);
        if (runs.empty() || runs.back().rate != rate) runs.push_back({static_cast<int>(rate), {}});
      }
      if (ret != MPG123_OK && ret != MPG123_NEW_FORMAT) break;
    }
    mpg123_close(mh);
  }
  mpg123_delete(mh);
  return runs;
}

// The mpg123 program's raw 16-bit output of the file (mono duplicated to stereo).
inline Bytes CommandLineDecode(const std::string& mp3, const std::string& raw_out) {
  const std::string command =
      "mpg123 -q --stereo --no-gapless --no-infoframe -s '" + mp3 + "' > '" + raw_out + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  return ReadFile(raw_out);
}

// What a device is given for a run: the first kFirstBlockSkip bytes are dropped.
inline Bytes WithoutFirstBytes(const Bytes& pcm, size_t count) {
  return pcm.size() > count ? Bytes(pcm.begin() + static_cast<long>(count), pcm.end()) : Bytes();
}

}  // namespace lumiread::testing
