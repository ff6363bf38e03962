/*
 * Judges whether an archive entry name may become one file name on disk.
 */
#include "vfs/archive_name.h"

namespace lumiread {

bool IsSafeEntryName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  // The explicit length 3 keeps the NUL in the searched set.
  return name.find_first_of(std::u16string_view(u"/\\\0", 3)) == std::u16string_view::npos;
}

}  // namespace lumiread
