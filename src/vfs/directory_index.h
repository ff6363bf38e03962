// The archive's directory as a tree of nodes, built once when the archive is mounted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

namespace lumiread {

enum class VerifyState : uint8_t { kUnverified = 0, kVerified = 1, kFailed = 2 };

// One directory record. Within a list, nodes lie in the reverse of their directory
// order, so the first node with a name is the later of two records with that name.
struct VfsNode {
  std::u16string_view name;  // the tree's own copy
  uint64_t offset = 0;       // relative to the data area; all ones for a folder
  uint32_t plain_size = 0;
  uint32_t stored_size = 0;
  uint32_t reserved = 0;
  uint32_t check = 0;
  VerifyState state = VerifyState::kUnverified;
  VfsNode* first_child = nullptr;
  VfsNode* next_sibling = nullptr;

  bool is_folder() const;
};

// Owns every node of one directory and finds a child by name in constant time.
class VfsTree {
 public:
  VfsTree() = default;
  VfsTree(const VfsTree&) = delete;
  VfsTree& operator=(const VfsTree&) = delete;
  VfsTree(VfsTree&&) = default;
  VfsTree& operator=(VfsTree&&) = default;

  // The top-level list.
  VfsNode* root() const { return root_; }
  // The child of folder (null: the top level) with exactly this name; the later of
  // two equal names.
  VfsNode* Find(const VfsNode* folder, std::u16string_view name) const;
  size_t size() const { return nodes_.size(); }
  // The end of the furthest file's stored form, relative to the data area (saturating).
  uint64_t data_end() const { return data_end_; }

 private:
  friend bool IndexDirectory(const uint8_t* directory, size_t size, VfsTree* tree);

  // The index is an open-addressing table of (folder, node) keyed by folder and name,
  // kept at most half full.
  struct Slot {
    const VfsNode* folder = nullptr;
    VfsNode* node = nullptr;  // null: empty
  };
  static size_t Hash(const VfsNode* folder, std::u16string_view name);
  void Insert(const VfsNode* folder, VfsNode* node);

  std::deque<VfsNode> nodes_;          // a deque keeps node addresses stable
  std::unique_ptr<char16_t[]> names_;  // every name, each after the one before
  std::vector<Slot> slots_;
  VfsNode* root_ = nullptr;
  uint64_t data_end_ = 0;
};

// Builds the tree from decoded directory bytes: 24-byte records in pre-order, each but
// an end marker followed by a UTF-16LE name ended by a 16-bit zero; a folder's records
// follow it and end at an end marker; the top level ends at an end marker or where
// fewer than 24 bytes remain. Records whose name runs past the end are dropped, as are
// records (with their contents) whose name could not be a file name on disk. Returns
// false (tree left empty) for folders nested deeper than vfs_format::kMaxDepth.
bool IndexDirectory(const uint8_t* directory, size_t size, VfsTree* tree);

}  // namespace lumiread
