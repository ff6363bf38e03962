/*
 * Builds encrypted book archives and writes them to disk. ArchiveWriter collects a pre-order list
 * of file, folder and end records. BuildImage encodes each file with EntryEncoder: optional zlib,
 * an IV whose low bit of byte 0 flags compression, Blowfish CBC and a keyed SHA-256 check. It
 * appends one directory record per entry, then encodes the directory itself and puts a header in
 * front. PackFolder fills a writer from a folder tree through FolderPacker, while
 * WriteArchiveImage and WriteBundle write the image through StagedFiles' temporary files.
 */
#include "lumiread-vfs/archive_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <map>
#include <new>
#include <optional>
#include <utility>

#include "crypto/cipher.h"
#include "crypto/digest.h"
#include "platform/atomic_file.h"
#include "platform/random.h"
#include "platform/secure_memory.h"
#include "vfs/archive_format.h"
#include "vfs/archive_name.h"
#include "vfs/volume_reader.h"

namespace lumiread {

using vfs_format::Ceil8;

// kNone, and any value outside the enum, end in "failed".
std::string DescribeWriterError(const WriterError& error) {
  const std::string& s = error.subject;
  switch (error.code) {
    case WriterErrorCode::kNone:
      break;
    case WriterErrorCode::kNoMemory:
      return "out of memory";
    case WriterErrorCode::kNoRandom:
      return "no random bytes for an IV";
    case WriterErrorCode::kZlib:
      return "zlib failed on " + s;
    case WriterErrorCode::kTooLarge:
      return "too large for an archive entry (4 GiB): " + s;
    case WriterErrorCode::kNotFolder:
      return "not a folder: " + s;
    case WriterErrorCode::kTooDeep:
      return "folders nested too deeply: " + s;
    case WriterErrorCode::kCaseTwins:
      return "two names differ only in letter case: " + s;
    case WriterErrorCode::kCannotRead:
      return "cannot read " + s;
    case WriterErrorCode::kCannotWrite:
      return "cannot write " + s;
    case WriterErrorCode::kNoVolumeDigits:
      return "a volume set needs a number in its file name, such as book.001: " + s;
    case WriterErrorCode::kTooManyVolumes:
      return "too many volumes for the digits in " + s;
    case WriterErrorCode::kSkippedLink:
      return "symbolic link not followed: " + s;
    case WriterErrorCode::kLinkOutside:
      return "symbolic link leads outside the source folder: " + s;
    case WriterErrorCode::kSkippedSpecial:
      return "not a file or folder: " + s;
  }
  return "failed";
}

namespace {

// Always returns false, so callers can write "return Fail(...)" or "ok || Fail(...)". A null error
// drops the reason.
bool Fail(WriterErrorCode code, std::string subject, WriterError* error) {
  if (error != nullptr) *error = {code, std::move(subject)};
  return false;
}

// One entry in stored form with the values its directory record carries.
struct EncodedEntry {
  // The IV followed by the enciphered payload, with the payload zero-padded to a multiple of 8
  // before enciphering.
  std::string stored;  // Ceil8(stored_size) bytes
  uint32_t plain_size = 0;
  // Counts the IV and the chosen payload but not the padding.
  uint32_t stored_size = 0;
  // The first four bytes of a keyed SHA-256 over the plain content.
  uint32_t check = 0;
};

class EntryEncoder {
 public:
  // On a failed secure allocation schedule_ stays null, and every later Encode fails with
  // kNoMemory instead of the constructor failing.
  explicit EntryEncoder(const ArchiveKey& key) : key_(key) {
    schedule_ = SecureAlloc(kBlowfish.context_size);
    if (schedule_ != nullptr) {
      CipherSetKey(kBlowfish, schedule_, key.data(), ArchiveKey::kSize, CipherDirection::kEncipher);
    }
  }
  ~EntryEncoder() { SecureFree(schedule_); }
  // Copies would free the same schedule twice.
  EntryEncoder(const EntryEncoder&) = delete;
  EntryEncoder& operator=(const EntryEncoder&) = delete;

