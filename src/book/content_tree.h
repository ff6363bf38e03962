// The table of contents: the book's entries read from its contents file, the shared page templates
// they name, the tree control showing them and the current entry.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "book/book_source.h"

namespace lumiread {

// The shared page template named by the second field of a contents line.
struct CommonEntry {
  std::u16string path;     // key "path" of its common file
  std::u16string replace;  // key "replace" with every '|' turned into CR LF: tag replacement rules
};

// An item of the contents tree control; null means none (or the top level as a parent).
using ContentTreeItem = void*;

struct ContentNode;

// The tree control that shows the contents (a real widget in the window, a recorder in tests).
class ContentTreeSink {
 public:
  virtual ~ContentTreeSink() = default;
  // Appends an item with the title as the last child of parent (null: top level); node is its data.
  virtual ContentTreeItem InsertItem(ContentTreeItem parent, const std::u16string& title,
                                     ContentNode* node) = 0;
  virtual void Expand(ContentTreeItem item) = 0;
  virtual void SelectItem(ContentTreeItem item) = 0;
  virtual void EnsureVisible(ContentTreeItem item) = 0;
};

struct ContentNode {
  std::u16string title;    // third field: shown in the tree, the unit of title paths
  std::u16string folders;  // fourth field, unparsed: page folders separated by '|'
  int32_t index = 0;       // running number in file order: the entry's id in the answer log
  CommonEntry* common = nullptr;
  ContentNode* next = nullptr;
  ContentNode* first_child = nullptr;
  ContentNode* parent = nullptr;
  ContentTreeItem tree_item = nullptr;
};

class ContentTree {
 public:
  ContentTree() = default;
  ContentTree(const ContentTree&) = delete;
  ContentTree& operator=(const ContentTree&) = delete;

  // Reads "/book/" + BookInfo "contentfile" (default "content.txt"), fills the sink (null: the book has
  // no contents pane) and reads the common files. False, and nothing done, when the file is missing.
  bool Load(BookSource& book, ContentTreeSink* sink);

  // Builds the entries from contents text (UTF-16, as stored), replacing any earlier ones. expand_level is
  // BookInfo "expand": an entry's parent item is expanded when the entry's level, compared unsigned,
  // is not above it.
  void Parse(std::u16string_view text, int32_t expand_level, ContentTreeSink* sink);

  // Reads "/book/common/" + key + ".txt" once for every common key the entries name.
  void LoadCommonEntries(BookSource& book);

  ContentNode* root() const { return root_; }
  ContentNode* current() const { return current_; }
  // Only navigation changes the current entry (it also announces the change).
  void SetCurrent(ContentNode* node) { current_ = node; }
  ContentTreeSink* sink() const { return sink_; }
  int32_t expand_level() const { return expand_level_; }
  const std::map<std::u16string, CommonEntry>& common_entries() const { return common_entries_; }
  // Every entry in file order (index order).
  const std::deque<ContentNode>& nodes() const { return nodes_; }

  // "/" + each title from the top level down; the current entry's when node is null; empty for none.
  std::u16string GetTitlePath(const ContentNode* node = nullptr) const;

  // Resolves a title path without selecting: per segment, first a title equal to it ignoring case,
  // else the first title that starts with it. Null when a segment matches nothing or there is none.
  ContentNode* Find(std::u16string_view title_path) const;

 private:
  std::deque<ContentNode> nodes_;  // a deque keeps node addresses stable while it grows
  std::map<std::u16string, CommonEntry> common_entries_;  // map values never move: nodes point into it
  ContentNode* root_ = nullptr;
  ContentNode* current_ = nullptr;
  ContentTreeSink* sink_ = nullptr;
  int32_t expand_level_ = -1;
};

}  // namespace lumiread
