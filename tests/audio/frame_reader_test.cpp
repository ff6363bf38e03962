#include "audio/frame_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "audio/frame_cache.h"
#include "audio/frame_header.h"
#include "audio_test_support.h"

namespace lumiread {
namespace {

using testing::TempDir;

TEST(FrameHeaderTest, DecodesValidWordsAndRejectsTheRest) {
  struct Case {
    uint32_t word;
    int layer, kbps, rate, channels;
    size_t length;  // 0: invalid
  };
  const Case cases[] = {
      {0xFFFB9064, 3, 128, 44100, 2, 417},   // MPEG-1 Layer III, the common case
      {0xFFFB9264, 3, 128, 44100, 2, 418},   // padded
      {0xFFF3A0C4, 3, 96, 22050, 1, 313},    // MPEG-2 mono
      {0xFFE318C4, 3, 8, 8000, 1, 72},       // MPEG-2.5
      {0xFFFDE800, 2, 384, 32000, 2, 1728},  // MPEG-1 Layer II, largest MPEG-1 frame
      {0xFFE5E800, 2, 160, 8000, 2, 2880},   // MPEG-2.5 Layer II, largest of all
      {0xFFFFE000, 1, 448, 44100, 2, 484},   // MPEG-1 Layer I
      {0xFFFF9000, 1, 288, 44100, 2, 312},
      {0xFFFEE000, 0, 0, 0, 0, 0},  // Layer I with CRC: upper half 0xFFFE, rejected
      {0xFFF99064, 0, 0, 0, 0, 0},  // layer 0
      {0xFFFBF064, 0, 0, 0, 0, 0},  // bitrate index 15
      {0xFFFB9C64, 0, 0, 0, 0, 0},  // rate index 3
      {0xFFEB9064, 0, 0, 0, 0, 0},  // reserved MPEG version
      {0xFFDB9064, 0, 0, 0, 0, 0},  // a sync bit missing
      {0x00000000, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.word);
    std::optional<FrameHeader> h = ParseFrameHeader(c.word);
    ASSERT_EQ(h.has_value(), c.length != 0);
    if (!h) continue;
    EXPECT_EQ(h->layer, c.layer);
    EXPECT_EQ(h->bitrate_kbps, c.kbps);
    EXPECT_EQ(h->sample_rate, c.rate);
    EXPECT_EQ(h->channels, c.channels);
    EXPECT_EQ(h->frame_length, c.length);
    EXPECT_LE(h->frame_length, kMaxFrameLength);
  }
  // Free format: the header does not say how long the frame is.
  for (const uint32_t word : {0xFFFB0064u, 0xFFFB0264u, 0xFFFF0200u}) {
    SCOPED_TRACE(::testing::Message() << std::hex << word);
    const std::optional<FrameHeader> h = ParseFrameHeader(word);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->bitrate_kbps, 0);
    EXPECT_EQ(h->frame_length, 0u);
    EXPECT_EQ(h->padding, word == 0xFFFB0064u ? 0u : h->layer == 1 ? 4u : 1u);
  }
}

// Frames as the reader finds them: lengths of the frames read.
std::vector<size_t> ReadAll(const Bytes& bytes) {
  MemorySource source(bytes);
  FrameReader reader(source);
  std::vector<size_t> lengths;
  uint8_t frame[kMaxFrameLength];
  while (auto h = reader.ReadFrame(frame)) lengths.push_back(h->frame_length);
  return lengths;
}

class FrameReaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TempDir dir;
    // No LAME info frame (-t), so that the file is nothing but equal frames.
    plain_ = new Bytes(EncodeMp3(MakeTone(44100, 2, 1.0), 44100, 2, 128, "-t", dir.path()));
  }
  static void TearDownTestSuite() { delete plain_; }
  static const Bytes& plain() { return *plain_; }
  static size_t PlainFrames() { return ReadAll(plain()).size(); }
  static inline Bytes* plain_ = nullptr;
};

