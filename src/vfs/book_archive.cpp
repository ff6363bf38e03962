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

std::unique_ptr<VfsArchive> SearchBesideProgram(const std::string& program, const ArchiveKey& key) {
  if (program.empty()) return nullptr;
  // Without a trailer, an appended archive starts at the delivered program's length.
  const uint64_t base_offset = ReadAppendedOffset(program).value_or(vfs_format::kFixedAppendOffset);
  if (auto archive = MountArchiveFile(program, base_offset, key, VolumeMode::kSingleFile)) return archive;
  const size_t slash = program.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
  return MountArchive(folder + "*.vfs", 0, key);
}

}  // namespace

VfsArchive* GetBookArchive() {
  BookSlot& slot = Slot();
  if (slot.archive) return slot.archive.get();
  const std::optional<ArchiveKey> key = ResolveArchiveKey(slot.key_hex);
  if (!key) return nullptr;
  if (!slot.book_path.empty()) {
    slot.archive = OpenBookArchive(slot.book_path, *key);
  } else {
    slot.archive =
        SearchBesideProgram(slot.program_path.empty() ? ExecutablePath() : slot.program_path, *key);
  }
  return slot.archive.get();
}

void ReleaseBookArchive() { Slot().archive.reset(); }

void SetBookArchivePath(std::string path) { Slot().book_path = std::move(path); }

void SetBookProgramPath(std::string path) { Slot().program_path = std::move(path); }

void SetBookArchiveKeyHex(std::string hex) { Slot().key_hex = std::move(hex); }

}  // namespace lumiread
