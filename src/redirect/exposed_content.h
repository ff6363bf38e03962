// The content behind one placeholder (internal to this folder): either given at once,
// or an archive entry decoded when a descriptor first needs it.
#pragma once

#include <memory>
#include <mutex>

#include "platform/file_buffer.h"
#include "redirect/redirect_error.h"
#include "vfs/archive.h"

namespace lumiread {

class ExposedContent {
 public:
  explicit ExposedContent(std::shared_ptr<const FileBuffer> content) : content_(std::move(content)) {}
  // The archive and its node must outlive this object (records are withdrawn before
  // the archive is unmounted).
  ExposedContent(VfsArchive& archive, VfsNode& node) : archive_(&archive), node_(&node) {}

  // The content, decoding the entry on first use. Kept from then on, so later opens of
  // the same record do not decode again; it is freed with this object and the last
  // descriptor that shares it. Null on failure, with kDamaged or kNoMemory. Never call
  // it with RedirectLock held: decoding a large entry must not stall other descriptors.
  std::shared_ptr<const FileBuffer> Load(RedirectError* error = nullptr);

 private:
  std::mutex lock_;
  VfsArchive* archive_ = nullptr;
  VfsNode* node_ = nullptr;
  std::shared_ptr<const FileBuffer> content_;
};

}  // namespace lumiread
