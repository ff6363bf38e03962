/*
 * Mounts the book's archive and reads its entries. MountArchiveFile keeps a Blowfish decipher
 * context and the raw key in one SecureAlloc block, then decodes and verifies the directory entry
 * after the header and indexes it into tree_. OpenBookArchive tries each place where an archive
 * may be appended to a program. DecodeEntry decodes every entry, the directory included: an IV
 * whose first byte carries the compressed flag, CBC data over Ceil8(stored_size) bytes, optional
 * inflation and a keyed SHA-256 check. ReadNode records each entry's verification state, and the
 * readers that share reader_'s position take read_lock_.
 */
#include "vfs/archive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "crypto/cipher.h"
#include "crypto/digest.h"
#include "platform/input_file.h"
#include "platform/secure_memory.h"
#include "vfs/archive_format.h"
#include "vfs/archive_name.h"
#include "vfs/program_image.h"

namespace lumiread {

using vfs_format::Ceil8;
using vfs_format::kIvSize;

namespace {

// One-call inflate of a zlib stream that must end after exactly plain_size bytes.
bool InflateExactly(const uint8_t* in, size_t in_size, uint8_t* out, uint32_t plain_size) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(in);
  stream.avail_in = static_cast<uInt>(in_size);
  stream.next_out = out;
  stream.avail_out = plain_size;
  // A single call with Z_FINISH and exactly plain_size bytes of room: a stream that needs more
  // stops short of Z_STREAM_END and fails.
  const int status = inflate(&stream, Z_FINISH);
  // Both must hold, because a stream ending early (total_out below plain_size) is as damaged as
  // one that never ends.
  const bool exact = status == Z_STREAM_END && stream.total_out == plain_size;
  inflateEnd(&stream);
  return exact;
}

// Whether the archive's magic stands at offset in the file.
bool HasMagicAt(InputFile& file, uint64_t offset) {
  char start[sizeof vfs_format::kMagic];
  return file.Seek(offset) && file.Read(start, sizeof start) == sizeof start &&
         std::memcmp(start, vfs_format::kMagic, sizeof start) == 0;
}

bool StartsWithMagic(const std::string& path) {
  InputFile file;
  return file.Open(path) && HasMagicAt(file, 0);
}

}  // namespace

VfsArchive::~VfsArchive() {
  // cipher_ holds both the key schedule and the raw key; SecureFree releases that block.
  if (cipher_ != nullptr) SecureFree(cipher_);
}

