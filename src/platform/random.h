// Cryptographic random bytes from the kernel.
#pragma once

#include <cstddef>

namespace lumiread {

// Fills the buffer from the system's cryptographic random source. False when the
// source fails (the buffer may then be partly filled).
bool RandomBytes(void* buffer, size_t length);

}  // namespace lumiread
