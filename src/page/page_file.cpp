/*
 * Implements the budget's lock-free reservation and the release that gives each file's charge back
 * once.
 */
#include "page/page_file.h"

namespace lumiread {

bool PageFileBudget::Take(size_t bytes) {
  size_t used = used_.load(std::memory_order_relaxed);
  do {
    // The compare avoids computing used + bytes when that could wrap: with limit 100, used 60 and
    // bytes 50, 60 > 50 refuses.
    if (bytes > limit_ || used > limit_ - bytes) return false;
  } while (!used_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
  return true;
}

PageFile& PageFile::operator=(PageFile&& other) noexcept {
  if (this == &other) return *this;
  Release();
  content_ = std::move(other.content_);
  budget_ = std::move(other.budget_);
  charge_ = other.charge_;
  other.charge_ = 0;
  return *this;
}

void PageFile::Release() {
  if (budget_ && charge_ != 0) budget_->Give(charge_);
  budget_.reset();
  charge_ = 0;
  content_ = FileBuffer();
}

}  // namespace lumiread
