// Fuzzes the archive reader. The first byte chooses the half:
//   0: the bytes are an already decoded directory: indexing, then lookups and a walk;
//   1: flags, a plain size (u32) and a payload are made into a sound archive image
//      around one entry, so mounting and decoding (inflate with hostile plain sizes,
//      odd stored sizes) run past the cipher and the check;
//   2: the bytes are a whole archive image, mounted and read as they are;
//   3: the bytes are a program file: its PE headers are read for the ends of its image,
//      certificate table and symbol table, and the book is looked for at every place an
//      appended archive may start.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "crypto/cipher.h"
#include "crypto/digest.h"
#include "vfs/archive.h"
#include "vfs/archive_format.h"
#include "vfs/directory_index.h"
#include "vfs/program_image.h"

namespace lumiread {
namespace {

namespace f = vfs_format;

const ArchiveKey& Key() {
  static const ArchiveKey key = *ArchiveKey::BuiltIn();
  return key;
}

size_t WalkCount(const VfsNode* first, int depth) {
  size_t count = 0;
  for (const VfsNode* node = first; node != nullptr; node = node->next_sibling) {
    ++count;
    if (node->is_folder() && depth < f::kMaxDepth + 2) count += WalkCount(node->first_child, depth + 1);
  }
  return count;
}

void FuzzIndex(const uint8_t* data, size_t size) {
  VfsTree tree;
  if (!IndexDirectory(data, size, &tree)) return;
  if (WalkCount(tree.root(), 0) != tree.size()) __builtin_trap();
  VfsNode* book = tree.Find(nullptr, u"book");
  if (book != nullptr) tree.Find(book, u"info.txt");
}

// The stored form of plain bytes under the built-in key: IV (flag in bit 0), then
// the bytes enciphered, zero-filled to whole blocks.
std::string Encipher(const std::string& plain, bool compressed) {
  static std::vector<uint8_t> schedule = [] {
    std::vector<uint8_t> context(kBlowfish.context_size);
    CipherSetKey(kBlowfish, context.data(), Key().data(), ArchiveKey::kSize, CipherDirection::kEncipher);
    return context;
  }();
  std::string stored(f::Ceil8(plain.size() + f::kIvSize), '\0');
  stored[0] = compressed ? 1 : 0;
  std::memcpy(stored.data() + f::kIvSize, plain.data(), plain.size());
  uint8_t iv[f::kIvSize] = {static_cast<uint8_t>(stored[0])};
  CipherRun(kBlowfish, CipherMode::kCbc, schedule.data(), iv,
            reinterpret_cast<uint8_t*>(stored.data()) + f::kIvSize, stored.size() - f::kIvSize,
            CipherDirection::kEncipher);
  return stored;
}

uint32_t Check(const std::string& plain) {
  uint8_t digest[4];
  DigestKeyed(0, digest, 4, reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), Key().data(),
              ArchiveKey::kSize, kSha256);
  return f::LoadU32(digest);
}

std::string BuildImage(const uint8_t* data, size_t size) {
  if (size < 5) return {};
  const bool compressed = data[0] & 1;
  const std::string payload(reinterpret_cast<const char*>(data + 5), size - 5);
  const uint32_t plain_size = (data[0] & 2) ? f::LoadU32(data + 1) : static_cast<uint32_t>(payload.size());
  std::string directory(f::kRecordSize, '\0');
  uint8_t* record = reinterpret_cast<uint8_t*>(directory.data());
  f::StoreU32(record + 8, plain_size);
  f::StoreU32(record + 12, static_cast<uint32_t>(payload.size() + f::kIvSize));
  f::StoreU32(record + 20, compressed ? 0 : Check(payload));
  directory += std::string("f\0\0\0", 4);
  uint8_t header[f::kHeaderSize] = {'V', 'F', 'S', 1};
  f::StoreU32(header + 4, static_cast<uint32_t>(directory.size()));
  f::StoreU32(header + 8, static_cast<uint32_t>(directory.size() + f::kIvSize));
  f::StoreU32(header + 12, Check(directory));
  return std::string(reinterpret_cast<const char*>(header), sizeof header) + Encipher(directory, false) +
         Encipher(payload, compressed);
}

// The bytes as a file, named by a path that lives as long as the descriptor; -1 on failure.
int MemoryFile(const std::string& bytes) {
  const int fd = memfd_create("vfs_archive", MFD_CLOEXEC);
  if (fd >= 0 && ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void FuzzProgram(const std::string& program) {
  const int fd = MemoryFile(program);
  if (fd < 0) return;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (const std::optional<ProgramImageEnds> ends = ReadProgramImageEnds(path)) {
    if (ends->sections == 0 || ends->sections > program.size()) __builtin_trap();
    for (const std::optional<uint64_t>& end : {ends->certificates, ends->symbols}) {
      if (end && *end > program.size()) __builtin_trap();
    }
  }
  for (uint64_t offset : AppendedArchiveOffsets(path)) {
    if (offset >= program.size()) __builtin_trap();
  }
  OpenBookArchive(path, Key());
  ::close(fd);
}

void FuzzMount(const std::string& image) {
  const int fd = MemoryFile(image);
  if (fd < 0) return;
  {
    // One file: a descriptor path has digits that must not be read as a volume number.
    std::unique_ptr<VfsArchive> archive =
        MountArchiveFile("/proc/self/fd/" + std::to_string(fd), 0, Key(), VolumeMode::kSingleFile);
    if (archive) {
      for (const char* path : {"f", "/F/", "book/info.txt", "\\", ""}) {
        if (VfsNode* node = FindNode(*archive, nullptr, std::string_view(path))) {
          for (int i = 0; i < 2; ++i) {
            const FileBuffer content = ReadNode(*archive, *node);
            if (content && content.size() != node->plain_size) __builtin_trap();
          }
        }
      }
    }
  }
  ::close(fd);
}

}  // namespace
}  // namespace lumiread

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  switch (data[0] % 4) {
    case 0:
      lumiread::FuzzIndex(data + 1, size - 1);
      break;
    case 1:
      lumiread::FuzzMount(lumiread::BuildImage(data + 1, size - 1));
      break;
    case 2:
      lumiread::FuzzMount(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
      break;
    default:
      lumiread::FuzzProgram(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
      break;
  }
  return 0;
}
