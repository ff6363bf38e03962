/*
 * Fills buffers from getrandom, looping because a call may return fewer bytes than asked or be
 * interrupted by a signal.
 */
#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>

namespace lumiread {

bool RandomBytes(void* buffer, size_t length) {
  auto* out = static_cast<unsigned char*>(buffer);
  while (length > 0) {
    ssize_t n = ::getrandom(out, length, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace lumiread
