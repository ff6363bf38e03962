#include "search/archive_digest.h"

#include <array>
#include <cstdint>

#include "crypto/digest.h"
#include "vfs/archive.h"

namespace lumiread {
namespace {

class Sha256 {
 public:
  Sha256() { kSha256.init(context_.data(), 0); }
  void Add(const void* data, size_t size) {
    kSha256.update(context_.data(), static_cast<const uint8_t*>(data), size);
  }
  void AddU64(uint64_t value) {
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    Add(bytes, sizeof bytes);
  }
  std::string HexDigest() {
    uint8_t out[32];
    kSha256.final(context_.data(), out);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : out) (hex += kHex[b >> 4]) += kHex[b & 15];
    return hex;
  }

 private:
  // Larger than the 212 bytes SHA-256 keeps.
  alignas(std::max_align_t) std::array<uint8_t, 512> context_{};
};

// Pre-order, each folder's children closed by a marker, so that two trees with the same
// records nested differently differ. The directory's own depth limit bounds the recursion.
void AddNodes(Sha256& sha, const VfsNode* first) {
  for (const VfsNode* node = first; node != nullptr; node = node->next_sibling) {
    sha.AddU64(node->name.size());
    sha.Add(node->name.data(), node->name.size() * sizeof(char16_t));
    sha.AddU64(node->offset);
    sha.AddU64(uint64_t{node->plain_size} << 32 | node->stored_size);
    sha.AddU64(node->check);
    if (node->is_folder()) {
      AddNodes(sha, node->first_child);
      sha.AddU64(~uint64_t{0});
    }
  }
}

}  // namespace

std::string ArchiveContentDigest(const VfsArchive& archive) {
  Sha256 sha;
  AddNodes(sha, archive.root());
  return sha.HexDigest();
}

}  // namespace lumiread
