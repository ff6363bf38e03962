// Moving the current entry of the table of contents: selection, relative moves, title paths,
// the start page and the reader's remembered position.
#pragma once

#include <string>
#include <string_view>

#include "book/book_source.h"
#include "book/content_tree.h"
#include "book/navigation_host.h"

namespace lumiread {

class Navigation {
 public:
  Navigation(ContentTree& tree, BookSource& book, NavigationHost& host)
      : tree_(tree), book_(book), host_(host) {}

  // Makes the entry current when it is not already: tells the host (which assembles its page once
  // the move has returned) and selects its tree item. A null entry is ignored.
  void SelectNode(ContentNode* node);
  // Selects the first entry; for an empty book tells the host of no entry (an empty page).
  void GoRoot();
  // Tells the host of the current entry again although it did not change.
  void Reload();
  // Scrolls the tree to the current entry's item.
  void ShowCurrent();

  // The moves below do nothing without a current entry or when the target does not exist.
  // Next sibling; with roll, the first sibling after the last.
  void GoNext(bool roll);
  // Previous sibling; with roll, the last sibling before the first.
  void GoPrev(bool roll);
  // n = 0: the root; n > 0: n parents up, stopping at the top level; n < 0: the top-level ancestor.
  void GoOut(int n);
  // The n-th child (0-based).
  void GoIn(int n);
  // The n-th sibling (0-based), counted from the first.
  void GoThis(int n);

  // Resolves the title path (see ContentTree::Find) and selects the entry; null when nothing matches.
  ContentNode* FindByTitlePath(std::u16string_view title_path);

  // Chooses the first entry: the link named by the start argument in "/book/link.txt"; else, when
  // BookInfo "store-content" (default true) is set, the remembered position; else (or when the
  // target does not resolve) the root.
  void OpenStartPage(const std::u16string& start_argument);

  // Remembers the current entry as the reader's position (when "store-content" is set) and saves the
  // book state; called at the end of every page assembly.
  void RememberPosition();

 private:
  ContentTree& tree_;
  BookSource& book_;
  NavigationHost& host_;
};

}  // namespace lumiread
