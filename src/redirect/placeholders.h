// Placeholder files: small files in the run folder, each holding a unique token, that
// stand for content kept in memory. The interceptors (redirected_io.h) serve the
// content to whoever opens a placeholder through them.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_buffer.h"
#include "vfs/archive.h"

namespace lumiread {

enum class ExposeMode {
  kContent,  // each file's content, decoded when first opened (an entry that does not decode
             // fails to open); folders are skipped
  kEmpty,    // every entry, folders included, as one zero byte; nothing is read from the archive
};

enum class PlaceholderWriting {
  kBeforeReturn,  // every placeholder file exists when the call returns
  // The records are registered at once and the files written by a background writer,
  // in order: the run-file reader serves a record whether or not its file exists yet;
  // an interceptor whose open finds no file waits for the writer and tries once more;
  // whoever lists or checks the folder itself calls AwaitPlaceholders first.
  kInBackground,
};

// Writes a placeholder into target_folder (which must exist) for every entry of the
// archive folder and registers its content, replacing the records of earlier exposures at
// the same paths (their files are replaced before the call returns). In content mode that
// is every file in the folder and in its subfolders at any depth, each at the same place
// below target_folder ("sub/inner/a.png"; the subfolders are made, mode 0700, as their first
// file is written, and go with their files); in empty mode every entry directly inside.
// Names that could lead outside the target folder (separators, "." or "..") are skipped
// with what is below them. Returns the number of records registered. Costs O(N) for N
// entries and decodes nothing: a file is decoded when it is first opened, so the archive
// (and its nodes) must stay mounted until the records are withdrawn.
size_t ExposeFolder(VfsArchive& archive, std::string_view archive_folder, const std::string& target_folder,
                    ExposeMode mode, PlaceholderWriting writing = PlaceholderWriting::kBeforeReturn);

// Writes a placeholder at target_path and registers content for it, replacing the
// record of an earlier exposure there. The placeholder is created new (O_EXCL |
// O_NOFOLLOW) after whatever was at the path is removed. The record is registered even
// when the placeholder cannot be written (then nothing opens as it); false in that
// case, and also when no token can be made (nothing registered).
bool ExposeBuffer(const std::string& target_path, FileBuffer content);

// Makes a fresh folder in parent (which must exist) for one page's placeholders and returns
// its path, ending in '/'; empty when none can be made. Its name is new and random; it is
// created by this call alone (an existing name is never used, whatever was planted there),
// checked to be a folder of this user, with mode 0700. Expose into it with ExposeFolder and
// ExposeBuffer. WithdrawAll takes it whole: it renames the folder away and hands it to a
// background remover that deletes its files and then the folder (and, when every record was in
// such folders, lets go of the records too), so a withdrawal costs the calling thread a few file
// calls whatever the number of files; the next page exposes into a folder of its own, so
// nothing it writes meets a file still being removed.
std::string MakeExposureFolder(const std::string& parent);

// Waits until the background writer has written every queued placeholder file (or
// failed to). True when there was anything to wait for.
bool AwaitPlaceholders();

// Whether a record has exactly this path (its file may still be queued).
bool IsExposed(const std::string& path);

// The file names of the records directly in folder (a path ending in '/', those of its
// subfolders left out), in no particular order, whether their files are written yet or still queued: what a listing of the folder
// will show once AwaitPlaceholders returns, without waiting for it. O(records).
std::vector<std::string> ExposedNames(const std::string& folder);

// Deletes the placeholder of the record with exactly this path and forgets the record.
// Open descriptors keep serving its content; it is freed when the last of them closes. False (nothing
// changed) when no record has the path or its file exists and cannot be deleted.
bool WithdrawFile(const std::string& path);

// Forgets every record, and deletes its placeholder (those whose file cannot be deleted stay);
// queued files are never written. Placeholders in other folders are deleted before it returns;
// every folder MakeExposureFolder made is renamed away before it returns and removed with its
// files by the remover (AwaitRemovals). Descriptors still open keep serving their content, which
// is freed when the last of them closes (for records all in made folders: and the remover has
// let their tables go); the states of descriptors closed behind the interceptors' back are
// forgotten.
void WithdrawAll();

// Waits until the remover has deleted every folder earlier withdrawals handed it, so the run
// folder can be removed whole. True when there was anything to wait for.
bool AwaitRemovals();

// Waits for the remover, then forgets every record, queued file, made folder and descriptor
// state without touching files. Tests only.
void ResetRedirects();

// Guards the records and the descriptor states.
std::mutex& RedirectLock();

}  // namespace lumiread
