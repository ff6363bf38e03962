// The pages the reader opened in this run, in order, for "Назад" and "Вперёд": every entry whose
// page was shown (by a link, a script, the tree, a search hit or a mark) and a place in them.
// Moving back or forward only moves the place; the page it lands on is then shown as any other,
// and showing the entry at the place adds nothing. Opening another page drops the pages ahead of
// the place, as a browser does. The list is bounded (the oldest go first), and a page shown again
// right after itself (a page that reloads or navigates to itself in a loop) is one place.
#pragma once

#include <cstddef>
#include <deque>

namespace lumiread {

struct ContentNode;

class PageHistory {
 public:
  static constexpr size_t kDefaultLimit = 500;

  explicit PageHistory(size_t limit = kDefaultLimit) : limit_(limit < 1 ? 1 : limit) {}

  // The page of entry was shown. A null entry (an empty page) is not remembered.
  void Shown(ContentNode* entry);

  // The entry steps places away (negative: back) and the place moved there; null, and the place
  // unchanged, when the history has no such place.
  ContentNode* Move(int steps);

  bool CanGoBack() const { return place_ > 0; }
  bool CanGoForward() const { return place_ + 1 < entries_.size(); }

  size_t size() const { return entries_.size(); }
  // The entry at the place; null while nothing was shown.
  ContentNode* current() const { return entries_.empty() ? nullptr : entries_[place_]; }

 private:
  size_t limit_;
  std::deque<ContentNode*> entries_;
  size_t place_ = 0;  // index into entries_ (0 while empty)
};

}  // namespace lumiread
