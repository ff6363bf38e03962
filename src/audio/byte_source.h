// Where the frame reader takes its bytes from: an MP3 file, or memory in tests and fuzzing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/input_file.h"

namespace lumiread {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to count bytes; fewer only at the end or on a read failure, which
  // both end the track.
  virtual size_t Read(uint8_t* out, size_t count) = 0;
  // Moves count bytes forward; reading past the end then yields nothing.
  virtual void Skip(uint64_t count) = 0;
  virtual void Rewind() = 0;
};

class FileSource : public ByteSource {
 public:
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return file_.IsOpen(); }

  size_t Read(uint8_t* out, size_t count) override;
  void Skip(uint64_t count) override;
  void Rewind() override;

 private:
  InputFile file_;
  uint64_t position_ = 0;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t Read(uint8_t* out, size_t count) override;
  void Skip(uint64_t count) override;
  void Rewind() override { position_ = 0; }

 private:
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
};

}  // namespace lumiread
