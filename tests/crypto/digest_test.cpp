/*
 * Checks SHA-256 as the kSha256 descriptor and through DigestKeyed, against FIPS vectors and
 * OpenSSL's SHA256. Every parameterized case runs once per compression engine that the processor
 * supports. SetUp forces the engine and TearDown restores the default, so the unparameterized
 * DigestKeyed tests see the normal choice. Those tests cover key absorption, the output-length
 * rule and the refusal of oversized contexts.
 */
#include "crypto/digest.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <random>
#include <string>
#include <vector>

#include "crypto/sha256_engine.h"

namespace lumiread {
namespace {

using Bytes = std::vector<uint8_t>;

// High nibble first, in lower-case digits, to match the published vector strings.
std::string Hex(const uint8_t* p, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  return s;
}

Bytes Sha256(const Bytes& data) {
  Bytes out(32);
  // No key and a 32-byte output. A wrong count is recorded as a failure, but out is still
  // returned.
  EXPECT_EQ(DigestKeyed(0, out.data(), out.size(), data.data(), data.size(), nullptr, 0, kSha256), 32u);
  return out;
}

Bytes Reference(const Bytes& data) {
  Bytes out(32);
  SHA256(data.data(), data.size(), out.data());
  return out;
}

// Every case runs once per compression engine the processor has.
class Sha256EngineTest : public ::testing::TestWithParam<Sha256Engine> {
 protected:
  void SetUp() override {
    // Returns false when the processor lacks the engine, and the case is then skipped rather than
    // failed.
    if (!Sha256UseEngine(GetParam())) GTEST_SKIP() << "engine not supported by this processor";
  }
  // Without this reset, a forced engine would carry into later tests.
  void TearDown() override { Sha256ResetEngine(); }
};

TEST_P(Sha256EngineTest, MatchesFipsVectors) {
  const std::string k448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  const struct {
    std::string message;
    const char* digest;
  } kVectors[] = {
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {k448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
  };
  for (const auto& v : kVectors) {
    const Bytes digest = Sha256(Bytes(v.message.begin(), v.message.end()));
    // The message size in the failure text tells the four vectors apart, including the empty one
    // and the million 'a's.
    EXPECT_EQ(Hex(digest.data(), digest.size()), v.digest) << v.message.size();
  }
}

// Random lengths around the padding boundaries, fed in random pieces, against OpenSSL.
TEST_P(Sha256EngineTest, MatchesOpenSslInPieces) {
  std::mt19937 rng(11);
  // 55/56 and 119/120 straddle the point where the length field no longer fits in the last block,
  // and 63/64/65 straddle a block edge.
  const size_t kLengths[] = {1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 4095, 100003};
  for (size_t length : kLengths) {
    SCOPED_TRACE(length);
    Bytes data(length);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    // 512 bytes is the largest context DigestKeyed accepts. kSha256 needs 212.
    alignas(std::max_align_t) uint8_t context[512];
    kSha256.init(context, 0);
    for (size_t at = 0; at < length;) {
      // A piece can be 0 bytes long, so empty updates are fed in too.
      const size_t piece = std::min<size_t>(length - at, rng() % 150);
      kSha256.update(context, data.data() + at, piece);
      at += piece;
    }
    Bytes digest(32);
    EXPECT_EQ(kSha256.final(context, digest.data()), 32u);
    EXPECT_EQ(digest, Reference(data));
    // The descriptor's streaming path and DigestKeyed must agree.
    EXPECT_EQ(Sha256(data), digest);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, Sha256EngineTest,
                         ::testing::Values(Sha256Engine::kPortable, Sha256Engine::kShaNi),
                         [](const auto& info) {
                           return std::string(info.param == Sha256Engine::kShaNi ? "ShaNi" : "Portable");
                         });

TEST(DigestKeyedTest, DescriptorSizes) {
  EXPECT_EQ(kSha256.context_size, 212u);
  EXPECT_EQ(kSha256.digest_length, 32u);
  EXPECT_EQ(kSha256.keyed_init, nullptr);
}

TEST(DigestKeyedTest, AbsorbsKeyBeforeData) {
  const Bytes key(32, 0xA5);
  const Bytes data = {'p', 'a', 'g', 'e'};
  Bytes joined = key;
  joined.insert(joined.end(), data.begin(), data.end());
  Bytes out(32);
  // For kSha256, whose keyed_init is null, the result equals a plain SHA-256 of key followed by
  // data.
  EXPECT_EQ(DigestKeyed(0, out.data(), 32, data.data(), data.size(), key.data(), key.size(), kSha256), 32u);
  EXPECT_EQ(out, Reference(joined));
}

TEST(DigestKeyedTest, OutLengthRule) {
  const Bytes data = {'a', 'b', 'c'};
  const Bytes full = Reference(data);
  struct Case {
    size_t out_length;
    size_t written;
  };
  // 0 means the full 32 bytes. Shorter requests get a prefix of the digest, and longer ones are
  // capped at 32.
  const Case kCases[] = {{0, 32}, {1, 1}, {4, 4}, {31, 31}, {32, 32}, {40, 32}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.out_length);
    Bytes out(48, 0xEE);
    EXPECT_EQ(DigestKeyed(0, out.data(), c.out_length, data.data(), data.size(), nullptr, 0, kSha256),
              c.written);
    EXPECT_TRUE(std::equal(full.begin(), full.begin() + c.written, out.begin()));
    // Bytes past the count written keep the 0xEE fill, so nothing is written beyond what is
    // reported.
    EXPECT_TRUE(std::all_of(out.begin() + c.written, out.end(), [](uint8_t b) { return b == 0xEE; }));
  }
}

TEST(DigestKeyedTest, RefusesContextsOver512Bytes) {
  DigestDescriptor big = kSha256;
  big.context_size = 513;
  Bytes out(32, 0xEE);
  const uint8_t data[] = {1};
  // A context of 513 bytes yields 0, and the output buffer stays untouched.
  EXPECT_EQ(DigestKeyed(0, out.data(), 32, data, 1, nullptr, 0, big), 0u);
  EXPECT_EQ(out, Bytes(32, 0xEE));
}

}  // namespace
}  // namespace lumiread
