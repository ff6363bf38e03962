// Frames read ahead of the decoder in batches, so the file is touched about
// every 2.6 seconds of sound rather than once per frame.
#pragma once

#include <cstdint>
#include <memory>

#include "audio/frame_header.h"
#include "audio/frame_reader.h"

namespace lumiread {

struct CachedFrame {
  FrameHeader header;
  uint8_t bytes[kMaxFrameLength];  // the whole frame, header bytes included
  bool present = false;
};

class FrameCache {
 public:
  static constexpr int kSlots = 100;

  // Null when memory cannot be had.
  static std::unique_ptr<FrameCache> Create();

  // Reads the next kSlots frames into the slots; the slot of the first failure
  // and all after it are marked absent.
  void Fill(FrameReader& reader);

  // The frame in a slot (0 to kSlots - 1), or nullptr when it is absent.
  const CachedFrame* Slot(int index) const;

 private:
  FrameCache() = default;
  CachedFrame slots_[kSlots];
};

}  // namespace lumiread
