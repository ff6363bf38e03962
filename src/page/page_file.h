// A file handed to a movie, and the bound on what movies may hold at once. Every file a movie
// asks for is a new buffer that lives until the plug-in host has streamed it; counting the live
// ones keeps a movie that asks for thousands of files, or for a huge one, from exhausting memory.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/file_buffer.h"

namespace lumiread {

// At most this many bytes of page files are alive at once.
inline constexpr size_t kPageFileBudgetBytes = size_t{512} << 20;
// What each live file counts beyond its content (allocation and bookkeeping), so that many tiny
// files are bounded as well.
inline constexpr size_t kPageFileOverheadBytes = 64;

// The bytes of live page files; shared by the files so that it outlives whoever made them.
class PageFileBudget {
 public:
  explicit PageFileBudget(size_t limit = kPageFileBudgetBytes) : limit_(limit) {}

  // Reserves bytes; false (nothing reserved) when that would pass the limit.
  bool Take(size_t bytes);
  void Give(size_t bytes) { used_.fetch_sub(bytes, std::memory_order_relaxed); }
  size_t used() const { return used_.load(std::memory_order_relaxed); }
  size_t limit() const { return limit_; }

 private:
  std::atomic<size_t> used_{0};
  size_t limit_;
};

// The content of one page file followed by three zero bytes, as every whole-file read gives it.
// Moves, never copies; returns its bytes to the budget when destroyed.
class PageFile {
 public:
  PageFile() = default;
  // Takes charge bytes of the budget that the caller already reserved for content.
  PageFile(FileBuffer content, std::shared_ptr<PageFileBudget> budget, size_t charge)
      : content_(std::move(content)), budget_(std::move(budget)), charge_(charge) {}
  ~PageFile() { Release(); }
  PageFile(PageFile&& other) noexcept
      : content_(std::move(other.content_)), budget_(std::move(other.budget_)), charge_(other.charge_) {
    other.charge_ = 0;
  }
  PageFile& operator=(PageFile&& other) noexcept;
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  bool valid() const { return content_.valid(); }
  explicit operator bool() const { return valid(); }
  const uint8_t* data() const { return content_.data(); }
  size_t size() const { return content_.size(); }
  std::string_view view() const { return content_.view(); }

 private:
  void Release();

  FileBuffer content_;
  std::shared_ptr<PageFileBudget> budget_;
  size_t charge_ = 0;
};

}  // namespace lumiread
