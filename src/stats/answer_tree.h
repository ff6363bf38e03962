// The statistics tree: one top item per answer log, its three categories and their entries.
#pragma once

#include <optional>
#include <string>

#include "stats/answer_log.h"

namespace lumiread {

// An item of the statistics tree as the tree control identifies it; null means "no item".
using AnswerTreeItem = void*;

// The tree control the statistics are drawn into (a real widget in the window, a recorder in tests).
class AnswerTreeSink {
 public:
  virtual ~AnswerTreeSink() = default;
  // Appends an item with the UTF-16 label as the last child of parent (null: a top item) and returns it.
  // entry is the item's data: the entry it shows, or null for top, category and fixed items.
  virtual AnswerTreeItem InsertItem(AnswerTreeItem parent, const std::u16string& label,
                                    const AnswerEntry* entry) = 0;
};

// Appends the log to the tree. Item data points into the log, which must outlive the tree items.
void RenderAnswerLog(const AnswerLog& log, AnswerTreeSink& sink);

// The text to show for a selected item: the entry's stored 8-bit text, none for an item without entry.
std::optional<std::string> AnswerText(const AnswerEntry* entry);

}  // namespace lumiread
