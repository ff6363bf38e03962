/*
 * Turns decoded directory bytes into a tree of VfsNode lists plus a hash index that finds a child
 * by folder and name. IndexDirectory walks the records once with a stack of open folders. It
 * copies each kept name into one shared buffer, links the node to the front of its parent's list,
 * inserts it into the index and tracks the furthest data end. Find and Insert follow the same
 * probe order, set by Hash and the power-of-two table size.
 */
#include "vfs/directory_index.h"

#include <algorithm>

#include "vfs/archive_format.h"
#include "vfs/archive_name.h"

namespace lumiread {

using vfs_format::LoadU32;
using vfs_format::LoadU64;

bool VfsNode::is_folder() const { return offset == vfs_format::kFolderOffset; }

// Starts from the folder's address and folds in each UTF-16 unit by xor then multiply. It ends by
// mixing high bits into low ones, so masking by the table size still spreads equal names in
// different folders.
size_t VfsTree::Hash(const VfsNode* folder, std::u16string_view name) {
  uint64_t hash = 0xcbf29ce484222325u ^ reinterpret_cast<uintptr_t>(folder);
  for (char16_t unit : name) hash = (hash ^ unit) * 0x100000001b3u;
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdu;
  return static_cast<size_t>(hash ^ (hash >> 33));
}

VfsNode* VfsTree::Find(const VfsNode* folder, std::u16string_view name) const {
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t i = Hash(folder, name) & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    // An empty slot ends the probe; the table stays under half full, so one is always reached.
    if (slot.node == nullptr) return nullptr;
    if (slot.folder == folder && slot.node->name == name) return slot.node;
  }
}

void VfsTree::Insert(const VfsNode* folder, VfsNode* node) {
  // nodes_ already holds the new node here. With 1024 slots the table grows to 2048 when the 512th
  // node arrives (2 * 513 > 1024), and the rehash fits into the larger table without growing
  // again.
  if (2 * (nodes_.size() + 1) > slots_.size()) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<size_t>(1024, old.size() * 2), Slot{});
    for (const Slot& slot : old) {
      if (slot.node != nullptr) Insert(slot.folder, slot.node);
    }
  }
  const size_t mask = slots_.size() - 1;
  for (size_t i = Hash(folder, node->name) & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    // An equal name already there is replaced: the later record wins.
    if (slot.node == nullptr || (slot.folder == folder && slot.node->name == node->name)) {
      // A replaced node stays in its sibling list, but Find no longer reaches it.
      slot = {folder, node};
      return;
    }
  }
}

bool IndexDirectory(const uint8_t* directory, size_t size, VfsTree* tree) {
  *tree = VfsTree();
  // One frame per open folder: where its list starts, and whether it is being skipped.
  struct Frame {
    VfsNode* folder;
    VfsNode** list;
    bool skipped;
  };
  std::vector<Frame> open{{nullptr, &tree->root_, false}};
  // Names never take more units than the directory has bytes / 2.
  tree->names_.reset(new char16_t[size / 2 + 1]);
  char16_t* names_end = tree->names_.get();
  size_t cursor = 0;
  while (size - cursor >= vfs_format::kRecordSize) {
    const uint8_t* record = directory + cursor;
    cursor += vfs_format::kRecordSize;
    const uint64_t offset = LoadU64(record);
    const uint32_t plain_size = LoadU32(record + 8);
    if (offset == vfs_format::kFolderOffset && plain_size == vfs_format::kEndMarkerSize) {
      if (open.size() == 1) break;  // the top-level list is complete
      open.pop_back();
      continue;
    }
    char16_t* name_start = names_end;
    bool terminated = false;
    while (size - cursor >= 2) {
      const char16_t unit = static_cast<char16_t>(directory[cursor] | directory[cursor + 1] << 8);
      cursor += 2;
      if (unit == 0) {
        terminated = true;
        break;
      }
      *names_end++ = unit;
    }
    if (!terminated) break;  // a name that runs past the end is no record
    const std::u16string_view name(name_start, static_cast<size_t>(names_end - name_start));
    const Frame& parent = open.back();
    // A folder with an unsafe name is skipped with everything under it. It still gets a frame, so
    // its end marker pops the right level.
    const bool skipped = parent.skipped || !IsSafeEntryName(name);
    VfsNode* node = nullptr;
    if (skipped) {
      names_end = name_start;
    } else {
      node = &tree->nodes_.emplace_back();
      node->name = name;
      node->offset = offset;
      node->plain_size = plain_size;
      node->stored_size = LoadU32(record + 12);
      node->reserved = LoadU32(record + 16);
      node->check = LoadU32(record + 20);
      // Pushing to the front is what leaves each list in reverse directory order.
      node->next_sibling = *parent.list;
      *parent.list = node;
      tree->Insert(parent.folder, node);
      if (offset != vfs_format::kFolderOffset) {
        const uint64_t span = vfs_format::Ceil8(node->stored_size);
        // Example: offset 100 with stored size 13 spans 16 bytes and ends at 116; an end past
        // UINT64_MAX saturates.
        const uint64_t end = offset > UINT64_MAX - span ? UINT64_MAX : offset + span;
        tree->data_end_ = std::max(tree->data_end_, end);
      }
    }
    if (offset == vfs_format::kFolderOffset) {
      // The root frame counts too, so 64 nested folders are accepted and a 65th fails; skipped
      // folders count as well.
      if (open.size() > static_cast<size_t>(vfs_format::kMaxDepth)) {
        *tree = VfsTree();
        return false;
      }
      open.push_back({node, node ? &node->first_child : nullptr, skipped});
    }
  }
  // Truncated input still succeeds with whatever records were read.
  return true;
}

}  // namespace lumiread
