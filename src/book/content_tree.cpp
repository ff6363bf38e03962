/*
 * Builds the table of contents from the book's UTF-16LE contents file. Each line becomes a node
 * linked to its parent, first child and next sibling, placed by how its level compares with the
 * previous line's. Each node is also handed to an optional sink that builds a visible tree. Lines
 * that name the same common key share one common entry, filled afterwards from
 * "/book/common/KEY.txt". GetTitlePath and Find convert between nodes and "/"-separated title
 * paths.
 */
#include "book/content_tree.h"

#include <algorithm>
#include <vector>

#include "book/text_ops.h"
#include "text/decimal_text.h"

namespace lumiread {
namespace {

bool IsLineBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string_view TrimLine(std::u16string_view s) {
  while (!s.empty() && IsLineBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsLineBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The non-empty trimmed tab-separated pieces of a line, at most the four that mean something.
std::vector<std::u16string_view> Pieces(std::u16string_view line) {
  std::vector<std::u16string_view> pieces;
  size_t start = 0;
  // Stops after four pieces; the last split point is the end of the line, so a trailing tab only
  // adds an empty piece, which is dropped.
  while (pieces.size() < 4 && start <= line.size()) {
    size_t tab = line.find(u'\t', start);
    if (tab == std::u16string_view::npos) tab = line.size();
    std::u16string_view piece = TrimLine(line.substr(start, tab - start));
    if (!piece.empty()) pieces.push_back(piece);
    start = tab + 1;
  }
  return pieces;
}

// Contents files are UTF-16LE; the text ends at its first U+0000 and an odd last byte is ignored.
std::u16string DecodeUtf16Le(const FileBuffer& file) {
  std::u16string text;
  text.reserve(file.size() / 2);
  const uint8_t* d = file.data();
  for (size_t i = 0; i + 1 < file.size(); i += 2) {
    // Two bytes per unit, low byte first; surrogate pairs stay as two units.
    const char16_t c = static_cast<char16_t>(d[i] | (d[i + 1] << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

std::u16string_view TrimSpaces(std::u16string_view s) {
  while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
  return s;
}

}  // namespace

bool ContentTree::Load(BookSource& book, ContentTreeSink* sink) {
  const SettingsStore& info = book.BookInfo();
  // The file name comes from the description's "contentfile" entry, or is "content.txt" when there
  // is none.
  const FileBuffer file = book.ReadFile(u"/book/" + info.GetString(u"contentfile", u"content.txt"));
  if (!file) return false;
  // Without an "expand" entry the level is -1, which Parse treats as expanding every level.
  Parse(DecodeUtf16Le(file), info.GetInt(u"expand", -1), sink);
  LoadCommonEntries(book);
  return true;
}

void ContentTree::Parse(std::u16string_view text, int32_t expand_level, ContentTreeSink* sink) {
  nodes_.clear();
  common_entries_.clear();
  root_ = current_ = nullptr;
  sink_ = sink;
  expand_level_ = expand_level;

  // A byte order mark at the start is not part of the first line.
  if (!text.empty() && text.front() == u'\uFEFF') text.remove_prefix(1);
  // Levels are relative: only the difference to the previous line's level places an entry.
  int64_t prev_level = 0;
  ContentNode* prev = nullptr;
  ContentNode* parent = nullptr;
  size_t start = 0;
  while (start < text.size()) {
    // Lines end only at CR LF; a lone CR or LF stays inside the line unless TrimLine removes it
    // from the line's ends.
    size_t end = text.find(u"\r\n", start);
    if (end == std::u16string_view::npos) end = text.size();
    const std::u16string_view line = TrimLine(text.substr(start, end - start));
    start = end + 2;
    if (line.empty()) continue;

    const std::vector<std::u16string_view> pieces = Pieces(line);
    ContentNode& node = nodes_.emplace_back();
    node.index = static_cast<int32_t>(nodes_.size() - 1);
    // A line with no pieces counts as level 0.
    const int32_t level = pieces.empty() ? 0 : ReadDecimal(pieces[0]);
    // Every line that names the same key points at the same common entry.
    if (pieces.size() > 1) node.common = &common_entries_[std::u16string(pieces[1])];
    if (pieces.size() > 2) node.title = pieces[2];
    if (pieces.size() > 3) node.folders = pieces[3];

    ContentNode* sibling = nullptr;  // the entry this one follows at its level
    // Levels 1, 2, 2, 1: the second line becomes the first child of the first line, the third
    // becomes the second's sibling, and the fourth climbs once to become the first line's next
    // sibling.
    if (level > prev_level) {
      if (prev != nullptr) parent = prev;  // deeper by any amount nests one level
    } else {
      // Climbing stops at the top level, so a huge difference costs no more than the depth.
      for (int64_t k = prev_level - level; k > 0 && parent != nullptr; --k) {
        prev = parent;
        parent = parent->parent;
      }
      // When the climb stops at the top, the entry follows the top-level node it reached.
      sibling = prev;
    }
    node.parent = parent;
    if (sibling != nullptr) {
      sibling->next = &node;
    } else if (parent != nullptr) {
      // Reached only right after nesting, when the parent is the previous line and has no children
      // yet.
      parent->first_child = &node;
    }
    // The first line becomes the root, the head of the top-level sibling chain.
    if (root_ == nullptr) root_ = &node;
    prev = &node;
    prev_level = level;

    if (sink_ != nullptr) {
      ContentTreeItem parent_item = parent != nullptr ? parent->tree_item : nullptr;
      node.tree_item = sink_->InsertItem(parent_item, node.title, &node);
      // Compared as unsigned, an expand level of -1 becomes the largest value, so every parent is
      // expanded; with a level of 1, a level-1 child expands its parent and a level-2 child does
      // not.
      if (parent_item != nullptr && static_cast<uint32_t>(level) <= static_cast<uint32_t>(expand_level_)) {
        sink_->Expand(parent_item);
      }
    }
  }
}

void ContentTree::LoadCommonEntries(BookSource& book) {
  for (auto& [key, entry] : common_entries_) {
    SettingsStore settings;
    // A missing file leaves the entry as it is.
    if (!book.ReadSettings(u"/book/common/" + key + u".txt", settings)) continue;
    entry.path = settings.GetString(u"path");
    entry.replace = settings.GetMultiline(u"replace");
  }
}

std::u16string ContentTree::GetTitlePath(const ContentNode* node) const {
  // A null node means the current entry; the result lists the titles from the root down, such as
  // "/Part 1/Intro", and is empty when there is no node.
  if (node == nullptr) node = current_;
  std::vector<const ContentNode*> chain;
  for (; node != nullptr; node = node->parent) chain.push_back(node);
  std::u16string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    path += u'/';
    path += (*it)->title;
  }
  return path;
}

ContentNode* ContentTree::Find(std::u16string_view title_path) const {
  // Matching ignores case, spaces around each segment and empty segments, so "/ part 1 //intro"
  // finds "Part 1/Intro".
  const std::u16string lower = LowerCase(title_path);
  ContentNode* siblings = root_;
  ContentNode* match = nullptr;
  size_t start = 0;
  while (start <= lower.size()) {
    size_t slash = lower.find(u'/', start);
    if (slash == std::u16string::npos) slash = lower.size();
    const std::u16string_view segment = TrimSpaces(std::u16string_view(lower).substr(start, slash - start));
    start = slash + 1;
    if (segment.empty()) continue;

    ContentNode* found = nullptr;
    // An exact title wins over a prefix: with siblings "Intro" and "In", the segment "in" picks
    // "In", while "int" picks "Intro".
    for (ContentNode* n = siblings; n != nullptr && found == nullptr; n = n->next) {
      if (n->title.size() == segment.size() && LowerCase(n->title) == segment) found = n;
    }
    for (ContentNode* n = siblings; n != nullptr && found == nullptr; n = n->next) {
      if (n->title.size() >= segment.size() &&
          LowerCase(std::u16string_view(n->title).substr(0, segment.size())) == segment) {
        found = n;
      }
    }
    // Each segment must match among the children of the previous match; a path with no segments
    // returns null.
    if (found == nullptr) return nullptr;
    match = found;
    siblings = found->first_child;
  }
  return match;
}

}  // namespace lumiread
