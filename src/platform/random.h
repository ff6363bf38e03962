// Cryptographic random bytes from the kernel.
#pragma once

#include <cstddef>

namespace lumiread {

// Fills the buffer from the system's cryptographic random source.
// Returns 0 on success, 1 on failure (the buffer may then be partly filled).
int RandomBytes(void* buffer, size_t length);

}  // namespace lumiread
