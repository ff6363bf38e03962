/*
 * Keeps the back-and-forward list: Shown drops the entries after the place, appends, and trims the
 * oldest past the limit, while Move shifts only the place.
 */
#include "ui/page/page_history.h"

namespace lumiread {

void PageHistory::Shown(ContentNode* entry) {
  if (entry == nullptr || entry == current()) return;
  if (!entries_.empty())
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(place_) + 1, entries_.end());
  entries_.push_back(entry);
  // With limit 2 and entries A,B at place 1, showing C gives B,C at place 1.
  if (entries_.size() > limit_) entries_.pop_front();
  place_ = entries_.size() - 1;
}

ContentNode* PageHistory::Move(int steps) {
  const auto target = static_cast<std::ptrdiff_t>(place_) + steps;
  if (steps == 0 || target < 0 || target >= static_cast<std::ptrdiff_t>(entries_.size())) return nullptr;
  place_ = static_cast<size_t>(target);
  return entries_[place_];
}

}  // namespace lumiread
