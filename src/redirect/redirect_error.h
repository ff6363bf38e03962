// Why a redirected file could not be opened or read.
#pragma once

namespace lumiread {

enum class RedirectError {
  kNone,
  kNotFound,    // no such file
  kDenied,      // a blocked path (blocked_paths.h), or the system refused access
  kCannotOpen,  // any other failure of the system's open
  kDamaged,     // the archive entry behind the placeholder does not decode
  kNoMemory,    // the entry's content does not fit in memory
};

}  // namespace lumiread
