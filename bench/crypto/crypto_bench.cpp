// Blowfish-CBC deciphering and SHA-256 against OpenSSL's libcrypto on the same bytes.
#define OPENSSL_SUPPRESS_DEPRECATED  // Blowfish is only in the deprecated low-level API.
#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>
#include <openssl/sha.h>

#include <cstdint>
#include <random>
#include <vector>

#include "crypto/cipher.h"
#include "crypto/digest.h"
#include "crypto/sha256_engine.h"

namespace lumiread {
namespace {

// 64 << 20 is 67,108,864 bytes (64 MiB), the large size every benchmark here runs at.
constexpr size_t kLarge = size_t{64} << 20;

// The fixed seed gives every run and every benchmark the same bytes; each byte is the low 8 bits
// of one 64-bit draw.
std::vector<uint8_t> RandomData(size_t size) {
  std::vector<uint8_t> data(size);
  std::mt19937_64 rng(1);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  return data;
}

// The same 32 bytes key both the project's cipher and OpenSSL's BF_set_key, so both sides decipher
// under one key.
const uint8_t kKey[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                          17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

// Deciphers the same buffer again each iteration: the cost does not depend on the bytes.
void BM_BlowfishCbcDecipher(benchmark::State& state, const CipherDescriptor* cipher) {
  const size_t size = static_cast<size_t>(state.range(0));
  // The key is always set through kBlowfish; kGenericBlowfish is a copy of it, so its context size
  // and layout are the same.
  std::vector<uint8_t> context(kBlowfish.context_size);
  CipherSetKey(kBlowfish, context.data(), kKey, sizeof kKey, CipherDirection::kDecipher);
  std::vector<uint8_t> data = RandomData(size);
  uint8_t iv[8] = {};
  for (auto _ : state) {
    CipherRun(*cipher, CipherMode::kCbc, context.data(), iv, data.data(), data.size(),
              CipherDirection::kDecipher);
    benchmark::DoNotOptimize(data.data());
  }
  // The bytes counted are iterations times size, so 10 iterations of 512 KiB count 5,242,880
  // bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

const CipherDescriptor kGenericBlowfish = kBlowfish;  // a copy takes the descriptor path
// Runs at 64 MiB and at 512 << 10, which is 524,288 bytes.
BENCHMARK_CAPTURE(BM_BlowfishCbcDecipher, Lumiread, &kBlowfish)
    ->Arg(kLarge)
    ->Arg(512 << 10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// The copied descriptor runs only at 64 MiB.
BENCHMARK_CAPTURE(BM_BlowfishCbcDecipher, LumireadGeneric, &kGenericBlowfish)
    ->Arg(kLarge)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_BlowfishCbcDecipher_OpenSsl(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  BF_KEY key;
  BF_set_key(&key, sizeof kKey, kKey);
  std::vector<uint8_t> data = RandomData(size);
  // A zero IV, as in the project's run, so both sides do the same chaining work.
  uint8_t iv[8] = {};
  for (auto _ : state) {
    // The same pointer for input and output deciphers in place; the length is cast because OpenSSL
    // takes a long.
    BF_cbc_encrypt(data.data(), data.data(), static_cast<long>(size), &key, iv, BF_DECRYPT);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_BlowfishCbcDecipher_OpenSsl)
    ->Arg(kLarge)
    ->Arg(512 << 10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_Sha256(benchmark::State& state, Sha256Engine engine) {
  // It returns false when the processor lacks the engine; the benchmark is then skipped before
  // anything is timed.
  if (!Sha256UseEngine(engine)) {
    state.SkipWithError("engine not supported by this processor");
    return;
  }
  const std::vector<uint8_t> data = RandomData(static_cast<size_t>(state.range(0)));
  uint8_t digest[32];
  for (auto _ : state) {
    // A null key of length 0 is passed, which sets this call against OpenSSL's plain SHA256 of the
    // same bytes below.
    DigestKeyed(0, digest, sizeof digest, data.data(), data.size(), nullptr, 0, kSha256);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  // Undoes the engine choice so that later benchmarks do not keep the forced engine.
  Sha256ResetEngine();
}
// These have no UseRealTime, so their rates come from CPU time.
BENCHMARK_CAPTURE(BM_Sha256, ShaNi, Sha256Engine::kShaNi)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sha256, Portable, Sha256Engine::kPortable)->Arg(kLarge)->Unit(benchmark::kMillisecond);

void BM_Sha256_OpenSsl(benchmark::State& state) {
  const std::vector<uint8_t> data = RandomData(static_cast<size_t>(state.range(0)));
  uint8_t digest[32];
  for (auto _ : state) {
    SHA256(data.data(), data.size(), digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Sha256_OpenSsl)->Arg(kLarge)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumiread

BENCHMARK_MAIN();