TEST_F(FrameReaderTest, ReadsEveryFrameOfACleanFile) {
  ASSERT_FALSE(plain().empty());
  const std::vector<size_t> lengths = ReadAll(plain());
  size_t total = 0;
  for (size_t n : lengths) total += n;
  EXPECT_EQ(total, plain().size());
  EXPECT_GT(lengths.size(), 30u);
}

Bytes Id3Tag(uint32_t size, uint8_t fill) {
  Bytes tag = {'I', 'D', '3', 4, 0, 0};
  for (int shift : {21, 14, 7, 0}) tag.push_back(static_cast<uint8_t>((size >> shift) & 0x7F));
  tag.insert(tag.end(), size, fill);
  return tag;
}

TEST_F(FrameReaderTest, SkipsStartWrappersWholly) {
  // Tag contents full of sync bytes must not be taken for frames.
  for (uint32_t size : {0u, 10u, 200000u}) {
    Bytes tagged = Id3Tag(size, 0xFF);
    tagged.insert(tagged.end(), plain().begin(), plain().end());
    EXPECT_EQ(ReadAll(tagged).size(), PlainFrames()) << size;
  }
  EXPECT_EQ(ReadAll(WrapInRiff(plain(), 44100, 2)).size(), PlainFrames());
  // A common encoder's wrapper holds a LIST chunk too: walked by its chunks to the data.
  EXPECT_EQ(ReadAll(WrapInRiff(plain(), 44100, 2, "Lavf58.76.100")).size(), PlainFrames());
  EXPECT_EQ(ReadAll(WrapInRiff(plain(), 44100, 2, "Lavf58.76.10")).size(), PlainFrames());
  // A wrapper whose chunks run past the end holds no frames.
  Bytes endless = WrapInRiff(plain(), 44100, 2);
  endless[16] = 0xFF, endless[17] = 0xFF, endless[18] = 0xFF, endless[19] = 0xFF;
  EXPECT_TRUE(ReadAll(endless).empty());
  Bytes both = WrapInRiff(Id3Tag(50, 0), 44100, 2);
  both.insert(both.end(), plain().begin(), plain().end());
  EXPECT_EQ(ReadAll(both).size(), PlainFrames());
}

