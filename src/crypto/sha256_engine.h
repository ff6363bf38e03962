// The SHA-256 compression engines. CPU detection picks the fastest one the
// processor supports; tests and benchmarks may pin one to check or measure it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumiread {

enum class Sha256Engine { kPortable, kShaNi };

// Processes `count` 64-byte blocks into the eight state words.
using Sha256CompressFunction = void (*)(uint32_t* state, const uint8_t* blocks, size_t count);

bool Sha256EngineSupported(Sha256Engine engine);

// Makes every later SHA-256 computation use the engine; false (and no change) when
// the processor lacks it.
bool Sha256UseEngine(Sha256Engine engine);

// Returns to the engine chosen by CPU detection; used by tests.
void Sha256ResetEngine();

// The engine in use, chosen on first call.
Sha256CompressFunction Sha256Compressor();

void Sha256CompressPortable(uint32_t* state, const uint8_t* blocks, size_t count);
void Sha256CompressShaNi(uint32_t* state, const uint8_t* blocks, size_t count);

}  // namespace lumiread
