// Clean-up of the temporary files that saves killed part-way leave behind.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

#include "folders/folders_error.h"

namespace lumiread {

// A save writes its temporary file within seconds; one older than this is no longer
// being written by anyone.
constexpr time_t kInterruptedSaveAgeSeconds = 600;

// A save (WriteFileAtomically) writes "<file>.XXXXXX" next to its file, X being six
// letters or digits, and renames it over the file when it is complete; a save that was
// killed leaves that temporary file. Deletes from folder every regular file named
// "<anything><suffix>.XXXXXX" last modified more than kInterruptedSaveAgeSeconds
// before now: a younger one may belong to a save still running in another process.
// Returns the number deleted; 0 with kNotFound or kCannotRead when the folder cannot be
// opened.
size_t RemoveInterruptedSaves(const std::string& folder, std::string_view suffix, time_t now,
                              FoldersError* error = nullptr);

}  // namespace lumiread