  bool Encode(const std::string& plain, const std::u16string& name, const EntryShape& shape,
              const WriterOptions& options, EncodedEntry* entry, WriterError* error) const {
    if (schedule_ == nullptr) return Fail(WriterErrorCode::kNoMemory, {}, error);
    // Sizes near the 32-bit limit are refused before zlib runs, because every recorded size is a
    // uint32_t.
    if (plain.size() > UINT32_MAX - 64) return Fail(WriterErrorCode::kTooLarge, Utf16ToUtf8(name), error);
    std::string payload;
    bool compressed = false;
    // Compression is tried when the shape forces it, or when the shape leaves it unset and
    // options.store is off. compress = false never tries it.
    if (shape.compress.value_or(!options.store)) {
      uLongf length = compressBound(static_cast<uLong>(plain.size()));
      payload.resize(length);
      if (compress2(reinterpret_cast<Bytef*>(payload.data()), &length,
                    reinterpret_cast<const Bytef*>(plain.data()), static_cast<uLong>(plain.size()),
                    options.level) != Z_OK) {
        return Fail(WriterErrorCode::kZlib, Utf16ToUtf8(name), error);
      }
      payload.resize(length);
      // Compression is kept when asked for, or when it saves space.
      compressed = shape.compress.value_or(false) || payload.size() < plain.size();
    }
    const std::string& chosen = compressed ? payload : plain;
    if (chosen.size() > UINT32_MAX - 16) return Fail(WriterErrorCode::kTooLarge, Utf16ToUtf8(name), error);
    const uint32_t stored_size = static_cast<uint32_t>(chosen.size() + vfs_format::kIvSize);
    // Example: 13 payload bytes plus the 8-byte IV give a stored_size of 21 and a buffer of
    // Ceil8(21) = 24. The 3 zero bytes are enciphered too but are not counted in stored_size.
    std::string stored(Ceil8(stored_size), '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(stored.data());
    if (shape.iv) {
      std::copy(shape.iv->begin(), shape.iv->end(), bytes);
    } else if (!RandomBytes(bytes, vfs_format::kIvSize)) {
      return Fail(WriterErrorCode::kNoRandom, {}, error);
    }
    // Only the low bit of byte 0 is replaced; the rest of the IV, whether random or given, is
    // kept.
    bytes[0] = static_cast<uint8_t>((bytes[0] & ~vfs_format::kCompressedFlag) | (compressed ? 1 : 0));
    std::copy(chosen.begin(), chosen.end(), stored.begin() + vfs_format::kIvSize);
    // The IV stays in clear at the front; only the bytes after it are enciphered, chained from a
    // copy of the IV.
    uint8_t chain[vfs_format::kIvSize];
    std::copy(bytes, bytes + vfs_format::kIvSize, chain);
    CipherRun(kBlowfish, CipherMode::kCbc, schedule_, chain, bytes + vfs_format::kIvSize,
              stored.size() - vfs_format::kIvSize, CipherDirection::kEncipher);
    // Flipped after enciphering, so the last block deciphers wrongly while sizes and check stay
    // those of a sound entry.
    if (shape.damage) bytes[stored.size() - 1] ^= 0x10;
    uint8_t digest[4];
    // The check covers the plain content, so it does not depend on compression or on the IV.
    DigestKeyed(0, digest, sizeof digest, reinterpret_cast<const uint8_t*>(plain.data()), plain.size(),
                key_.data(), ArchiveKey::kSize, kSha256);
    entry->stored = std::move(stored);
    // Overrides change only the recorded values; the stored bytes remain the sound encoding.
    entry->plain_size = shape.plain_size.value_or(static_cast<uint32_t>(plain.size()));
    entry->stored_size = shape.stored_size.value_or(stored_size);
    entry->check = shape.check.value_or(vfs_format::LoadU32(digest));
    return true;
  }

 private:
  // A reference: the key must outlive the encoder. In BuildImage both live for the one call.
  const ArchiveKey& key_;
  void* schedule_ = nullptr;
};

// Offset goes in bytes 0 to 7, plain size at 8, stored size at 12 and check at 20; bytes 16 to 19
// and the rest stay zero. A name follows as little-endian UTF-16 with a two-byte zero terminator:
// u"ab" gives 61 00 62 00 00 00. End markers carry no name.
void AppendRecord(std::string& directory, uint64_t offset, uint32_t plain_size, uint32_t stored_size,
                  uint32_t check, const std::u16string* name) {
  uint8_t record[vfs_format::kRecordSize] = {};
  vfs_format::StoreU64(record, offset);
  vfs_format::StoreU32(record + 8, plain_size);
  vfs_format::StoreU32(record + 12, stored_size);
  vfs_format::StoreU32(record + 20, check);
  directory.append(reinterpret_cast<const char*>(record), sizeof record);
  if (name == nullptr) return;
  for (char16_t unit : *name) {
    directory.push_back(static_cast<char>(unit & 0xFF));
    directory.push_back(static_cast<char>(unit >> 8));
  }
  directory.append(2, '\0');
}

// Reads the regular file open as fd to its end and closes it.
bool ReadOpenFile(int fd, std::string* content) {
  struct stat st {};
  // The descriptor was opened with O_NONBLOCK so that opening a pipe cannot hang. Once fstat shows
  // a regular file, the flag is cleared so reads block normally.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fcntl(fd, F_SETFL, 0) == 0;
  char buffer[1 << 16];
  ssize_t n = 0;
  // A read of 0 ends the loop at end of file and EINTR retries. The descriptor is closed on every
  // path, including a failed fstat.
  while (ok && (n = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      ok = false;
    else
      content->append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return ok;
}

// A whole file by path (the program of a bundle, which the user names).
bool ReadFileAt(const std::string& path, std::string* content) {
  // O_NONBLOCK for the same reason as in ReadOpenFile, which then clears it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  return fd >= 0 && ReadOpenFile(fd, content);
}

// Walks the source folder through open folder descriptors: no swap of a folder for a
// link can lead the walk outside it.
class FolderPacker {
 public:
  FolderPacker(const std::string& source, const PackOptions& options, ArchiveWriter* writer,
               WriterError* error)
      : options_(options), writer_(writer), error_(error) {
    // The trailing '/' keeps "/a/book" from matching "/a/bookends/x" as a prefix. If realpath
    // fails the string stays empty and every link is later skipped as leading outside.
    if (options.follow_links) {
      char* real = ::realpath(source.c_str(), nullptr);
      if (real != nullptr) real_source_ = std::string(real) + '/';
      std::free(real);
    }
  }

  bool PackLevel(int folder_fd, const std::string& folder, int depth) {
    // The source folder itself is depth 0.
    if (depth > vfs_format::kMaxDepth) return Fail(WriterErrorCode::kTooDeep, folder, error_);
    std::map<std::u16string, Item> items;
    if (!ListFolder(folder_fd, folder, &items)) return false;
    // The map yields lower-cased names in sorted UTF-16 order, and it is this lowered key, not
    // item.name, that goes into the archive.
    for (const auto& [name, item] : items) {
      const std::string path = folder + "/" + item.name;
      const int fd = Open(folder_fd, item);
      if (fd < 0) return Fail(WriterErrorCode::kCannotRead, path, error_);
      if (item.is_folder) {
        // Each folder record is paired with an end record once all of its contents have been
        // added.
        writer_->OpenFolder(name);
        const bool ok = PackLevel(fd, path, depth + 1);
        ::close(fd);
        if (!ok) return false;
        writer_->CloseFolder();
      } else {
        std::string content;
        // ReadOpenFile closes fd itself.
        if (!ReadOpenFile(fd, &content)) return Fail(WriterErrorCode::kCannotRead, path, error_);
        writer_->AddFile(name, std::move(content));
      }
    }
    return true;
  }

 private:
  // An entry worth packing. Entries are opened one at a time when packed, so a folder
  // of any size holds no more than one descriptor per level.
  struct Item {
    std::string name;  // in its folder
    bool is_folder;
    // An absolute path, as realpath returns it.
    std::string target;  // the real path a followed link leads to; empty for others
  };

  // O_NOFOLLOW: the entry may have been swapped for a link since it was listed.
  int Open(int folder_fd, const Item& item) const {
    const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (item.is_folder ? O_DIRECTORY : O_NONBLOCK);
    // Followed links are opened by their resolved path rather than relative to the folder.
    // O_NOFOLLOW refuses a last component that has become a link since it was classified.
    return item.target.empty() ? ::openat(folder_fd, item.name.c_str(), flags)
                               : ::open(item.target.c_str(), flags);
  }

  // The entries of the folder worth packing, keyed by their lower-cased names.
  bool ListFolder(int folder_fd, const std::string& folder, std::map<std::u16string, Item>* items) {
    // fdopendir takes ownership of the descriptor it is given and closedir closes it, so a
    // duplicate is passed. folder_fd stays open for fstatat, openat and the caller.
    const int copy = ::dup(folder_fd);
    DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (dir == nullptr) {
      if (copy >= 0) ::close(copy);
      return Fail(WriterErrorCode::kCannotRead, folder, error_);
    }
    bool ok = true;
    while (dirent* entry = ::readdir(dir)) {
      Item item{entry->d_name, false, {}};
      if (item.name == "." || item.name == "..") continue;
      const std::string path = folder + "/" + item.name;
      std::optional<bool> wanted = Classify(folder_fd, path, &item);
      if (!wanted) {
        ok = false;
        break;
      }
      if (!*wanted) continue;
      std::u16string lower = Utf8ToUtf16(item.name);
      LowerUtf16(lower);
      // A second name with the same lower-cased form fails the whole pack: "Page.htm" next to
      // "page.htm", for example.
      if (!items->emplace(std::move(lower), std::move(item)).second) {
        ok = Fail(WriterErrorCode::kCaseTwins, path, error_);
        break;
      }
    }
    ::closedir(dir);
    return ok;
  }

  // Whether the entry is packed: a file or a folder, or a link to one inside the source
  // when links are followed; what is passed over is reported. nullopt on failure.
  std::optional<bool> Classify(int folder_fd, const std::string& path, Item* item) {
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW makes a link show up as a link rather than as its target.
    if (::fstatat(folder_fd, item->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      Fail(WriterErrorCode::kCannotRead, path, error_);
      return std::nullopt;
    }
    if (S_ISLNK(st.st_mode)) {
      if (!options_.follow_links) return Skip(WriterErrorCode::kSkippedLink, path);
      char* real = ::realpath(path.c_str(), nullptr);
      item->target = real != nullptr ? real : "";
      std::free(real);
      // A link is kept only if its real target lies under real_source_ and can be stat'ed. A
      // dangling link leaves target empty and is skipped. After a successful stat, st describes
      // the target, so the type check below applies to the target.
      if (real_source_.empty() || !item->target.starts_with(real_source_) ||
          ::stat(item->target.c_str(), &st) != 0)
        return Skip(WriterErrorCode::kLinkOutside, path);
    }
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return Skip(WriterErrorCode::kSkippedSpecial, path);
    item->is_folder = S_ISDIR(st.st_mode);
    return true;
  }

  // Returns false, meaning "not packed", which is distinct from the nullopt that means failure.
  bool Skip(WriterErrorCode code, const std::string& path) {
    if (options_.skipped) options_.skipped({code, path});
    return false;
  }

  // A reference: the options must outlive the packer, as they do within PackFolder.
  const PackOptions& options_;
  ArchiveWriter* writer_;
  WriterError* error_;
  std::string real_source_;  // with a trailing '/'; empty unless links are followed
};

// Files written under temporary names in their folders, renamed over their real names
// only when every one is complete.
class StagedFiles {
 public:
  // Unlinks every temporary not yet renamed, both after a failed Add and after a Commit that
  // stopped early.
  ~StagedFiles() {
    for (const auto& [temp, path] : staged_) ::unlink(temp.c_str());
  }

  bool Add(const std::string& path, std::string_view data, mode_t mode, WriterError* error) {
    std::string temp = path + ".XXXXXX";
    // The temporary is created beside path, so the later rename stays within one filesystem.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return Fail(WriterErrorCode::kCannotWrite, path, error);
    // Recorded before writing, so a failed write is still unlinked by the destructor.
    staged_.emplace_back(temp, path);
    // fchmod sets the final mode explicitly, since mkostemp creates the file with mode 0600.
    bool ok = WriteAll(fd, data.data(), data.size()) && ::fchmod(fd, mode) == 0;
    // close runs even when the write failed, and its own error also counts, since write errors can
    // first appear at close.
    ok = ::close(fd) == 0 && ok;
    return ok || Fail(WriterErrorCode::kCannotWrite, path, error);
  }

  bool Commit(WriterError* error) {
    while (!staged_.empty()) {
      const auto& [temp, path] = staged_.front();
      // Renames in the order files were added. On a failure it stops and leaves the remaining
      // temporaries to the destructor.
      if (::rename(temp.c_str(), path.c_str()) != 0) return Fail(WriterErrorCode::kCannotWrite, path, error);
      staged_.erase(staged_.begin());
    }
    return true;
  }

 private:
  std::vector<std::pair<std::string, std::string>> staged_;  // temporary name, real name
};

// The mode new files get: 0666 less the umask.
mode_t NewFileMode() {
  // The umask can only be read by setting it, so it is set to 0 and restored. With a umask of 022
  // the result is 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The message is left untouched on success.
bool Describe(bool ok, const WriterError& error, std::string* message) {
  if (!ok && message != nullptr) *message = DescribeWriterError(error);
  return ok;
}

}  // namespace

// Records keep their call order, which BuildImage turns into the directory order.
void ArchiveWriter::AddFile(std::u16string name, std::string content, EntryShape shape) {
  records_.push_back({Kind::kFile, std::move(name), std::move(content), std::move(shape)});
}

void ArchiveWriter::OpenFolder(std::u16string name) {
  records_.push_back({Kind::kFolder, std::move(name), {}, {}});
}

void ArchiveWriter::CloseFolder() { records_.push_back({Kind::kEnd, {}, {}, {}}); }

bool ArchiveWriter::Build(const ArchiveKey& key, const WriterOptions& options, std::string* image,
                          std::string* error) const {
  WriterError reason;
  // The message form only converts the structured reason into text.
  return Describe(Build(key, options, image, &reason), reason, error);
}

bool ArchiveWriter::Build(const ArchiveKey& key, const WriterOptions& options, std::string* image,
                          WriterError* error) const {
  // A bad_alloc from anywhere while building is reported as kNoMemory.
  try {
    return BuildImage(key, options, image, error);
  } catch (const std::bad_alloc&) {
    return Fail(WriterErrorCode::kNoMemory, {}, error);
  }
}

bool ArchiveWriter::BuildImage(const ArchiveKey& key, const WriterOptions& options, std::string* image,
                               WriterError* error) const {
  const EntryEncoder encoder(key);
  uint64_t total = 0;
  // Only file records have content, so progress counts plain file bytes only.
  for (const Record& record : records_) total += record.content.size();
  uint64_t done = 0;
  std::string directory;
  std::string data;
  for (const Record& record : records_) {
    if (record.kind == Kind::kEnd) {
      // Folders and end markers carry kFolderOffset as their offset; end markers put
      // kEndMarkerSize in the plain-size field, and folders put 0 there.
      AppendRecord(directory, vfs_format::kFolderOffset, vfs_format::kEndMarkerSize, 0, 0, nullptr);
    } else if (record.kind == Kind::kFolder) {
      AppendRecord(directory, vfs_format::kFolderOffset, 0, 0, 0, &record.name);
    } else {
      EncodedEntry entry;
      if (!encoder.Encode(record.content, record.name, record.shape, options, &entry, error)) return false;
      // Offsets are relative to the start of the data area. With a first entry stored in 24 bytes,
      // the second gets offset 24.
      AppendRecord(directory, record.shape.offset.value_or(data.size()), entry.plain_size, entry.stored_size,
                   entry.check, &record.name);
      data += entry.stored;
      done += record.content.size();
      if (options.progress) options.progress(done, total);
    }
  }
  // One more end marker, after all records, that closes the top level.
  if (options.top_end_marker) {
    AppendRecord(directory, vfs_format::kFolderOffset, vfs_format::kEndMarkerSize, 0, 0, nullptr);
  }
  EncodedEntry encoded_directory;
  // The directory is encoded like a file, with its own shape. The name "directory" appears only in
  // error messages.
  if (!encoder.Encode(directory, u"directory", options.directory, options, &encoded_directory, error))
    return false;
  // The header holds the magic bytes, then the directory's plain size, stored size and check at 4,
  // 8 and 12, with the rest zero.
  uint8_t header[vfs_format::kHeaderSize] = {'V', 'F', 'S', 1};
  vfs_format::StoreU32(header + 4, encoded_directory.plain_size);
  vfs_format::StoreU32(header + 8, encoded_directory.stored_size);
  vfs_format::StoreU32(header + 12, encoded_directory.check);
  // assign discards any earlier content of image. Image order is header, encoded directory, data
  // area.
  image->assign(reinterpret_cast<const char*>(header), sizeof header);
  *image += encoded_directory.stored;
  *image += data;
  return true;
}

bool PackFolder(const std::string& source, ArchiveWriter* writer, const PackOptions& options,
                WriterError* error) {
  // A plain file or a missing path fails here as kNotFolder.
  const int fd = ::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(WriterErrorCode::kNotFolder, source, error);
  bool ok;
  try {
    FolderPacker packer(source, options, writer, error);
    // One trailing slash is dropped so that paths in messages read "src/a" rather than "src//a".
    ok = packer.PackLevel(fd, source.ends_with('/') ? source.substr(0, source.size() - 1) : source, 0);
  } catch (const std::bad_alloc&) {
    ok = Fail(WriterErrorCode::kNoMemory, source, error);
  }
  ::close(fd);
  return ok;
}

bool WriteArchiveImage(const std::string& image, const std::string& path, uint64_t volume_size,
                       WriterError* error) {
  StagedFiles files;
  const mode_t mode = NewFileMode();
  // A volume size of 0 writes the whole image as one file.
  if (volume_size == 0) return files.Add(path, image, mode, error) && files.Commit(error);
  const VolumePattern pattern(path);
  if (!pattern.has_digits()) return Fail(WriterErrorCode::kNoVolumeDigits, path, error);
  // Rounds up and never goes below 1: a 2500-byte image with 1000-byte volumes gives 3 volumes,
  // and an empty image gives one empty volume.
  const uint64_t count = std::max<uint64_t>(1, (image.size() + volume_size - 1) / volume_size);
  if (count > pattern.DistinctVolumes()) return Fail(WriterErrorCode::kTooManyVolumes, path, error);
  for (uint64_t k = 0; k < count; ++k) {
    const size_t begin = static_cast<size_t>(k * volume_size);
    // substr clips the last part to what remains: 500 bytes in the example above.
    const std::string_view part = std::string_view(image).substr(begin, static_cast<size_t>(volume_size));
    if (!files.Add(pattern.VolumePath(k), part, mode, error)) return false;
  }
  return files.Commit(error);
}

bool WriteArchiveImage(const std::string& image, const std::string& path, uint64_t volume_size,
                       std::string* error) {
  WriterError reason;
  return Describe(WriteArchiveImage(image, path, volume_size, &reason), reason, error);
}

bool WriteBundle(const std::string& program, const std::string& image, const std::string& out_path,
                 WriterError* error) {
  try {
    std::string bundle;
    struct stat st {};
    // The program is read in full and stat'ed for its permission bits.
    if (!ReadFileAt(program, &bundle) || ::stat(program.c_str(), &st) != 0)
      return Fail(WriterErrorCode::kCannotRead, program, error);
    uint8_t trailer[vfs_format::kTrailerSize];
    std::copy(std::begin(vfs_format::kTrailerMagic), std::end(vfs_format::kTrailerMagic), trailer);
    // The trailer holds the magic bytes, then the program's size, which is where the archive
    // starts in the bundle.
    vfs_format::StoreU64(trailer + sizeof vfs_format::kTrailerMagic, bundle.size());
    bundle += image;
    bundle.append(reinterpret_cast<const char*>(trailer), sizeof trailer);
    StagedFiles files;
    // Only the permission bits 0777 are copied; setuid, setgid and sticky bits are dropped.
    return files.Add(out_path, bundle, st.st_mode & 0777, error) && files.Commit(error);
  } catch (const std::bad_alloc&) {
    return Fail(WriterErrorCode::kNoMemory, out_path, error);
  }
}

bool WriteBundle(const std::string& program, const std::string& image, const std::string& out_path,
                 std::string* error) {
  WriterError reason;
  return Describe(WriteBundle(program, image, out_path, &reason), reason, error);
}

}  // namespace lumiread
