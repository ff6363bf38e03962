/*
 * Enciphers and deciphers the per-book state files. EncodeStateFile digests the IV and the store's
 * UTF-16LE text, then enciphers the text with Blowfish-CBC after a 40-byte header. DecodeStateFile
 * checks the length layout, deciphers, recomputes the digest and parses only on a match. The save
 * and load functions wrap these with an atomic write or a whole-file read under SettingsLock, and
 * BookFileStem names the file.
 */
#include "app/state_file.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "crypto/cipher.h"
#include "crypto/digest.h"
#include "folders/whole_file.h"
#include "platform/atomic_file.h"
#include "platform/random.h"
#include "text/text_codec.h"

namespace lumiread {
namespace {

constexpr size_t kDigestSize = 32;
constexpr size_t kIvSize = 8;
constexpr size_t kHeaderSize = kDigestSize + kIvSize;
// 130 hex digits are the last 65 bytes of the title's UTF-16LE text.
constexpr size_t kStemDigits = 130;

// The digest covers the IV too, so the same text saved with a new IV gets a different digest.
void Digest(const uint8_t* iv, const uint8_t* plain, size_t size, uint8_t* out) {
  std::vector<uint8_t> input(iv, iv + kIvSize);
  input.insert(input.end(), plain, plain + size);
  DigestKeyed(0, out, kDigestSize, input.data(), input.size(), nullptr, 0, kSha256);
}

// A Blowfish context in locked memory with the settings key scheduled; invalid when
// the key or the memory is missing.
SecureBuffer KeyedCipher(const SecureBuffer& key, CipherDirection direction) {
  // A key of any other length is refused rather than scheduled.
  if (!key.valid() || key.size() != kSettingsKeySize) return {};
  SecureBuffer context(kBlowfish.context_size);
  if (context.valid()) CipherSetKey(kBlowfish, context.data(), key.data(), key.size(), direction);
  return context;
}

// ORs every byte difference without an early exit, so the time taken does not depend on where the
// bytes differ.
bool SameBytes(const uint8_t* a, const uint8_t* b, size_t size) {
  uint8_t difference = 0;
  for (size_t i = 0; i < size; ++i) difference |= a[i] ^ b[i];
  return difference == 0;
}

}  // namespace

std::optional<std::vector<uint8_t>> EncodeStateFile(const SettingsStore& store, const SecureBuffer& key) {
  SecureBuffer context = KeyedCipher(key, CipherDirection::kEncipher);
  if (!context.valid()) return std::nullopt;
  std::string plain = EncodeUtf16Le(store.ToText());
  const auto* plain_bytes = reinterpret_cast<const uint8_t*>(plain.data());

  const size_t block = kBlowfish.block_size;
  // Room for the zero-filled last block and the length trailer byte.
  std::vector<uint8_t> file(kHeaderSize + (plain.size() + block - 1) / block * block + 1, 0);
  uint8_t* iv = file.data() + kDigestSize;
  if (!RandomBytes(iv, kIvSize)) return std::nullopt;
  Digest(iv, plain_bytes, plain.size(), file.data());

  uint8_t* cipher_text = file.data() + kHeaderSize;
  // The bytes after the plaintext stay zero from the vector's fill.
  std::copy(plain.begin(), plain.end(), cipher_text);
  // CipherRun advances the chain, so it gets a copy and the IV stored in the header is left
  // unchanged.
  uint8_t chain[kIvSize];
  std::memcpy(chain, iv, kIvSize);
  size_t length = CipherRun(kBlowfish, CipherMode::kCbc, context.data(), chain, cipher_text, plain.size(),
                            CipherDirection::kEncipher);
  // Trimmed to what CipherRun reports as written, which DecodeStateFile expects as whole blocks or
  // whole blocks plus one trailer byte.
  file.resize(kHeaderSize + length);
  return file;
}

bool DecodeStateFile(const uint8_t* data, size_t size, const SecureBuffer& key, SettingsStore& store) {
  if (data == nullptr || size < kHeaderSize) return false;
  const size_t length = size - kHeaderSize;
  const size_t block = kBlowfish.block_size;
  // Whole blocks, or whole blocks and the trailer byte 1..block-1 that a partial last
  // block leaves: anything else is damage, and could let the trailer claim more
  // plaintext than was deciphered.
  if (length % block != 0) {
    const uint8_t trailer = data[size - 1];
    // With 8-byte blocks, a length of 25 with trailer 4 passes; a length of 1, or a trailer of 0
    // or 8, is refused.
    if (length % block != 1 || length < block + 1 || trailer == 0 || trailer >= block) return false;
  }
  SecureBuffer context = KeyedCipher(key, CipherDirection::kDecipher);
  if (!context.valid()) return false;

  // Deciphered in a copy, so the caller's bytes stay as read.
  std::vector<uint8_t> plain(data + kHeaderSize, data + size);
  uint8_t chain[kIvSize];
  std::memcpy(chain, data + kDigestSize, kIvSize);
  size_t plain_size = CipherRun(kBlowfish, CipherMode::kCbc, context.data(), chain, plain.data(), length,
                                CipherDirection::kDecipher);
  if (plain_size > length) return false;

  uint8_t digest[kDigestSize];
  Digest(data + kDigestSize, plain.data(), plain_size, digest);
  // The store is touched only after this check, so a wrong key or damaged text leaves it as it
  // was.
  if (!SameBytes(digest, data, kDigestSize)) return false;
  store.ParseUtf16Le(plain.data(), plain_size);
  return true;
}

bool SaveStateFile(const SettingsStore& store, const std::string& path, const SecureBuffer& key) {
  std::lock_guard lock(SettingsLock());
  std::optional<std::vector<uint8_t>> file = EncodeStateFile(store, key);
  // A failed encode short-circuits, so the existing file is not replaced.
  return file && WriteFileAtomically(path, file->data(), file->size());
}

bool LoadStateFile(const std::string& path, const SecureBuffer& key, SettingsStore& store) {
  std::lock_guard lock(SettingsLock());
  FileBuffer file = ReadWholeFile(path);
  return file && DecodeStateFile(file.data(), file.size(), key, store);
}

std::string BookFileStem(std::u16string_view title) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  // Each UTF-16 unit gives two bytes, low byte first, so "A" becomes "4100".
  for (char b : EncodeUtf16Le(title)) {
    digits.push_back(kHex[static_cast<uint8_t>(b) >> 4]);
    digits.push_back(kHex[static_cast<uint8_t>(b) & 0xF]);
  }
  // A 40-character title gives 80 bytes, or 160 digits, of which the last 130 are kept.
  return digits.size() > kStemDigits ? digits.substr(digits.size() - kStemDigits) : digits;
}

}  // namespace lumiread
