// Page-locked memory for key material: never swapped out, wiped before release.
#pragma once

#include <cstddef>

namespace lumiread {

// Returns zeroed read/write memory of at least size bytes on whole pages, locked in
// RAM where the system allows it (locking is best effort: an unprivileged process may
// exceed RLIMIT_MEMLOCK). Null on failure.
void* SecureAlloc(size_t size);

// Wipes the whole region, unlocks and releases it. Null is ignored.
void SecureFree(void* memory);

}  // namespace lumiread
