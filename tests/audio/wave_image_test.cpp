/*
 * Tests ParseWaveImage and ToStereo16. The parser must find the "fmt " and "data" chunks in any
 * order among other chunks and cope with sizes that overrun or are left unset. It must return a
 * specific WaveError for images it cannot play. ToStereo16 turns 8-bit or 16-bit PCM, mono or
 * stereo, into 16-bit stereo. A last test compares both with Python's wave and audioop modules
 * when python3 is installed.
 */
#include "audio/wave_image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/temp_folder.h"
#include "wave_fixtures.h"

namespace lumiread {
namespace {

using testing::FormatBody;
using testing::PcmImage;
using testing::Ramp;
using testing::RiffImage;
using testing::WaveBytes;

// Copies the parsed samples into a WaveBytes so they can be compared with EXPECT_EQ.
WaveBytes Samples(const WaveImage& image) { return {image.samples.begin(), image.samples.end()}; }

TEST(ParseWaveImageTest, FindsFormatAndDataWhereverTheyAre) {
  // Ten bytes at 2 channels of 16 bits make two whole 4-byte frames. That is why each case expects
  // 8 sample bytes, and the trailing 2 bytes are dropped.
  const WaveBytes data = Ramp(10);
  const WaveBytes fmt16 = FormatBody(1, 2, 22050, 16);
  WaveBytes fmt_with_extension = fmt16;  // an 18-byte "fmt " with cbSize = 0
  fmt_with_extension.insert(fmt_with_extension.end(), {0, 0});
  struct Case {
    const char* name;
    WaveBytes image;
    size_t sample_bytes;  // whole frames of the data, from its start
  };
  WaveBytes after_riff = RiffImage({{"fmt ", fmt16}, {"data", data}});
  // A data chunk appended after the RIFF size was written lies outside the declared image and must
  // be ignored.
  after_riff.insert(after_riff.end(), {'d', 'a', 't', 'a', 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8});
  WaveBytes streaming = RiffImage({{"fmt ", fmt16}, {"data", data, 0xFFFFFFFF}});
  streaming[4] = streaming[5] = streaming[6] = streaming[7] = 0;
  const Case cases[] = {
      {"plain", RiffImage({{"fmt ", fmt16}, {"data", data}}), 8},
      {"odd unknown chunk padded", RiffImage({{"LIST", Ramp(5)}, {"fmt ", fmt16}, {"data", data}}), 8},
      {"data first", RiffImage({{"data", data}, {"fact", Ramp(4)}, {"fmt ", fmt16}}), 8},
      {"format extension", RiffImage({{"fmt ", fmt_with_extension}, {"data", data}}), 8},
      {"second data ignored", RiffImage({{"fmt ", fmt16}, {"data", data}, {"data", Ramp(40)}}), 8},
      {"data size past the end", RiffImage({{"fmt ", fmt16}, {"data", data, 1000}}), 8},
      {"chunks past the RIFF size ignored", after_riff, 8},
      {"streaming sizes", streaming, 8},
  };
  // Every case carries the same 2-channel, 16-bit, 22050 Hz format, so the same checks apply to
  // all of them.
  for (const Case& c : cases) {
    WaveImage image;
    ASSERT_EQ(ParseWaveImage(c.image, image), WaveError::kNone) << c.name;
    EXPECT_EQ(image.format.channels, 2) << c.name;
    EXPECT_EQ(image.format.bits_per_sample, 16) << c.name;
    EXPECT_EQ(image.format.rate, 22050) << c.name;
    // static_cast<long> gives the iterator offset a signed type.
    EXPECT_EQ(Samples(image), WaveBytes(data.begin(), data.begin() + static_cast<long>(c.sample_bytes)))
        << c.name;
  }
}

TEST(ParseWaveImageTest, RefusesWhatCannotPlay) {
  const WaveBytes data = Ramp(8);
  WaveBytes rifx = PcmImage(1, 8, 8000, data);
  // Changing the fourth byte turns the "RIFF" tag into "RIFX", which must be refused as not a
  // wave.
  rifx[3] = 'X';
  WaveBytes header_only = PcmImage(1, 8, 8000, data);
  // Eleven bytes are shorter than the 12-byte "RIFF", size, "WAVE" header.
  header_only.resize(11);
  WaveBytes short_fmt = FormatBody(1, 1, 8000, 8);
  // Cuts the 16-byte format body to 14 bytes, too short to read.
  short_fmt.resize(14);
  struct Case {
    const char* name;
    WaveBytes image;
    WaveError error;
  };
  const Case cases[] = {
      {"empty", {}, WaveError::kNotWave},
      {"header only", header_only, WaveError::kNotWave},
      {"not RIFF", rifx, WaveError::kNotWave},
      {"no chunks", RiffImage({}), WaveError::kNoFormat},
      {"short fmt", RiffImage({{"fmt ", short_fmt}, {"data", data}}), WaveError::kNoFormat},
      {"fmt size past the end", RiffImage({{"fmt ", FormatBody(1, 1, 8000, 8), 100}}), WaveError::kNoData},
      {"no data", RiffImage({{"fmt ", FormatBody(1, 1, 8000, 8)}}), WaveError::kNoData},
      {"ADPCM", RiffImage({{"fmt ", FormatBody(2, 1, 8000, 4, 256)}, {"data", data}}), WaveError::kNotPcm},
      {"float", RiffImage({{"fmt ", FormatBody(3, 1, 8000, 32)}, {"data", data}}), WaveError::kNotPcm},
      {"extensible", RiffImage({{"fmt ", FormatBody(0xFFFE, 2, 8000, 16)}, {"data", data}}),
       WaveError::kNotPcm},
      {"three channels", PcmImage(3, 16, 8000, data), WaveError::kBadFormat},
      {"no channels", PcmImage(0, 16, 8000, data), WaveError::kBadFormat},
      {"24-bit", PcmImage(2, 24, 8000, data), WaveError::kBadFormat},
      {"block size wrong", RiffImage({{"fmt ", FormatBody(1, 2, 8000, 16, 2)}, {"data", data}}),
       WaveError::kBadFormat},
      {"rate 0", PcmImage(1, 8, 0, data), WaveError::kBadFormat},
      {"rate huge", PcmImage(1, 8, 0x7FFFFFFF, data), WaveError::kBadFormat},
  };
  for (const Case& c : cases) {
    WaveImage image;
    EXPECT_EQ(ParseWaveImage(c.image, image), c.error) << c.name;
  }
  // A "fmt " whose fields are cut off by the end of the image.
  WaveBytes cut = RiffImage({{"fmt ", FormatBody(1, 1, 8000, 8)}});
  cut.resize(cut.size() - 4);
  WaveImage image;
  EXPECT_EQ(ParseWaveImage(cut, image), WaveError::kNoFormat);
}

TEST(ToStereo16Test, WidensAndDuplicates) {
  WaveImage image;
  const WaveBytes u8 = {0x00, 0x80, 0xFF, 0x81};
  // The format fields are set in the order channels, bits, rate, followed by the sample bytes.
  image = {{1, 8, 8000}, u8};
  // For 8-bit mono, each input byte becomes one 16-bit sample written twice, so 4 input bytes give
  // 16 output bytes.
  EXPECT_EQ(ToStereo16(image),
            (WaveBytes{0x00, 0x80, 0x00, 0x80, 0, 0, 0, 0, 0x00, 0x7F, 0x00, 0x7F, 0x00, 0x01, 0x00, 0x01}));
  image = {{2, 8, 8000}, u8};
  EXPECT_EQ(ToStereo16(image), (WaveBytes{0x00, 0x80, 0, 0, 0x00, 0x7F, 0x00, 0x01}));
  const WaveBytes s16 = {0x34, 0x12, 0xFF, 0xFF};
  image = {{1, 16, 8000}, s16};
  EXPECT_EQ(ToStereo16(image), (WaveBytes{0x34, 0x12, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF}));
  image = {{2, 16, 8000}, s16};
  // 16-bit stereo is already in the target layout and passes through unchanged.
  EXPECT_EQ(ToStereo16(image), s16);
}

// Python's wave module reads each image and its audioop converts the frames the
// same way; both must agree with ours.
TEST(ParseWaveImageTest, AgreesWithPythonsWaveModule) {
  // Skipped when /usr/bin/python3 is missing or cannot be run.
  if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
  testing::TempFolder dir;
  struct Case {
    const char* name;
    WaveBytes image;
  };
  // The LIST and junk chunks have odd sizes, so padding must be handled the same way by both
  // parsers.
  const Case cases[] = {
      {"u8-mono.wav", PcmImage(1, 8, 11025, Ramp(301))},
      {"u8-stereo.wav",
       RiffImage({{"LIST", Ramp(7)}, {"fmt ", FormatBody(1, 2, 8000, 8)}, {"data", Ramp(64)}})},
      {"s16-mono.wav",
       RiffImage({{"fmt ", FormatBody(1, 1, 44100, 16)}, {"junk", Ramp(3)}, {"data", Ramp(90)}})},
      {"s16-stereo.wav", PcmImage(2, 16, 48000, Ramp(400, 101))},
  };
  const std::string script = dir / "convert.py";
  // The script removes the 8-bit bias of 128, widens to 2 bytes and duplicates mono to stereo. It
  // prints channels, bits, rate and the hex bytes on one line. Warnings are silenced so that only
  // this line reaches the output.
  std::ofstream(script) << R"(import sys, wave, warnings
warnings.simplefilter("ignore")
import audioop
w = wave.open(sys.argv[1], "rb")
ch, width, rate, n = w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()
data = w.readframes(n)
if width == 1:
    data = audioop.lin2lin(audioop.bias(data, 1, -128), 1, 2)
if ch == 1:
    data = audioop.tostereo(data, 2, 1, 1)
print(ch, width * 8, rate, data.hex())
)";
  for (const Case& c : cases) {
    const std::string path = dir / c.name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.image.data()), static_cast<std::streamsize>(c.image.size()));
    const testing::CommandResult python = testing::RunCommand("/usr/bin/python3 " + script + " " + path);
    ASSERT_EQ(python.status, 0) << c.name;
    WaveImage image;
    ASSERT_EQ(ParseWaveImage(c.image, image), WaveError::kNone) << c.name;
    std::string hex;
    // Builds lowercase hex, two digits per byte, to match Python's bytes.hex().
    for (uint8_t b : ToStereo16(image)) {
      static constexpr char kDigits[] = "0123456789abcdef";
      hex += kDigits[b >> 4];
      hex += kDigits[b & 15];
    }
    // print adds a newline, so the expected text ends with one.
    EXPECT_EQ(python.out, std::to_string(image.format.channels) + " " +
                              std::to_string(image.format.bits_per_sample) + " " +
                              std::to_string(image.format.rate) + " " + hex + "\n")
        << c.name;
  }
}

}  // namespace
}  // namespace lumiread
