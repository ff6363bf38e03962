// Names inside an archive are UTF-16 text compared after lowering (text/case_fold.h),
// and are checked before they may become file names on disk.
#pragma once

#include <string_view>

#include "text/case_fold.h"
#include "text/text_codec.h"

namespace lumiread {

// A name that can safely become one file name inside a folder: not empty, not "." or
// "..", and free of '/', '\\' and NUL.
bool IsSafeEntryName(std::u16string_view name);

}  // namespace lumiread
