// Reading and seeking in content held in memory, with a position of its own: how a
// redirected descriptor and the run-file reader serve a placeholder's content.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/file_buffer.h"

namespace lumiread {

struct ContentCursor {
  std::shared_ptr<const FileBuffer> content;
  uint64_t position = 0;  // never beyond the content's size

  // Reserves the next min(count, size - position) bytes (at most what one read(2)
  // transfers) and advances the position; returns where they start and *count gets
  // how many. The caller copies them, outside any lock: the content never changes.
  uint64_t Reserve(size_t* count);

  // SEEK_SET, SEEK_CUR and SEEK_END. A target beyond the content is returned as
  // computed and the position stops at the end; a negative or overflowing target, or
  // any other whence, returns -1 (EINVAL) and leaves the position as it was.
  off_t Seek(off_t offset, int whence);
};

}  // namespace lumiread
