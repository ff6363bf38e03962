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

enum class WriterErrorCode {
  kNone = 0,
  kNoMemory,        // an allocation failed
  kNoRandom,        // the random source failed
  kZlib,            // zlib failed
  kTooLarge,        // the subject is larger than an archive entry can hold (4 GiB)
  kNotFolder,       // the source is not a folder
  kTooDeep,         // folders nested more deeply than an archive may hold
  kCaseTwins,       // two names in one folder are equal once lower-cased
  kCannotRead,      // the file or folder cannot be opened or read
  kCannotWrite,     // the output cannot be written
  kNoVolumeDigits,  // a volume set needs a number in its file name
  kTooManyVolumes,  // more volumes than the digits in the name can count
  kSkippedLink,     // (a warning) a symbolic link that was not followed
  kLinkOutside,     // (a warning) a symbolic link leading outside the source folder
  kSkippedSpecial,  // (a warning) a device, pipe or socket
};

// Why the writer failed, or what it passed over, and the path it concerns.
struct WriterError {
  WriterErrorCode code = WriterErrorCode::kNone;
  std::string subject;
};

// A one-line message, such as "cannot read /books/a/page.htm".
std::string DescribeWriterError(const WriterError& error);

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

  // The whole archive image: header, directory, data area. False with the reason when
  // zlib, the random source or memory fails, or a file is too large.
  bool Build(const ArchiveKey& key, const WriterOptions& options, std::string* image,
             WriterError* error = nullptr) const;
  // Build for callers that take a message; they are moving to the form above.
  bool Build(const ArchiveKey& key, const WriterOptions& options, std::string* image,
             std::string* error) const;

 private:
  bool BuildImage(const ArchiveKey& key, const WriterOptions& options, std::string* image,
                  WriterError* error) const;

  enum class Kind { kFile, kFolder, kEnd };
  struct Record {
    Kind kind;
    std::u16string name;
    std::string content;
    EntryShape shape;
  };
  std::vector<Record> records_;
};

struct PackOptions {
  // Follow symbolic links that lead to files or folders inside the source folder;
  // links are otherwise passed over, as are links leading outside it in any case.
  bool follow_links = false;
  // Receives what was passed over (kSkippedLink, kLinkOutside, kSkippedSpecial).
  std::function<void(const WriterError& skipped)> skipped;
};

// Adds the files and folders below source, names lower-cased and sorted. Only what
// is in source is packed: folders are entered and files opened through open folders,
// never through a link unless options allow it. Fails when two names in one folder are
// equal once lower-cased (kCaseTwins), a file or folder cannot be read, or folders are
// nested too deeply.
bool PackFolder(const std::string& source, ArchiveWriter* writer, const PackOptions& options = {},
                WriterError* error = nullptr);

// Writes an image to path, or, with a volume size, splits it into volumes named by the
// digit run of path's file name (book.001, book.002...). Every file is written under a
// temporary name first and renamed only when all are complete, so a failure leaves no
// partial file and no mixed set.
bool WriteArchiveImage(const std::string& image, const std::string& path, uint64_t volume_size,
                       WriterError* error = nullptr);
bool WriteArchiveImage(const std::string& image, const std::string& path, uint64_t volume_size,
                       std::string* error);  // for callers that take a message

// Writes program, then the archive, then the trailer that records where it starts,
// with the program's permissions, under a temporary name renamed when complete.
bool WriteBundle(const std::string& program, const std::string& image, const std::string& out_path,
                 WriterError* error = nullptr);
bool WriteBundle(const std::string& program, const std::string& image, const std::string& out_path,
                 std::string* error);  // for callers that take a message

}  // namespace lumiread
