/*
 * Moves the current entry of a ContentTree by walking its next, first_child and parent links, and
 * routes every change through SelectNode, which updates the tree, tells the host and selects the
 * tree item. The reader's position is kept in the book state under one key as a title path,
 * written by RememberPosition and read back by OpenStartPage.
 */
#include "book/navigation.h"

namespace lumiread {
namespace {

constexpr char16_t kPositionKey[] = u"content-path";

// Top-level entries have no parent, so their sibling list starts at the tree root.
ContentNode* FirstSibling(const ContentTree& tree, const ContentNode* node) {
  return node->parent != nullptr ? node->parent->first_child : tree.root();
}

// Running off the list gives null, which SelectNode ignores: n = 3 with two children selects
// nothing.
ContentNode* NthFrom(ContentNode* first, int n) {
  if (n < 0) return nullptr;
  for (; first != nullptr && n > 0; --n) first = first->next;
  return first;
}

}  // namespace

void Navigation::SelectNode(ContentNode* node) {
  // Re-selecting the current entry does not tell the host again; Reload exists for that.
  if (node == nullptr || node == tree_.current()) return;
  tree_.SetCurrent(node);
  host_.EntryBecameCurrent(node);
  // Without a contents pane or tree item the host is still told; only the widget selection is
  // skipped.
  if (tree_.sink() != nullptr && node->tree_item != nullptr) tree_.sink()->SelectItem(node->tree_item);
}

void Navigation::GoRoot() {
  if (tree_.root() == nullptr) {
    host_.EntryBecameCurrent(nullptr);
    return;
  }
  SelectNode(tree_.root());
}

void Navigation::Reload() { host_.EntryBecameCurrent(tree_.current()); }

void Navigation::ShowCurrent() {
  const ContentNode* current = tree_.current();
  if (tree_.sink() != nullptr && current != nullptr && current->tree_item != nullptr) {
    tree_.sink()->EnsureVisible(current->tree_item);
  }
}

void Navigation::GoNext(bool roll) {
  ContentNode* current = tree_.current();
  if (current == nullptr) return;
  if (current->next != nullptr) {
    SelectNode(current->next);
  } else if (roll) {
    SelectNode(FirstSibling(tree_, current));
  }
}

void Navigation::GoPrev(bool roll) {
  ContentNode* current = tree_.current();
  if (current == nullptr) return;
  ContentNode* first = FirstSibling(tree_, current);
  if (first == current) {
    if (!roll) return;
    while (first->next != nullptr) first = first->next;
    SelectNode(first);
    return;
  }
  while (first->next != current) first = first->next;
  SelectNode(first);
}

void Navigation::GoOut(int n) {
  ContentNode* node = tree_.current();
  if (node == nullptr) return;
  if (n == 0) {
    GoRoot();
    return;
  }
  // A negative count climbs all the way: -1 is the top-level ancestor.
  while (node->parent != nullptr && n != 0) {
    node = node->parent;
    if (n > 0) --n;
  }
  SelectNode(node);
}

void Navigation::GoIn(int n) {
  if (tree_.current() == nullptr) return;
  SelectNode(NthFrom(tree_.current()->first_child, n));
}

void Navigation::GoThis(int n) {
  if (tree_.current() == nullptr) return;
  SelectNode(NthFrom(FirstSibling(tree_, tree_.current()), n));
}

ContentNode* Navigation::FindByTitlePath(std::u16string_view title_path) {
  ContentNode* node = tree_.Find(title_path);
  SelectNode(node);
  return node;
}

void Navigation::OpenStartPage(const std::u16string& start_argument) {
  std::u16string target;
  if (!start_argument.empty()) {
    SettingsStore links;
    // An unreadable link file leaves target empty, so the root is chosen.
    if (book_.ReadSettings(u"/book/link.txt", links)) target = links.GetString(start_argument);
  } else if (book_.BookInfo().GetBool(u"store-content", true)) {
    target = host_.BookState().GetString(kPositionKey);
  }
  // A stored position that no longer resolves also falls back to the root.
  if (!target.empty() && FindByTitlePath(target) != nullptr) return;
  GoRoot();
}

void Navigation::RememberPosition() {
  if (!book_.BookInfo().GetBool(u"store-content", true)) return;
  host_.BookState().Set(kPositionKey, tree_.GetTitlePath());
  host_.SaveBookState();
}

}  // namespace lumiread
