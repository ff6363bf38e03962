/*
 * Allocates the cache without throwing and fills all slots from a FrameReader in one pass. The
 * engine refills it whenever its frame count reaches a multiple of kSlots.
 */
#include "audio/frame_cache.h"

#include <new>

namespace lumiread {

std::unique_ptr<FrameCache> FrameCache::Create() {
  return std::unique_ptr<FrameCache>(new (std::nothrow) FrameCache);
}

void FrameCache::Fill(FrameReader& reader) {
  bool reading = true;
  for (CachedFrame& slot : slots_) {
    // After the first failed read, no later slot calls the reader again.
    std::optional<FrameHeader> header = reading ? reader.ReadFrame(slot.bytes) : std::nullopt;
    reading = header.has_value();
    slot.present = reading;
    if (reading) slot.header = *header;
  }
}

const CachedFrame* FrameCache::Slot(int index) const {
  if (index < 0 || index >= kSlots || !slots_[index].present) return nullptr;
  return &slots_[index];
}

}  // namespace lumiread