VfsArchive::Outcome VfsArchive::DecodeEntry(uint64_t position, uint32_t stored_size, uint32_t plain_size,
                                            uint32_t check, bool verify, FileBuffer* out) {
  // Sizes and positions come from outside: everything is checked against the set's
  // real length before any allocation, so a hostile record cannot ask for more memory
  // than the archive could hold.
  const uint64_t span = Ceil8(stored_size);
  // position is compared first so that reader_.length() - position cannot wrap; kIvSize is the
  // least stored size because the IV is stored first.
  if (stored_size < kIvSize || position > reader_.length() || span > reader_.length() - position) {
    return Outcome::kDamaged;
  }
  uint8_t iv[kIvSize];
  if (!reader_.Seek(position) || reader_.Read(iv, kIvSize) != kIvSize) return Outcome::kDamaged;
  // The compressed flag lives in the IV's first byte, so it is known before any deciphering.
  const bool compressed = (iv[0] & vfs_format::kCompressedFlag) != 0;
  if (!vfs_format::SizesPlausible(stored_size, plain_size, compressed)) return Outcome::kDamaged;
  // cipher_length covers the whole span after the IV, padding included, while payload counts only
  // the meaningful bytes, which is what inflate is given.
  const size_t cipher_length = static_cast<size_t>(span - kIvSize);
  const size_t payload = stored_size - kIvSize;
  FileBuffer result;
  if (!compressed) {
    // The payload is the file itself: decipher it where it lands, in the result.
    result = FileBuffer::Allocate(cipher_length);
    if (!result) return Outcome::kNoMemory;
    if (reader_.Read(result.data(), cipher_length) != cipher_length) return Outcome::kDamaged;
    CipherRun(kBlowfish, CipherMode::kCbc, cipher_, iv, result.data(), cipher_length,
              CipherDirection::kDecipher);
    // Keeps the first plain_size bytes, dropping the deciphered padding of the span.
    result.Truncate(plain_size);
  } else {
    // Compressed data is deciphered in a temporary buffer, then inflated into a result of exactly
    // plain_size bytes.
    std::unique_ptr<uint8_t[]> stored(new (std::nothrow) uint8_t[cipher_length]);
    if (!stored) return Outcome::kNoMemory;
    if (reader_.Read(stored.get(), cipher_length) != cipher_length) return Outcome::kDamaged;
    CipherRun(kBlowfish, CipherMode::kCbc, cipher_, iv, stored.get(), cipher_length,
              CipherDirection::kDecipher);
    result = FileBuffer::Allocate(plain_size);
    if (!result) return Outcome::kNoMemory;
    if (!InflateExactly(stored.get(), payload, result.data(), plain_size)) return Outcome::kDamaged;
  }
  if (verify) {
    uint8_t digest[4];
    // The check is the first four bytes of a SHA-256 digest keyed with the raw key stored after
    // the cipher context, compared as a 32-bit value.
    DigestKeyed(0, digest, sizeof digest, result.data(), plain_size, cipher_ + kBlowfish.context_size,
                ArchiveKey::kSize, kSha256);
    if (vfs_format::LoadU32(digest) != check) return Outcome::kDamaged;
  }
  *out = std::move(result);
  return Outcome::kDecoded;
}

std::unique_ptr<VfsArchive> MountArchiveFile(const std::string& path, uint64_t base_offset,
                                             const ArchiveKey& key, VolumeMode volumes, VfsError* error) {
  auto fail = [error](VfsError reason) {
    if (error != nullptr) *error = reason;
    return nullptr;
  };
  std::unique_ptr<VfsArchive> archive(new VfsArchive());
  archive->path_ = path;
  archive->base_offset_ = base_offset;
  // One block holds the cipher context first, then the key itself, which DecodeEntry's digest
  // reads back.
  archive->cipher_ = static_cast<uint8_t*>(SecureAlloc(kBlowfish.context_size + ArchiveKey::kSize));
  if (archive->cipher_ == nullptr) return fail(VfsError::kNoMemory);
  CipherSetKey(kBlowfish, archive->cipher_, key.data(), ArchiveKey::kSize, CipherDirection::kDecipher);
  std::memcpy(archive->cipher_ + kBlowfish.context_size, key.data(), ArchiveKey::kSize);
  // The file named is read alone first: a file beside it that merely shares its name
  // pattern (book1.vfs beside book2.vfs) is another book, not its first volume.
  VolumeReader& reader = archive->reader_;
  if (!reader.Open(path, VolumeMode::kSingleFile)) return fail(VfsError::kNotFound);
  // join_set reopens the path as a whole volume set; the second use checks in_set, so a mount
  // joins at most once.
  bool in_set = false;
  auto join_set = [&] {
    in_set = true;
    return reader.Open(path, VolumeMode::kVolumeSet);
  };

  uint8_t header[vfs_format::kHeaderSize];
  if (base_offset > reader.length() || !reader.Seek(base_offset) ||
      reader.Read(header, sizeof header) != sizeof header ||
      std::memcmp(header, vfs_format::kMagic, sizeof vfs_format::kMagic) != 0) {
    return fail(VfsError::kNotArchive);
  }
  const uint32_t plain_size = vfs_format::LoadU32(header + 4);
  const uint32_t stored_size = vfs_format::LoadU32(header + 8);
  const uint32_t check = vfs_format::LoadU32(header + 12);
  // Entries' offsets count from data_start, the end of the header and the directory's padded span,
  // and ReadNode adds them to it.
  const uint64_t data_start = base_offset + vfs_format::kHeaderSize + Ceil8(stored_size);
  // A directory reaching past the first file continues into further volumes, so the set is joined
  // before the directory is decoded.
  if (volumes == VolumeMode::kVolumeSet && data_start > reader.length() && !join_set()) {
    return fail(VfsError::kNotFound);
  }
  FileBuffer directory;
  // The directory is always verified; a wrong key makes this check or the decoding before it fail,
  // which is reported as kNotArchive.
  const VfsArchive::Outcome outcome = archive->DecodeEntry(base_offset + vfs_format::kHeaderSize, stored_size,
                                                           plain_size, check, true, &directory);
  if (outcome == VfsArchive::Outcome::kNoMemory) return fail(VfsError::kNoMemory);
  if (outcome != VfsArchive::Outcome::kDecoded ||
      !IndexDirectory(directory.data(), directory.size(), &archive->tree_)) {
    return fail(VfsError::kNotArchive);
  }
  archive->data_start_ = data_start;
  // Entries ending past what remains of the first file also need the following volumes.
  if (volumes == VolumeMode::kVolumeSet && !in_set &&
      archive->tree_.data_end() > reader.length() - data_start && !join_set()) {
    return fail(VfsError::kNotFound);
  }
  return archive;
}

