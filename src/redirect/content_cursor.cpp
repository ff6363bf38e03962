/*
 * Serves shared in-memory content at a position of each cursor's own: Reserve hands out the next
 * range and advances, Seek moves the position as lseek would.
 */
#include "redirect/content_cursor.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lumiread {
namespace {

// The most one read(2) transfers on Linux; a larger count is served in parts.
constexpr size_t kMaxTransfer = 0x7ffff000;

}  // namespace

uint64_t ContentCursor::Reserve(size_t* count) {
  const uint64_t from = position;
  *count = static_cast<size_t>(std::min<uint64_t>({*count, content->size() - from, kMaxTransfer}));
  position += *count;
  return from;
}

off_t ContentCursor::Seek(off_t offset, int whence) {
  const auto size = static_cast<off_t>(content->size());
  off_t base;
  switch (whence) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = static_cast<off_t>(position);
      break;
    case SEEK_END:
      base = size;
      break;
    default:
      errno = EINVAL;
      return -1;
  }
  off_t target;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) {
    errno = EINVAL;
    return -1;
  }
  // Clamped so Reserve's subtraction stays valid: for size 100, SEEK_SET 150 stores 100 but
  // returns 150.
  position = static_cast<uint64_t>(std::min(target, size));
  return target;
}

}  // namespace lumiread
