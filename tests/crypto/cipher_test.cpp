/*
 * Checks the Blowfish descriptor and CipherRun's CBC mode against published single-block vectors
 * and against OpenSSL's BF_cbc_encrypt, converting between this cipher's little-endian words and
 * OpenSSL's big-endian ones with SwapWords. Each test sets a key into the fixture's context buffer
 * through CipherSetKey, then enciphers or deciphers through Run or CipherRun directly. The IV
 * buffer is updated in place, which lets consecutive calls chain. Lengths that are not a whole
 * number of blocks gain a one-byte trailer that deciphering reads back. Several tests repeat the
 * deciphering with a by-value copy of kBlowfish, which the file's comments tie to the generic
 * path.
 */
#define OPENSSL_SUPPRESS_DEPRECATED  // Blowfish is only in the deprecated low-level API.
#include "crypto/cipher.h"

#include <gtest/gtest.h>
#include <openssl/blowfish.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace lumiread {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes FromHex(const std::string& hex) {
  Bytes out;
  // Digits are read in pairs, and an odd final digit is dropped. Each pair goes through std::stoi
  // with base 16, so a pair that starts with a non-hex character throws.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// Reverses the bytes of every 32-bit word: maps between this cipher's little-endian
// blocks and the big-endian blocks of the published vectors and of OpenSSL.
Bytes SwapWords(Bytes b) {
  // A tail shorter than four bytes is left as it is: {1,2,3,4,5} becomes {4,3,2,1,5}.
  for (size_t i = 0; i + 4 <= b.size(); i += 4) std::reverse(b.begin() + i, b.begin() + i + 4);
  return b;
}

