// The files of the title screen's movie, read from the title's content folder in the archive.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "page/page_file.h"
#include "vfs/archive.h"

namespace lumiread {

// The archive file folder + "/" + name (name in windows-1251, as movies ask for files). Invalid
// for a name that leaves the folder, a missing file or folder, a file that does not decode, and
// a file that would take the live files past the budget.
PageFile ReadTitleFile(VfsArchive& archive, std::u16string_view folder, std::string_view name,
                       const std::shared_ptr<PageFileBudget>& budget);

}  // namespace lumiread