TEST_F(FrameReaderTest, EndsCleanlyOnInputWithoutFrames) {
  EXPECT_TRUE(ReadAll({}).empty());
  EXPECT_TRUE(ReadAll({0xFF, 0xFB}).empty());
  EXPECT_TRUE(ReadAll(Bytes(2 * 1024 * 1024, 0)).empty());
  EXPECT_TRUE(ReadAll(Id3Tag(0, 0)).empty());
  // A tag claiming 256 MB in a small file.
  Bytes huge = {'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
  huge.insert(huge.end(), plain().begin(), plain().end());
  EXPECT_TRUE(ReadAll(huge).empty());
}

TEST_F(FrameReaderTest, ZerosBeyondTheSearchRangeEndTheFile) {
  Bytes late(FrameReader::kSearchLimit + 10, 0);
  late.insert(late.end(), plain().begin(), plain().end());
  EXPECT_TRUE(ReadAll(late).empty());
  Bytes near(FrameReader::kSearchLimit - 1000, 0);
  near.insert(near.end(), plain().begin(), plain().end());
  // A frame found by searching only confirms the sync; playing resumes after it.
  EXPECT_EQ(ReadAll(near).size(), PlainFrames() - 1);
}

TEST_F(FrameReaderTest, ResynchronisesAfterGarbage) {
  const std::vector<size_t> lengths = ReadAll(plain());
  const size_t at = std::accumulate(lengths.begin(), lengths.begin() + 10, size_t{0});  // a frame boundary
  Bytes damaged = plain();
  damaged.insert(damaged.begin() + static_cast<long>(at), 333, 0x5A);
  EXPECT_EQ(ReadAll(damaged).size(), PlainFrames() - 1);
  // A frame found by search that nothing valid follows is not played.
  Bytes lonely(plain().begin(), plain().begin() + static_cast<long>(lengths[0]));
  lonely.insert(lonely.begin(), {0x12, 0x34});
  lonely.insert(lonely.end(), 20, 0x5A);
  EXPECT_TRUE(ReadAll(lonely).empty());
}

TEST_F(FrameReaderTest, CompletesACutFrameWithZeros) {
  const std::vector<size_t> lengths = ReadAll(plain());
  const size_t start = lengths[0] + lengths[1];
  const size_t frame = lengths[2];
  const Bytes cut(plain().begin(), plain().begin() + static_cast<long>(start + 100));
  MemorySource source(cut);
  FrameReader reader(source);
  uint8_t bytes[kMaxFrameLength];
  ASSERT_TRUE(reader.ReadFrame(bytes));
  ASSERT_TRUE(reader.ReadFrame(bytes));
  std::fill(std::begin(bytes), std::end(bytes), 0xEE);
  ASSERT_TRUE(reader.ReadFrame(bytes));
  EXPECT_EQ(0, std::memcmp(bytes, cut.data() + start, 100));
  EXPECT_EQ(bytes[100], 0);
  EXPECT_EQ(bytes[frame - 1], 0);
  EXPECT_FALSE(reader.ReadFrame(bytes));
  EXPECT_FALSE(reader.ReadFrame(bytes));  // stays ended
  reader.Rewind();
  EXPECT_TRUE(reader.ReadFrame(bytes));
}

TEST(FreeFormatTest, FramesAreMeasuredByTheDistanceToTheNextHeader) {
  TempDir dir;
  const Bytes free = EncodeMp3(MakeTone(44100, 2, 1.0), 44100, 2, 200, "--freeformat -t", dir.path());
  ASSERT_GT(free.size(), 4u);
  ASSERT_EQ(free[2] >> 4, 0) << "not free format";
  const std::vector<size_t> lengths = ReadAll(free);
  EXPECT_EQ(std::accumulate(lengths.begin(), lengths.end(), size_t{0}), free.size());
  // 200 kbit/s at 44.1 kHz: 653 bytes, 654 when padded.
  for (size_t n : lengths) EXPECT_TRUE(n == 653 || n == 654) << n;
  EXPECT_GT(lengths.size(), 30u);

  // After garbage the measured stream is found again; the frame found by search is skipped.
  const size_t at = std::accumulate(lengths.begin(), lengths.begin() + 10, size_t{0});
  Bytes damaged = free;
  damaged.insert(damaged.begin() + static_cast<long>(at), 333, 0x5A);
  EXPECT_EQ(ReadAll(damaged).size(), lengths.size() - 1);
  // A free-format header that no header of its stream follows is no frame.
  Bytes lonely(free.begin(), free.begin() + static_cast<long>(lengths[0]));
  lonely.insert(lonely.end(), 3000, 0x5A);
  EXPECT_TRUE(ReadAll(lonely).empty());
}

TEST_F(FrameReaderTest, CacheFillsInBatchesAndMarksTheEnd) {
  MemorySource source(plain());
  FrameReader reader(source);
  auto cache = FrameCache::Create();
  ASSERT_TRUE(cache);
  const size_t total = PlainFrames();
  ASSERT_LT(total, static_cast<size_t>(FrameCache::kSlots));
  cache->Fill(reader);
  for (int i = 0; i < FrameCache::kSlots; ++i) {
    EXPECT_EQ(cache->Slot(i) != nullptr, static_cast<size_t>(i) < total) << i;
  }
  EXPECT_EQ(cache->Slot(0)->bytes[0], 0xFF);
  EXPECT_EQ(cache->Slot(-1), nullptr);
  EXPECT_EQ(cache->Slot(FrameCache::kSlots), nullptr);
}

}  // namespace
}  // namespace lumiread
