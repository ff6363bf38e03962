// The SHA-256 descriptor: buffering, padding and the choice of compression engine.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "crypto/digest.h"
#include "crypto/sha256_engine.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace lumiread {
namespace {

constexpr size_t kDigestLength = 32;
constexpr size_t kBlockLength = 64;
// The context size callers allocate; the SHA-2 family shares one layout of this size.
constexpr size_t kContextSize = 212;

struct Sha256Context {
  uint32_t state[8];
  uint64_t length;  // bytes absorbed so far
  // This stays below 64 between calls: Update either fills the buffer and compresses it, or leaves
  // fewer than 64 bytes.
  uint32_t buffered;
  uint8_t buffer[kBlockLength];
};
static_assert(sizeof(Sha256Context) <= kContextSize);

bool CpuHasShaNi() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  // Leaf 1 ECX reports SSSE3 and SSE4.1, and leaf 7 EBX reports the SHA extensions; all three are
  // required.
  const bool ssse3 = ecx & (1u << 9);
  const bool sse41 = ecx & (1u << 19);
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  const bool sha = ebx & (1u << 29);
  return ssse3 && sse41 && sha;
#else
  return false;
#endif
}

Sha256CompressFunction DetectCompressor() {
  return CpuHasShaNi() ? Sha256CompressShaNi : Sha256CompressPortable;
}

// Null means no engine has been chosen yet. Sha256Compressor fills it on first use, and
// Sha256ResetEngine clears it.
std::atomic<Sha256CompressFunction> active_compressor{nullptr};

void Init(void* context, uintptr_t /*parameter*/) {
  auto& c = *static_cast<Sha256Context*>(context);
  static constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::memcpy(c.state, kInitial, sizeof c.state);
  c.length = 0;
  c.buffered = 0;
}

void Update(void* context, const uint8_t* data, size_t length) {
  auto& c = *static_cast<Sha256Context*>(context);
  if (length == 0) return;
  // The engine is fetched on each call, so a later Sha256UseEngine takes effect for contexts
  // already in progress.
  const Sha256CompressFunction compress = Sha256Compressor();
  c.length += length;
  // Previously buffered bytes are topped up to a full block first; if the input runs out before
  // then, it simply stays buffered.
  if (c.buffered > 0) {
    const size_t take = std::min(length, kBlockLength - c.buffered);
    std::memcpy(c.buffer + c.buffered, data, take);
    c.buffered += static_cast<uint32_t>(take);
    data += take;
    length -= take;
    if (c.buffered < kBlockLength) return;
    compress(c.state, c.buffer, 1);
    c.buffered = 0;
  }
  // Whole blocks are compressed straight from the caller's data. For example, 150 bytes into an
  // empty buffer compress 2 blocks and buffer the remaining 22.
  const size_t whole = length / kBlockLength;
  if (whole > 0) compress(c.state, data, whole);
  data += whole * kBlockLength;
  length -= whole * kBlockLength;
  std::memcpy(c.buffer, data, length);
  c.buffered = static_cast<uint32_t>(length);
}

size_t Final(void* context, uint8_t* out) {
  auto& c = *static_cast<Sha256Context*>(context);
  const Sha256CompressFunction compress = Sha256Compressor();
  // The message length in bits, taken before padding, fills the last 8 bytes of the final block as
  // a big-endian number.
  const uint64_t bits = c.length * 8;
  c.buffer[c.buffered++] = 0x80;
  // After the 0x80 marker, if fewer than 8 bytes remain, an extra block is needed. With 55
  // buffered bytes the padding still fits; with 56, the marker leaves 57 and one more block is
  // compressed.
  if (c.buffered > kBlockLength - 8) {
    std::memset(c.buffer + c.buffered, 0, kBlockLength - c.buffered);
    compress(c.state, c.buffer, 1);
    c.buffered = 0;
  }
  std::memset(c.buffer + c.buffered, 0, kBlockLength - 8 - c.buffered);
  for (int i = 0; i < 8; ++i) c.buffer[kBlockLength - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
  compress(c.state, c.buffer, 1);
  // Each state word is written most significant byte first.
  for (size_t i = 0; i < 8; ++i) {
    out[4 * i] = static_cast<uint8_t>(c.state[i] >> 24);
    out[4 * i + 1] = static_cast<uint8_t>(c.state[i] >> 16);
    out[4 * i + 2] = static_cast<uint8_t>(c.state[i] >> 8);
    out[4 * i + 3] = static_cast<uint8_t>(c.state[i]);
  }
  return kDigestLength;
}

}  // namespace

// The portable engine is always supported; SHA-NI depends on CPU detection.
bool Sha256EngineSupported(Sha256Engine engine) { return engine == Sha256Engine::kPortable || CpuHasShaNi(); }

bool Sha256UseEngine(Sha256Engine engine) {
  if (!Sha256EngineSupported(engine)) return false;
  active_compressor.store(engine == Sha256Engine::kShaNi ? Sha256CompressShaNi : Sha256CompressPortable,
                          std::memory_order_relaxed);
  return true;
}

void Sha256ResetEngine() { active_compressor.store(nullptr, std::memory_order_relaxed); }

Sha256CompressFunction Sha256Compressor() {
  // Relaxed ordering is enough, because racing first callers detect the same engine and store the
  // same pointer.
  Sha256CompressFunction compress = active_compressor.load(std::memory_order_relaxed);
  if (compress == nullptr) {
    compress = DetectCompressor();
    active_compressor.store(compress, std::memory_order_relaxed);
  }
  return compress;
}

// The null final field means no keyed_init, so DigestKeyed absorbs a key as data.
const DigestDescriptor kSha256 = {kContextSize, kDigestLength, Init, Update, Final, nullptr};

}  // namespace lumiread
