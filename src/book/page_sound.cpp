/*
 * Caches each named wave file by name, reading it on first use, and hands only non-empty bytes to
 * the host.
 */
#include "book/page_sound.h"

namespace lumiread {

void PageSound::Play() {
  if (host_.Closing()) return;
  const std::u16string name = book_.BookInfo().GetString(u"page-sound");
  if (name.empty()) return;
  auto it = cache_.find(name);
  if (it == cache_.end()) it = cache_.emplace(name, book_.ReadFile(name)).first;
  if (it->second && it->second.size() > 0) host_.PlayWave(it->second.view());
}

}  // namespace lumiread