// Keeps only the low byte of each generator output. With the fixed seeds used below, every run
// produces the same keys and data.
Bytes RandomBytes(std::mt19937& rng, size_t n) {
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

class BlowfishTest : public ::testing::Test {
 protected:
  // Tests that encipher after SetKey's default kDecipher succeed, so they rely on one key schedule
  // serving both block directions.
  void SetKey(const Bytes& key, CipherDirection direction = CipherDirection::kDecipher) {
    CipherSetKey(kBlowfish, context_.data(), key.data(), key.size(), direction);
  }
  // Works on a copy of data and returns it. length may be shorter than the buffer, so room is left
  // for the padded blocks and the trailer. iv is advanced in place to the chaining value the next
  // call needs. result receives CipherRun's byte count.
  Bytes Run(Bytes data, size_t length, Bytes& iv, CipherDirection direction, size_t* result = nullptr,
            const CipherDescriptor& cipher = kBlowfish) {
    const size_t n =
        CipherRun(cipher, CipherMode::kCbc, context_.data(), iv.data(), data.data(), length, direction);
    if (result != nullptr) *result = n;
    return data;
  }

  // Sized from the descriptor. NullContextReportsSizes pins the size at 4168 bytes.
  std::vector<uint8_t> context_ = std::vector<uint8_t>(kBlowfish.context_size);
};

// Eric Young's ECB set: key, plaintext, ciphertext, in big-endian word order.
TEST_F(BlowfishTest, MatchesPublishedVectorsWithLittleEndianWords) {
  const char* const kVectors[][3] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
      {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
      {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
      {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
      {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
      {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
      {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
      {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
      {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
      {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
      {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
      {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
      {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
      {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
      {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
      {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
      {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
      {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
      {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
      {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
      {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
      {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
      {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
      {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
      {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
      {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
      {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
  };
  // Only the plaintext and ciphertext are word-swapped. The key bytes go to SetKey in the order
  // given.
  for (const auto& [key, plain, cipher] : kVectors) {
    SCOPED_TRACE(key);
    SetKey(FromHex(key));
    const Bytes in = SwapWords(FromHex(plain));
    const Bytes expected = SwapWords(FromHex(cipher));
    Bytes out(8);
    EXPECT_EQ(kBlowfish.encipher_block(context_.data(), in.data(), out.data()), 8u);
    EXPECT_EQ(out, expected);
    // Input and output are the same buffer, so in-place block deciphering is covered too.
    EXPECT_EQ(kBlowfish.decipher_block(context_.data(), out.data(), out.data()), 8u);  // in place
    EXPECT_EQ(out, in);
  }
}

// With null pointers, the key functions return the context size and the block functions return the
// block size, so a caller can size buffers before it has a key.
TEST_F(BlowfishTest, NullContextReportsSizes) {
  EXPECT_EQ(kBlowfish.context_size, 4168u);
  EXPECT_EQ(kBlowfish.max_key_length, 56u);
  EXPECT_EQ(kBlowfish.block_size, 8u);
  EXPECT_EQ(kBlowfish.setup, nullptr);
  EXPECT_EQ(kBlowfish.encipher_key(nullptr, nullptr, 0), 4168u);
  EXPECT_EQ(kBlowfish.decipher_key(nullptr, nullptr, 0), 4168u);
  EXPECT_EQ(kBlowfish.encipher_block(nullptr, nullptr, nullptr), 8u);
  EXPECT_EQ(kBlowfish.decipher_block(nullptr, nullptr, nullptr), 8u);
}

// The 72-byte key gives exactly the schedule of its first 56 bytes, so bytes past max_key_length
// are ignored. Dropping to 55 bytes changes the schedule, so the 56th byte still counts.
TEST_F(BlowfishTest, KeysLongerThan56BytesAreCut) {
  std::mt19937 rng(7);
  const Bytes key = RandomBytes(rng, 72);
  SetKey(key);
  const Bytes long_schedule = context_;
  SetKey(Bytes(key.begin(), key.begin() + 56));
  EXPECT_EQ(context_, long_schedule);
  SetKey(Bytes(key.begin(), key.begin() + 55));
  EXPECT_NE(context_, long_schedule);
}

// Random keys and lengths against OpenSSL's CBC, both ways; the large sizes take the
// two-thread path, the descriptor copy the generic one.
TEST_F(BlowfishTest, CbcMatchesOpenSsl) {
  std::mt19937 rng(42);
  const CipherDescriptor generic = kBlowfish;
  // The last two counts are 131075 and 262145 blocks, about 1 MB and 2 MB.
  const size_t kBlocks[] = {1, 2, 3, 4, 5, 7, 9, 63, 1000, (1u << 17) + 3, (1u << 18) + 1};
  for (size_t blocks : kBlocks) {
    SCOPED_TRACE(blocks);
    // Key lengths run from 1 to 56 bytes, the full range a key may take.
    const Bytes key = RandomBytes(rng, 1 + rng() % 56);
    const Bytes plain = RandomBytes(rng, blocks * 8);
    const Bytes iv = RandomBytes(rng, 8);

    BF_KEY reference_key;
    BF_set_key(&reference_key, static_cast<int>(key.size()), key.data());
    Bytes reference(plain.size());
    // OpenSSL advances reference_iv too, but only reference is compared. Its output is swapped
    // back into this cipher's word order.
    Bytes reference_iv = SwapWords(iv);
    BF_cbc_encrypt(SwapWords(plain).data(), reference.data(), static_cast<long>(plain.size()), &reference_key,
                   reference_iv.data(), BF_ENCRYPT);
    reference = SwapWords(reference);

    SetKey(key, CipherDirection::kEncipher);
    Bytes run_iv = iv;
    size_t n = 0;
    const Bytes cipher = Run(plain, plain.size(), run_iv, CipherDirection::kEncipher, &n);
    // ASSERT, because the content and IV checks after it mean nothing if the length differs.
    ASSERT_EQ(n, plain.size());
    ASSERT_EQ(cipher, reference);
    // After a run, the IV holds the last ciphertext block, which is the value that chains into the
    // next call.
    EXPECT_EQ(run_iv, Bytes(cipher.end() - 8, cipher.end()));

    SetKey(key, CipherDirection::kDecipher);
    // Deciphering must give the same plaintext, count and final IV through kBlowfish itself and
    // through the copy.
    for (const CipherDescriptor* descriptor : {&kBlowfish, &generic}) {
      run_iv = iv;
      EXPECT_EQ(Run(cipher, cipher.size(), run_iv, CipherDirection::kDecipher, &n, *descriptor), plain);
      EXPECT_EQ(n, plain.size());
      EXPECT_EQ(run_iv, Bytes(cipher.end() - 8, cipher.end()));
    }
  }
}

TEST_F(BlowfishTest, TrailerRecordsThePlainLength) {
  SetKey(FromHex("0123456789ABCDEF"));
  const CipherDescriptor generic = kBlowfish;
  for (size_t length = 0; length <= 24; ++length) {
    SCOPED_TRACE(length);
    // A 40-byte buffer holds the largest case: 23 bytes pad to 24, plus one trailer byte, makes
    // 25. The 0xEE fill shows whether anything was written past the output.
    Bytes buffer(40, 0xEE);
    for (size_t i = 0; i < length; ++i) buffer[i] = static_cast<uint8_t>(i);
    const Bytes plain(buffer.begin(), buffer.begin() + length);
    Bytes iv(8, 0x5A);
    size_t enciphered = 0;
    buffer = Run(buffer, length, iv, CipherDirection::kEncipher, &enciphered);
    const size_t blocks = (length + 7) / 8;
    // Whole blocks (0, 8, 16, 24) get no trailer, and their count is unchanged.
    if (length % 8 == 0) {
      EXPECT_EQ(enciphered, length);
      EXPECT_EQ(buffer[length], 0xEE);  // no trailer
    } else {
      // Example: 13 bytes take 2 blocks, so 2*8+1 = 17 bytes come out, and the trailer at index 16
      // holds 8-13%8 = 3.
      EXPECT_EQ(enciphered, blocks * 8 + 1);
      EXPECT_EQ(buffer[blocks * 8], 8 - length % 8);
    }
    for (const CipherDescriptor* descriptor : {&kBlowfish, &generic}) {
      Bytes back_iv(8, 0x5A);
      size_t deciphered = 0;
      const Bytes back =
          Run(buffer, enciphered, back_iv, CipherDirection::kDecipher, &deciphered, *descriptor);
      // Deciphering the enciphered count reads the trailer and returns the original plain length.
      EXPECT_EQ(deciphered, length);
      EXPECT_EQ(Bytes(back.begin(), back.begin() + length), plain);
    }
  }
}

TEST_F(BlowfishTest, ThirteenBytesBecomeSeventeen) {
  SetKey(FromHex("00112233"));
  // 17 is exactly 13 rounded up to 16 bytes, plus the trailer.
  Bytes buffer(17, 0);
  Bytes iv(8, 0);
  size_t n = 0;
  buffer = Run(buffer, 13, iv, CipherDirection::kEncipher, &n);
  EXPECT_EQ(n, 17u);
  EXPECT_EQ(buffer[16], 3);
  // The IV must be reset, because enciphering left it at the last ciphertext block.
  iv.assign(8, 0);
  Run(buffer, 17, iv, CipherDirection::kDecipher, &n);
  EXPECT_EQ(n, 13u);
}

// A trailer from outside must not claim bytes that were never deciphered, nor wrap.
TEST_F(BlowfishTest, MalformedTrailerIsBounded) {
  SetKey(FromHex("00112233"));
  struct Case {
    size_t length;
    uint8_t trailer;
    size_t expected;
  };
  // With 1 or 5 bytes there is no full block, so 0 comes back. With 15 bytes, one full block of 8
  // comes back whatever the trailer holds. With 9 bytes, trailer 6 leaves 8-6 = 2, and an
  // oversized 15 still leaves 1, never a wrapped count.
  const Case kCases[] = {{1, 7, 0}, {1, 0, 0}, {5, 7, 0}, {15, 0, 8}, {15, 3, 8}, {9, 6, 2}, {9, 15, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.length);
    Bytes buffer(c.length, 0x11);
    buffer[c.length - 1] = c.trailer;
    Bytes iv(8, 0);
    // Starts at 99 so that a run which never writes the count fails every case.
    size_t n = 99;
    Run(buffer, c.length, iv, CipherDirection::kDecipher, &n);
    EXPECT_EQ(n, c.expected);
  }
}

TEST_F(BlowfishTest, ConsecutiveCallsChain) {
  std::mt19937 rng(3);
  SetKey(RandomBytes(rng, 32));
  const CipherDescriptor generic = kBlowfish;
  const Bytes plain = RandomBytes(rng, 8 * 40);
  const Bytes iv = RandomBytes(rng, 8);

  Bytes whole_iv = iv;
  const Bytes whole = Run(plain, plain.size(), whole_iv, CipherDirection::kEncipher);

  Bytes split_iv = iv;
  Bytes split = plain;
  // CipherRun is called directly to work in place at an offset, which Run's whole-buffer copy
  // cannot do. The 13+27 split must equal one 40-block run, because split_iv carries the chain
  // across calls.
  CipherRun(kBlowfish, CipherMode::kCbc, context_.data(), split_iv.data(), split.data(), 8 * 13,
            CipherDirection::kEncipher);
  CipherRun(kBlowfish, CipherMode::kCbc, context_.data(), split_iv.data(), split.data() + 8 * 13, 8 * 27,
            CipherDirection::kEncipher);
  EXPECT_EQ(split, whole);
  EXPECT_EQ(split_iv, whole_iv);

  for (const CipherDescriptor* descriptor : {&kBlowfish, &generic}) {
    Bytes back_iv = iv;
    Bytes back = whole;
    // The split differs from the enciphering split (21+19), so the chaining is checked
    // independently of block boundaries.
    CipherRun(*descriptor, CipherMode::kCbc, context_.data(), back_iv.data(), back.data(), 8 * 21,
              CipherDirection::kDecipher);
    CipherRun(*descriptor, CipherMode::kCbc, context_.data(), back_iv.data(), back.data() + 8 * 21, 8 * 19,
              CipherDirection::kDecipher);
    EXPECT_EQ(back, plain);
    EXPECT_EQ(back_iv, whole_iv);
  }
}

TEST_F(BlowfishTest, EmptyKeyRoundTrips) {
  // A zero-length key is accepted, and its schedule still changes the block and reverses.
  SetKey({});
  Bytes block = {1, 2, 3, 4, 5, 6, 7, 8};
  Bytes iv(8, 0);
  const Bytes cipher = Run(block, 8, iv, CipherDirection::kEncipher);
  EXPECT_NE(cipher, block);
  iv.assign(8, 0);
  EXPECT_EQ(Run(cipher, 8, iv, CipherDirection::kDecipher), block);
}

}  // namespace
}  // namespace lumiread
