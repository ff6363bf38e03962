// Builds book archives: from a folder tree for authors, and of any shape from memory
// for tests (duplicate names, unclosed folders, damaged entries, hostile sizes).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vfs/archive_key.h"

namespace lumiread {

// How one entry is stored. The defaults give a sound entry; the overrides record
// values that do not match the stored form.
struct EntryShape {
  std::optional<bool> compress;              // default: when it pays, unless storing
  std::optional<std::array<uint8_t, 8>> iv;  // default: random; bit 0 of byte 0 is the compression flag
  std::optional<uint32_t> plain_size;        // recorded instead of the real one
  std::optional<uint32_t> stored_size;       // recorded instead of the real one
  std::optional<uint32_t> check;             // recorded instead of the real one
  std::optional<uint64_t> offset;            // recorded instead of the real one
  bool damage = false;                       // flips a bit of the last ciphertext block
};

struct WriterOptions {
  bool store = false;  // never compress
  int level = -1;      // zlib level 0..9, -1 for zlib's default
  bool top_end_marker = true;
  EntryShape directory;  // shape of the directory entry itself
  // Called after each file is encoded with the bytes done and the total.
  std::function<void(uint64_t done, uint64_t total)> progress;
};

// A directory in pre-order: files, folders and the end markers that close them, in the
// order given. Names are stored exactly as given (PackFolder lowers them).
class ArchiveWriter {
 public:
  void AddFile(std::u16string name, std::string content, EntryShape shape = {});
  void OpenFolder(std::u16string name);
  void CloseFolder();  // writes an end marker

  // The whole archive image: header, directory, data area. False with a message when
  // zlib or the random source fails.
  bool Build(const ArchiveKey& key, const WriterOptions& options, std::string* image,
             std::string* error) const;

 private:
  enum class Kind { kFile, kFolder, kEnd };
  struct Record {
    Kind kind;
    std::u16string name;
    std::string content;
    EntryShape shape;
  };
  std::vector<Record> records_;
};

// Adds the files and folders below source, names lower-cased and sorted. Fails when
// two names in one folder are equal once lower-cased, or a file cannot be read.
bool PackFolder(const std::string& source, ArchiveWriter* writer, std::string* error);

// Writes an image to path, or, with a volume size, splits it into volumes named by the
// digit run of path's file name (book.001, book.002...).
bool WriteArchiveImage(const std::string& image, const std::string& path, uint64_t volume_size,
                       std::string* error);

// Writes program, then the archive, then the trailer that records where it starts.
bool WriteBundle(const std::string& program, const std::string& image, const std::string& out_path,
                 std::string* error);

}  // namespace lumiread
