#include "redirect/exposed_content.h"

namespace lumiread {
namespace {

// An archive reads through one file position and marks nodes it verifies, so entries
// decoded for different descriptors (on different threads) take turns.
std::mutex& DecodeLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

}  // namespace

std::shared_ptr<const FileBuffer> ExposedContent::Load(RedirectError* error) {
  std::lock_guard lock(lock_);
  if (content_ || archive_ == nullptr) return content_;
  FileBuffer decoded;
  {
    std::lock_guard decode(DecodeLock());
    decoded = ReadNode(*archive_, *node_);
  }
  if (!decoded) {
    // The archive marks an entry that failed its checks; one that did not fit in
    // memory stays unmarked and may decode later.
    if (error != nullptr)
      *error = node_->state == VerifyState::kFailed ? RedirectError::kDamaged : RedirectError::kNoMemory;
    return nullptr;
  }
  content_ = std::make_shared<const FileBuffer>(std::move(decoded));
  return content_;
}

}  // namespace lumiread