std::unique_ptr<VfsArchive> MountArchive(const std::string& pattern, uint64_t base_offset,
                                         const ArchiveKey& key, VfsError* error) {
  // A pattern without wildcards is a single path, mounted directly as a possible volume set.
  if (pattern.find_first_of("*?") == std::string::npos) {
    return MountArchiveFile(pattern, base_offset, key, VolumeMode::kVolumeSet, error);
  }
  VfsError reason = VfsError::kNotFound;
  // Matches are tried in FindMatches' order and the first that mounts is returned; otherwise the
  // last failure's reason is reported, or kNotFound when nothing matched.
  for (const std::string& path : FindMatches(pattern)) {
    if (auto archive = MountArchiveFile(path, base_offset, key, VolumeMode::kVolumeSet, &reason)) {
      return archive;
    }
  }
  if (error != nullptr) *error = reason;
  return nullptr;
}

std::optional<uint64_t> ReadAppendedOffset(const std::string& path) {
  InputFile file;
  uint8_t trailer[vfs_format::kTrailerSize];
  // A file that cannot be opened, or whose size is unknown, counts as size 0, which the check
  // below rejects.
  const uint64_t size = file.Open(path) ? file.Size().value_or(0) : 0;
  if (size < sizeof trailer || !file.Seek(size - sizeof trailer) ||
      file.Read(trailer, sizeof trailer) != sizeof trailer ||
      std::memcmp(trailer, vfs_format::kTrailerMagic, sizeof vfs_format::kTrailerMagic) != 0) {
    return std::nullopt;
  }
  // The trailer's magic is followed by a 64-bit offset, the archive's start within the file.
  return vfs_format::LoadU64(trailer + sizeof vfs_format::kTrailerMagic);
}

std::vector<uint64_t> AppendedArchiveOffsets(const std::string& path) {
  std::vector<uint64_t> offsets;
  InputFile file;
  const std::optional<uint64_t> size = file.Open(path) ? file.Size() : std::nullopt;
  if (!size) return offsets;
  auto add = [&](std::optional<uint64_t> offset) {
    // Offsets at or past the file's end and duplicates are skipped, so each place is tried once,
    // in the order added.
    if (offset && *offset < *size && std::find(offsets.begin(), offsets.end(), *offset) == offsets.end()) {
      offsets.push_back(*offset);
    }
  };
  add(ReadAppendedOffset(path));
  if (const std::optional<ProgramImageEnds> ends = ReadProgramImageEnds(path)) {
    add(ends->sections);
    // Programs carry data after their sections: a signature's certificates, the symbols of an
    // unstripped build. A book appended to such a file starts where the last of them ends; those
    // places count only where an archive begins.
    for (const std::optional<uint64_t>& end : {ends->certificates, ends->symbols}) {
      if (end && HasMagicAt(file, *end)) add(end);
    }
  }
  add(vfs_format::kFixedAppendOffset);
  return offsets;
}

