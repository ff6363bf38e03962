// The files a movie asks for while its page is shown, served straight from the page's archive
// folders (the content loader of the page view's movie windows).
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "page/page_file.h"
#include "page/page_state.h"
#include "vfs/archive.h"

namespace lumiread {

// A name that stays inside the folder it is looked up in: not empty, not starting with a
// separator ('/' or '\\') or a drive ("c:"), no "." or ".." part, no NUL. Subfolders are fine.
bool IsPageRelativeName(std::u16string_view name);

// The content of node as a live page file: its plain size plus kPageFileOverheadBytes is taken
// from budget first and given back when the file is released or the read fails. Invalid when
// the budget refuses (kTooLarge, nothing read) or the read fails (kDamaged, kNoMemory).
PageFile ReadChargedFile(VfsArchive& archive, VfsNode& node, const std::shared_ptr<PageFileBudget>& budget,
                         PageError* error = nullptr);

// The first of "/book/data/" + folder + "/" + name for the folders of state.page_folder_list,
// front to back. When none holds the name, the page setting "remap-data" is set and the name is
// exactly "data.txt", "data.inc" found the same way and converted from windows-1251 to the UTF-8
// text movies receive. The name is windows-1251 text. Invalid (and *size untouched) for names
// that leave the page folders, names no folder holds, and files that would take the live page
// files past state.file_budget; *size gets the content's size otherwise.
PageFile ReadPageFile(VfsArchive& archive, const PageState& state, std::string_view name,
                      size_t* size = nullptr);

}  // namespace lumiread
