#include "platform/secure_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace lumiread {
namespace {

size_t PageSize() {
  static const size_t kPage = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  return kPage;
}

// The region starts with one page that records its length, so SecureFree needs
// only the pointer; the caller's memory begins on the next page.
struct Header {
  size_t length;
};

void Wipe(void* p, size_t n) {
  // explicit_bzero is not removed by the optimiser even though the memory dies next.
  ::explicit_bzero(p, n);
}

}  // namespace

void* SecureAlloc(size_t size) {
  const size_t page = PageSize();
  if (size > SIZE_MAX - 2 * page) return nullptr;
  const size_t length = page + (size + page - 1) / page * page;
  void* region = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) return nullptr;
  ::mlock(region, length);
  ::madvise(region, length, MADV_DONTDUMP);
  static_cast<Header*>(region)->length = length;
  return static_cast<unsigned char*>(region) + page;
}

void SecureFree(void* memory) {
  if (memory == nullptr) return;
  void* region = static_cast<unsigned char*>(memory) - PageSize();
  const size_t length = static_cast<Header*>(region)->length;
  Wipe(region, length);
  ::munlock(region, length);
  ::munmap(region, length);
}

SecureBuffer::SecureBuffer(size_t size) {
  if (size == 0) return;
  data_ = static_cast<uint8_t*>(SecureAlloc(size));
  if (data_) size_ = size;
}

SecureBuffer::~SecureBuffer() { SecureFree(data_); }

SecureBuffer::SecureBuffer(SecureBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SecureBuffer& SecureBuffer::operator=(SecureBuffer&& other) noexcept {
  if (this != &other) {
    SecureFree(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

}  // namespace lumiread
