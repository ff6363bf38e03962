// A mounted book archive: its directory tree, lookup by archive path, and decoding of
// entries into whole-file buffers.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_buffer.h"
#include "vfs/archive_key.h"
#include "vfs/directory_index.h"
#include "vfs/vfs_error.h"
#include "vfs/volume_reader.h"

namespace lumiread {

class VfsArchive {
 public:
  ~VfsArchive();
  VfsArchive(const VfsArchive&) = delete;
  VfsArchive& operator=(const VfsArchive&) = delete;

  // The top-level node list.
  VfsNode* root() const { return tree_.root(); }
  const VfsTree& tree() const { return tree_; }
  // The resolved path of the archive file.
  const std::string& path() const { return path_; }

 private:
  VfsArchive() = default;
  friend std::unique_ptr<VfsArchive> MountArchiveFile(const std::string&, uint64_t, const ArchiveKey&,
                                                      VolumeMode, VfsError*);
  friend VfsNode* FindNode(VfsArchive&, VfsNode*, std::u16string_view, VfsError*);
  friend FileBuffer ReadNode(VfsArchive&, VfsNode&, VfsError*);
  friend std::optional<bool> IsNodeCompressed(VfsArchive&, const VfsNode&);
  friend bool ReadArchiveImage(VfsArchive&, std::string*, VfsError*);

  enum class Outcome { kDecoded, kDamaged, kNoMemory };
  Outcome DecodeEntry(uint64_t position, uint32_t stored_size, uint32_t plain_size, uint32_t check,
                      bool verify, FileBuffer* result);

  VfsTree tree_;
  std::string path_;
  // Blowfish schedule followed by the key copy, in locked memory wiped on release.
  uint8_t* cipher_ = nullptr;
  uint64_t base_offset_ = 0;
  uint64_t data_start_ = 0;
  // The reader has one file position, and nodes remember their verification: decoding and
  // marking a node happen under this lock, so entries may be read from several threads.
  std::mutex read_lock_;
  VolumeReader reader_;
};

// Mounts the archive at base_offset in the file at path (taken literally). Null on
// failure, with the reason in *error when given (see MountArchive). With
// VolumeMode::kVolumeSet the file is still read alone when the archive lies wholly
// inside it; only when its directory or an entry reaches past the file's end is it
// the first volume of a set, followed by the files numbered after it (volume_reader.h).
//
// Every fallible call here reports why it failed through its trailing error argument
// (left alone on success); nothing is kept in the archive.
std::unique_ptr<VfsArchive> MountArchiveFile(const std::string& path, uint64_t base_offset,
                                             const ArchiveKey& key, VolumeMode volumes,
                                             VfsError* error = nullptr);

// Mounts the first file matching pattern (a path, possibly with '*' and '?' in its
// file name, letter case ignored; matches are tried in name order until one mounts)
// with the archive starting at base_offset. Null on failure, with the reason in
// *error when given: kNotFound (no such file), kNotArchive (bad magic, or a directory
// that cannot be read, inflated or verified: also a wrong key), kNoMemory.
std::unique_ptr<VfsArchive> MountArchive(const std::string& pattern, uint64_t base_offset,
                                         const ArchiveKey& key, VfsError* error = nullptr);

// The base offset recorded in the trailer of a program file with an appended archive;
// nullopt when the file has no such trailer.
std::optional<uint64_t> ReadAppendedOffset(const std::string& path);

// Where an archive appended to a program file may start, in the order they are tried:
// the offset in the file's trailer; the end of its Windows program image's sections, then
// the end of its certificate table and of its symbol and string tables, those two only
// where the archive's magic stands (its PE headers, program_image.h); the fixed offset
// vfs_format::kFixedAppendOffset. Only offsets inside the file are listed, each once;
// empty for a file that cannot be read.
std::vector<uint64_t> AppendedArchiveOffsets(const std::string& path);

// Mounts a book file: a file that starts with the archive's magic at offset 0 (a ".vfs"
// file, or the first volume of a set); any other at the offsets of AppendedArchiveOffsets,
// in order (a program file with an appended archive), then at offset 0. Null on failure with *error:
// kNotFound when the file cannot be opened, kNoMemory when an attempt ran out of memory, else kNotArchive.
std::unique_ptr<VfsArchive> OpenBookArchive(const std::string& path, const ArchiveKey& key,
                                            VfsError* error = nullptr);

// Why OpenBookArchive(path) failed with error, for a message on one line (the caller adds the
// path, as with DescribeVfsError): a file that opens but is neither an archive nor a set's first
// volume is a program file in which none of the places an appended archive may start held one,
// and the text says so.
std::string DescribeBookOpenError(const std::string& path, VfsError error);

// The mounted archive's bytes: from its start to the end of its file or volume set,
// without the trailer of a program file that has one. False with *error (kDamaged
// when the bytes cannot all be read, kNoMemory) on failure.
bool ReadArchiveImage(VfsArchive& archive, std::string* image, VfsError* error = nullptr);

// Finds a node by archive path below start (null: the root). Separators are '/' and
// '\\'; leading, trailing and repeated ones are ignored; letter case does not matter.
// A path with no component gives start itself, and fails from the root. Null on
// failure, with kNotFound in *error when given.
VfsNode* FindNode(VfsArchive& archive, VfsNode* start, std::u16string_view path, VfsError* error = nullptr);
VfsNode* FindNode(VfsArchive& archive, VfsNode* start, std::string_view utf8_path, VfsError* error = nullptr);

// Decodes one file whole; safe to call from several threads at once (decodes take turns). Fails (empty
// buffer) with kIsFolder for a folder, with kDamaged for an entry whose sizes, position or check value are
// wrong (a node whose check failed once fails at once on every later read) and with kNoMemory when the
// buffers cannot be allocated (the node may be read again later).
FileBuffer ReadNode(VfsArchive& archive, VfsNode& node, VfsError* error = nullptr);

// Whether a file's stored form is zlib-compressed; nullopt for a folder or on a read error.
std::optional<bool> IsNodeCompressed(VfsArchive& archive, const VfsNode& node);

// FindNode from the root and ReadNode, with their errors. *size gets the recorded plain
// size as soon as the node is found.
FileBuffer ReadArchiveFile(VfsArchive& archive, std::string_view utf8_path, uint32_t* size = nullptr,
                           VfsError* error = nullptr);

}  // namespace lumiread
