#include "lumiread-vfs/archive_writer.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "crypto/cipher.h"
#include "crypto/digest.h"
#include "platform/random.h"
#include "platform/secure_memory.h"
#include "vfs/archive_format.h"
#include "vfs/archive_name.h"
#include "vfs/volume_reader.h"

namespace lumiread {

namespace fs = std::filesystem;
using vfs_format::Ceil8;

namespace {

// One entry in stored form with the values its directory record carries.
struct EncodedEntry {
  std::string stored;  // Ceil8(stored_size) bytes
  uint32_t plain_size = 0;
  uint32_t stored_size = 0;
  uint32_t check = 0;
};

class EntryEncoder {
 public:
  explicit EntryEncoder(const ArchiveKey& key) : key_(key) {
    schedule_ = SecureAlloc(kBlowfish.context_size);
    if (schedule_ != nullptr) {
      CipherSetKey(kBlowfish, schedule_, key.data(), ArchiveKey::kSize, CipherDirection::kEncipher);
    }
  }
  ~EntryEncoder() { SecureFree(schedule_); }
  EntryEncoder(const EntryEncoder&) = delete;
  EntryEncoder& operator=(const EntryEncoder&) = delete;

  bool Encode(const std::string& plain, const EntryShape& shape, const WriterOptions& options,
              EncodedEntry* entry, std::string* error) const {
    if (schedule_ == nullptr) return Fail("no memory for the key schedule", error);
    if (plain.size() > UINT32_MAX - 64) return Fail("a file is larger than 4 GiB", error);
    std::string payload;
    bool compressed = false;
    if (shape.compress.value_or(!options.store)) {
      uLongf length = compressBound(static_cast<uLong>(plain.size()));
      payload.resize(length);
      if (compress2(reinterpret_cast<Bytef*>(payload.data()), &length,
                    reinterpret_cast<const Bytef*>(plain.data()), static_cast<uLong>(plain.size()),
                    options.level) != Z_OK) {
        return Fail("zlib failed", error);
      }
      payload.resize(length);
      // Compression is kept when asked for, or when it saves space.
      compressed = shape.compress.value_or(false) || payload.size() < plain.size();
    }
    const std::string& chosen = compressed ? payload : plain;
    if (chosen.size() > UINT32_MAX - 16) return Fail("a file does not fit in an archive entry", error);
    const uint32_t stored_size = static_cast<uint32_t>(chosen.size() + vfs_format::kIvSize);
    std::string stored(Ceil8(stored_size), '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(stored.data());
    if (shape.iv) {
      std::copy(shape.iv->begin(), shape.iv->end(), bytes);
    } else if (RandomBytes(bytes, vfs_format::kIvSize) != 0) {
      return Fail("no random bytes for an IV", error);
    }
    bytes[0] = static_cast<uint8_t>((bytes[0] & ~vfs_format::kCompressedFlag) | (compressed ? 1 : 0));
    std::copy(chosen.begin(), chosen.end(), stored.begin() + vfs_format::kIvSize);
    uint8_t chain[vfs_format::kIvSize];
    std::copy(bytes, bytes + vfs_format::kIvSize, chain);
    CipherRun(kBlowfish, CipherMode::kCbc, schedule_, chain, bytes + vfs_format::kIvSize,
              stored.size() - vfs_format::kIvSize, CipherDirection::kEncipher);
    if (shape.damage) bytes[stored.size() - 1] ^= 0x10;
    uint8_t digest[4];
    DigestKeyed(0, digest, sizeof digest, reinterpret_cast<const uint8_t*>(plain.data()), plain.size(),
                key_.data(), ArchiveKey::kSize, kSha256);
    entry->stored = std::move(stored);
    entry->plain_size = shape.plain_size.value_or(static_cast<uint32_t>(plain.size()));
    entry->stored_size = shape.stored_size.value_or(stored_size);
    entry->check = shape.check.value_or(vfs_format::LoadU32(digest));
    return true;
  }

 private:
  static bool Fail(const char* message, std::string* error) {
    if (error != nullptr) *error = message;
    return false;
  }

  const ArchiveKey& key_;
  void* schedule_ = nullptr;
};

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

bool ReadWholeFile(const fs::path& path, std::string* content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  content->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool PackLevel(const fs::path& folder, int depth, ArchiveWriter* writer, std::string* error) {
  if (depth > vfs_format::kMaxDepth) {
    *error = "folders nested too deeply: " + folder.string();
    return false;
  }
  std::map<std::u16string, fs::directory_entry> entries;
  std::error_code code;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, code)) {
    std::u16string name = Utf8ToUtf16(entry.path().filename().string());
    LowerUtf16(name);
    if (!entry.is_regular_file() && !entry.is_directory()) continue;
    if (!entries.emplace(name, entry).second) {
      *error = "two names differ only in letter case: " + entry.path().string();
      return false;
    }
  }
  if (code) {
    *error = "cannot read folder " + folder.string() + ": " + code.message();
    return false;
  }
  for (const auto& [name, entry] : entries) {
    if (entry.is_directory()) {
      writer->OpenFolder(name);
      if (!PackLevel(entry.path(), depth + 1, writer, error)) return false;
      writer->CloseFolder();
    } else {
      std::string content;
      if (!ReadWholeFile(entry.path(), &content)) {
        *error = "cannot read " + entry.path().string();
        return false;
      }
      writer->AddFile(name, std::move(content));
    }
  }
  return true;
}

bool WriteFile(const std::string& path, std::string_view data, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.close();
  if (!out) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

void ArchiveWriter::AddFile(std::u16string name, std::string content, EntryShape shape) {
  records_.push_back({Kind::kFile, std::move(name), std::move(content), std::move(shape)});
}

void ArchiveWriter::OpenFolder(std::u16string name) {
  records_.push_back({Kind::kFolder, std::move(name), {}, {}});
}

void ArchiveWriter::CloseFolder() { records_.push_back({Kind::kEnd, {}, {}, {}}); }

bool ArchiveWriter::Build(const ArchiveKey& key, const WriterOptions& options, std::string* image,
                          std::string* error) const {
  const EntryEncoder encoder(key);
  uint64_t total = 0;
  for (const Record& record : records_) total += record.content.size();
  uint64_t done = 0;
  std::string directory;
  std::string data;
  for (const Record& record : records_) {
    if (record.kind == Kind::kEnd) {
      AppendRecord(directory, vfs_format::kFolderOffset, vfs_format::kEndMarkerSize, 0, 0, nullptr);
    } else if (record.kind == Kind::kFolder) {
      AppendRecord(directory, vfs_format::kFolderOffset, 0, 0, 0, &record.name);
    } else {
      EncodedEntry entry;
      if (!encoder.Encode(record.content, record.shape, options, &entry, error)) return false;
      AppendRecord(directory, record.shape.offset.value_or(data.size()), entry.plain_size, entry.stored_size,
                   entry.check, &record.name);
      data += entry.stored;
      done += record.content.size();
      if (options.progress) options.progress(done, total);
    }
  }
  if (options.top_end_marker) {
    AppendRecord(directory, vfs_format::kFolderOffset, vfs_format::kEndMarkerSize, 0, 0, nullptr);
  }
  EncodedEntry encoded_directory;
  if (!encoder.Encode(directory, options.directory, options, &encoded_directory, error)) return false;
  uint8_t header[vfs_format::kHeaderSize] = {'V', 'F', 'S', 1};
  vfs_format::StoreU32(header + 4, encoded_directory.plain_size);
  vfs_format::StoreU32(header + 8, encoded_directory.stored_size);
  vfs_format::StoreU32(header + 12, encoded_directory.check);
  image->assign(reinterpret_cast<const char*>(header), sizeof header);
  *image += encoded_directory.stored;
  *image += data;
  return true;
}

bool PackFolder(const std::string& source, ArchiveWriter* writer, std::string* error) {
  if (!fs::is_directory(source)) {
    *error = "not a folder: " + source;
    return false;
  }
  return PackLevel(source, 0, writer, error);
}

bool WriteArchiveImage(const std::string& image, const std::string& path, uint64_t volume_size,
                       std::string* error) {
  if (volume_size == 0) return WriteFile(path, image, error);
  const VolumePattern pattern(path);
  if (!pattern.has_digits()) {
    *error = "a volume set needs a number in its file name, such as book.001: " + path;
    return false;
  }
  const uint64_t count = std::max<uint64_t>(1, (image.size() + volume_size - 1) / volume_size);
  if (count > pattern.DistinctVolumes()) {
    *error = "too many volumes for the digits in " + path;
    return false;
  }
  for (uint64_t k = 0; k < count; ++k) {
    const size_t begin = static_cast<size_t>(k * volume_size);
    const std::string_view part = std::string_view(image).substr(begin, static_cast<size_t>(volume_size));
    if (!WriteFile(pattern.VolumePath(k), part, error)) return false;
  }
  return true;
}

bool WriteBundle(const std::string& program, const std::string& image, const std::string& out_path,
                 std::string* error) {
  std::string bundle;
  if (!ReadWholeFile(program, &bundle)) {
    *error = "cannot read " + program;
    return false;
  }
  uint8_t trailer[vfs_format::kTrailerSize];
  std::copy(std::begin(vfs_format::kTrailerMagic), std::end(vfs_format::kTrailerMagic), trailer);
  vfs_format::StoreU64(trailer + sizeof vfs_format::kTrailerMagic, bundle.size());
  bundle += image;
  bundle.append(reinterpret_cast<const char*>(trailer), sizeof trailer);
  if (!WriteFile(out_path, bundle, error)) return false;
  std::error_code code;
  fs::permissions(out_path, fs::status(program).permissions(), code);
  return true;
}

}  // namespace lumiread
