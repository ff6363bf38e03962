/*
 * Builds test sound data in memory: sine-tone PCM, a 16-bit PCM WAV file around it, MP3 made from
 * it by the external lame command, and MP3 wrapped in a RIFF/WAVE container. EncodeMp3 uses the
 * other helpers in turn. MakeWav builds the input, WriteFile puts it in work_dir, lame runs on it,
 * ReadFile takes back the output, and both temporary files are then deleted. Every multi-byte
 * field is written little-endian through Put16 and Put32.
 */
#include "mp3_fixtures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>

namespace lumiread {

namespace {

// Writes only the low 16 bits of v, low byte first; any higher bits are dropped.
void Put16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(Bytes& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Copies exactly four characters with no terminator, so tag must hold at least four.
void PutTag(Bytes& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

Bytes MakeTone(int rate, int channels, double seconds) {
  Bytes pcm;
  // Frames per channel, rounded: 22050 Hz for 0.3 s gives 6615 frames, each holding one sample per
  // channel.
  const long frames = std::lround(rate * seconds);
  for (long i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      const double hz = c == 0 ? 440.0 : 660.0;
      const double v = 16000.0 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate);
      // Negative samples pass through int16_t into uint16_t so their two's-complement bits are
      // written; for example, -1 is stored as FF FF.
      Put16(pcm, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v))));
    }
  }
  return pcm;
}

Bytes EncodeMp3(const Bytes& pcm, int rate, int channels, int kbps, const std::string& extra_args,
                const std::string& work_dir) {
  const std::string wav = work_dir + "/lame-input.wav";
  const std::string mp3 = work_dir + "/lame-output.mp3";
  if (!WriteFile(wav, MakeWav(pcm, rate, channels))) return {};
  char khz[32];
  // %g drops trailing zeros, so 44100 becomes "44.1" and 8000 becomes "8", the kHz form passed to
  // lame's --resample.
  std::snprintf(khz, sizeof khz, "%g", rate / 1000.0);
  const std::string command = "lame --quiet --resample " + std::string(khz) + " -m " +
                              (channels == 1 ? "m" : "j") + " --cbr -b " + std::to_string(kbps) + " " +
                              extra_args + " '" + wav + "' '" + mp3 + "'";
  const int status = std::system(command.c_str());
  // Any nonzero exit status from the shell gives an empty result, and the temporary files are
  // removed in either case.
  Bytes out = status == 0 ? ReadFile(mp3) : Bytes();
  std::remove(wav.c_str());
  std::remove(mp3.c_str());
  return out;
}

Bytes MakeWav(const Bytes& pcm, int rate, int channels) {
  const auto block_align = static_cast<uint32_t>(2 * channels);
  Bytes out;
  PutTag(out, "RIFF");
  // The RIFF size counts everything after its own 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8
  // for the data header make 36, plus the PCM.
  Put32(out, static_cast<uint32_t>(36 + pcm.size()));
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, static_cast<uint32_t>(channels));
  Put32(out, static_cast<uint32_t>(rate));
  // Bytes per second is rate times block align; for example, 44100 Hz stereo gives 44100 × 4 =
  // 176400.
  Put32(out, static_cast<uint32_t>(rate) * block_align);
  Put16(out, block_align);
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, static_cast<uint32_t>(pcm.size()));
  out.insert(out.end(), pcm.begin(), pcm.end());
  return out;
}

Bytes WrapInRiff(const Bytes& mp3, int rate, int channels, const std::string& software) {
  Bytes out;
  PutTag(out, "RIFF");
  // This placeholder is overwritten at the end, once the total length is known.
  Put32(out, 0);  // set below
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 30);
  Put16(out, 0x55);  // MPEG Layer III
  Put16(out, static_cast<uint32_t>(channels));
  Put32(out, static_cast<uint32_t>(rate));
  Put32(out, 16000);  // average bytes per second
  Put16(out, 1);      // block align
  Put16(out, 0);      // bits per sample
  Put16(out, 12);     // size of the Layer III fields below
  Put16(out, 1);      // id: MPEG
  Put32(out, 2);      // flags: no padding
  Put16(out, 417);    // block size
  Put16(out, 1);      // frames per block
  Put16(out, 0);      // codec delay
  PutTag(out, "fact");
  Put32(out, 4);
  Put32(out, 0);
  if (!software.empty()) {
    // The text without its zero when that makes the size odd, so the chunk needs a pad byte.
    const size_t text = software.size() + (software.size() % 2 == 0 ? 1 : 0);
    PutTag(out, "LIST");
    Put32(out, static_cast<uint32_t>(4 + 8 + text));
    PutTag(out, "INFO");
    PutTag(out, "ISFT");
    Put32(out, static_cast<uint32_t>(text));
    out.insert(out.end(), software.begin(), software.end());
    // Adds the terminator and pad as zero bytes. A 13-character name gives text 13 and one zero
    // byte, and a 4-character name gives text 5 and two zero bytes.
    out.resize(out.size() + text - software.size() + 1, 0);
  }
  PutTag(out, "data");
  Put32(out, static_cast<uint32_t>(mp3.size()));
  out.insert(out.end(), mp3.begin(), mp3.end());
  // The total length minus the 8-byte RIFF header is patched little-endian into bytes 4 to 7.
  const auto riff_size = static_cast<uint32_t>(out.size() - 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(riff_size >> (8 * i));
  return out;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The result is false if the file could not be opened or the write failed, because the stream is
  // then no longer good.
  return static_cast<bool>(out);
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields empty Bytes, just as an empty file does.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace lumiread
