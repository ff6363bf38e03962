/*
 * Holds the process's single book archive in a function-local static slot, together with the book
 * path, program path and key text that the setters record. GetBookArchive mounts on its first
 * successful call and returns the cached archive afterwards. The setters only store text, so an
 * archive already mounted stays until ReleaseBookArchive empties the slot.
 */
#include "vfs/book_archive.h"

#include <memory>
#include <utility>

#include "platform/process.h"
#include "vfs/archive_format.h"

namespace lumiread {
namespace {

struct BookSlot {
  std::unique_ptr<VfsArchive> archive;
  std::string book_path;
  std::string program_path;
  std::string key_hex;
};

BookSlot& Slot() {
  static BookSlot slot;
  return slot;
}

std::unique_ptr<VfsArchive> SearchBesideProgram(const std::string& program, const ArchiveKey& key,
                                                BookArchiveError* error) {
  const size_t slash = program.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
  // Failed appended attempts report nothing; only the folder search's reason reaches *error.
  for (uint64_t offset : AppendedArchiveOffsets(program)) {
    if (auto archive = MountArchiveFile(program, offset, key, VolumeMode::kSingleFile)) return archive;
  }
  VfsError reason = VfsError::kNone;
  std::unique_ptr<VfsArchive> archive = MountArchive(folder + "*.vfs", 0, key, &reason);
  // The program holds no archive either, so the search itself is what failed.
  if (!archive && error != nullptr) *error = {reason, folder + "*.vfs"};
  return archive;
}

}  // namespace

VfsArchive* GetBookArchive(BookArchiveError* error) {
  BookSlot& slot = Slot();
  // Once an archive is mounted, the key and paths are not consulted again.
  if (slot.archive) return slot.archive.get();
  const std::string program = slot.program_path.empty() ? ExecutablePath() : slot.program_path;
  // The key is resolved on each attempt, so a key set after a failure applies on the next call.
  const std::optional<ArchiveKey> key = ResolveArchiveKey(slot.key_hex);
  if (!key) {
    // A key that is no key opens nothing; the tools check it before asking.
    if (error != nullptr) *error = {VfsError::kNotArchive, slot.book_path.empty() ? program : slot.book_path};
    return nullptr;
  }
  if (!slot.book_path.empty()) {
    VfsError reason = VfsError::kNone;
    slot.archive = OpenBookArchive(slot.book_path, *key, &reason);
    if (!slot.archive && error != nullptr) *error = {reason, slot.book_path};
  } else {
    slot.archive = SearchBesideProgram(program, *key, error);
  }
  return slot.archive.get();
}

void ReleaseBookArchive() { Slot().archive.reset(); }

void SetBookArchivePath(std::string path) { Slot().book_path = std::move(path); }

void SetBookProgramPath(std::string path) { Slot().program_path = std::move(path); }

void SetBookArchiveKeyHex(std::string hex) { Slot().key_hex = std::move(hex); }

}  // namespace lumiread