std::unique_ptr<VfsArchive> OpenBookArchive(const std::string& path, const ArchiveKey& key, VfsError* error) {
  bool out_of_memory = false;
  VfsError reason = VfsError::kNone;
  // An archive file, or a set's first volume, starts with the magic: the places where an archive
  // appended to a program may start are for program files only, so that bytes inside an archive
  // that happen to look like one are never decoded.
  for (uint64_t offset : StartsWithMagic(path) ? std::vector<uint64_t>() : AppendedArchiveOffsets(path)) {
    if (auto archive = MountArchiveFile(path, offset, key, VolumeMode::kSingleFile, &reason)) return archive;
    // Any appended candidate running out of memory is remembered, because each later attempt
    // overwrites reason.
    out_of_memory = out_of_memory || reason == VfsError::kNoMemory;
  }
  // The final attempt, at offset 0 as a possible volume set, is the only one for a file that
  // starts with the magic.
  std::unique_ptr<VfsArchive> archive = MountArchiveFile(path, 0, key, VolumeMode::kVolumeSet, &reason);
  // For example, if an appended candidate ran out of memory and this mount gives kNotArchive,
  // kNoMemory is reported; if it gives kNotFound, kNotFound stands.
  if (!archive && error != nullptr) {
    *error = out_of_memory && reason != VfsError::kNotFound ? VfsError::kNoMemory : reason;
  }
  return archive;
}

std::string DescribeBookOpenError(const std::string& path, VfsError error) {
  InputFile file;
  // A kNotArchive file without the magic at its start was searched as a program, so the message
  // names each place tried.
  if (error == VfsError::kNotArchive && file.Open(path) && !HasMagicAt(file, 0)) {
    return "no book archive at its trailer's offset, after its program image, its certificate table or its "
           "symbol table, nor at offset " +
           std::to_string(vfs_format::kFixedAppendOffset) + " (or the book needs another key)";
  }
  return DescribeVfsError(error);
}

bool ReadArchiveImage(VfsArchive& archive, std::string* image, VfsError* error) {
  auto fail = [error](VfsError reason) {
    if (error != nullptr) *error = reason;
    return false;
  };
  uint64_t end = archive.reader_.length();
  // When this archive starts where the trailer says, the trailer itself is left out of the image.
  if (ReadAppendedOffset(archive.path_) == archive.base_offset_) end -= vfs_format::kTrailerSize;
  if (end < archive.base_offset_) return fail(VfsError::kDamaged);
  try {
    // A failed allocation of the whole image is reported as kNoMemory instead of escaping as an
    // exception.
    image->assign(static_cast<size_t>(end - archive.base_offset_), '\0');
  } catch (const std::bad_alloc&) {
    return fail(VfsError::kNoMemory);
  }
  std::lock_guard lock(archive.read_lock_);
  if (!archive.reader_.Seek(archive.base_offset_) ||
      archive.reader_.Read(image->data(), image->size()) != image->size()) {
    return fail(VfsError::kDamaged);
  }
  return true;
}

VfsNode* FindNode(VfsArchive& archive, VfsNode* start, std::u16string_view path, VfsError* error) {
  // Matching works on the lowered path, so every component passed to tree_.Find is lowercase.
  std::u16string lowered(path);
  LowerUtf16(lowered);
  auto is_separator = [](char16_t c) { return c == u'/' || c == u'\\'; };
  size_t begin = 0;
  size_t end = lowered.size();
  while (begin < end && is_separator(lowered[begin])) ++begin;
  while (end > begin && is_separator(lowered[end - 1])) --end;
  VfsNode* current = start;
  // An empty path, or one of separators only, is not found from the root; from a start node it
  // returns that node.
  if (begin == end && start == nullptr) {
    if (error != nullptr) *error = VfsError::kNotFound;
    return nullptr;
  }
  // Runs of separators between components are skipped, so a//b and a\b both name b inside a.
  while (begin < end) {
    while (is_separator(lowered[begin])) ++begin;
    size_t stop = begin;
    while (stop < end && !is_separator(lowered[stop])) ++stop;
    // A file has no children, so a component after a file's name is never found.
    VfsNode* found =
        current != nullptr && !current->is_folder()
            ? nullptr
            : archive.tree_.Find(current, std::u16string_view(lowered).substr(begin, stop - begin));
    if (found == nullptr) {
      if (error != nullptr) *error = VfsError::kNotFound;
      return nullptr;
    }
    current = found;
    begin = stop;
  }
  return current;
}

VfsNode* FindNode(VfsArchive& archive, VfsNode* start, std::string_view utf8_path, VfsError* error) {
  return FindNode(archive, start, std::u16string_view(Utf8ToUtf16(utf8_path)), error);
}

FileBuffer ReadNode(VfsArchive& archive, VfsNode& node, VfsError* error) {
  auto fail = [error](VfsError reason) {
    if (error != nullptr) *error = reason;
    return FileBuffer();
  };
  if (node.is_folder()) return fail(VfsError::kIsFolder);
  std::lock_guard lock(archive.read_lock_);
  // A failed entry is refused without reading, so its data is never decoded again.
  if (node.state == VerifyState::kFailed) return fail(VfsError::kDamaged);
  FileBuffer result;
  // room is the data area's length, zero when data_start_ lies past the end; an offset beyond it
  // is damaged without any read.
  const uint64_t room = archive.reader_.length() - std::min(archive.reader_.length(), archive.data_start_);
  // Only unverified entries have their digest checked; a successful decode marks the entry
  // verified, so later reads skip the check.
  const VfsArchive::Outcome outcome =
      node.offset > room
          ? VfsArchive::Outcome::kDamaged
          : archive.DecodeEntry(archive.data_start_ + node.offset, node.stored_size, node.plain_size,
                                node.check, node.state == VerifyState::kUnverified, &result);
  if (outcome == VfsArchive::Outcome::kDecoded) {
    node.state = VerifyState::kVerified;
    return result;
  }
  // Running out of memory says nothing about the entry; anything else marks it failed.
  if (outcome == VfsArchive::Outcome::kNoMemory) return fail(VfsError::kNoMemory);
  node.state = VerifyState::kFailed;
  return fail(VfsError::kDamaged);
}

std::optional<bool> IsNodeCompressed(VfsArchive& archive, const VfsNode& node) {
  uint8_t first = 0;
  std::lock_guard lock(archive.read_lock_);
  // The overflow test keeps data_start_ + offset from wrapping; the flag is read from the IV's
  // first byte without deciphering.
  if (node.is_folder() || archive.data_start_ > UINT64_MAX - node.offset ||
      !archive.reader_.Seek(archive.data_start_ + node.offset) || archive.reader_.Read(&first, 1) != 1) {
    return std::nullopt;
  }
  return (first & vfs_format::kCompressedFlag) != 0;
}

FileBuffer ReadArchiveFile(VfsArchive& archive, std::string_view utf8_path, uint32_t* size, VfsError* error) {
  VfsNode* node = FindNode(archive, nullptr, utf8_path, error);
  if (node == nullptr) return {};
  // size reports the directory's plain size even when the read that follows fails.
  if (size != nullptr) *size = node->plain_size;
  return ReadNode(archive, *node, error);
}

const char* DescribeVfsError(VfsError error) {
  switch (error) {
    case VfsError::kNone:
      return "no error";
    case VfsError::kNotArchive:
      return "not an archive (or another key)";
    case VfsError::kDamaged:
      return "damaged data";
    case VfsError::kNotFound:
      return "not found";
    case VfsError::kIsFolder:
      return "is a folder";
    case VfsError::kNoMemory:
      return "out of memory";
  }
  return "failed";
}

}  // namespace lumiread
