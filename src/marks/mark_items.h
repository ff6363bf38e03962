// The marks as the window shows and changes them, without a toolkit: the labels of the marks
// tab and the summary, what the mark commands add and say, where choosing a mark goes, and
// what the save and load dialogs offer. The window only applies these decisions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "marks/book_marks.h"

namespace lumiread {

// The group items of the marks tab, in tab order.
std::u16string_view MarkGroupLabel(MarkKind kind);

// A mark's item in the tab: a bookmark shows its page's title (its title path when the title
// is empty), a passage its text in quotes; a note follows after a dash. One line, blanks run
// together, cut with an ellipsis.
std::u16string MarkItemLabel(const Mark& mark);
// The item's tip: the title path, the whole passage and the whole note, one per line.
std::u16string MarkItemTip(const Mark& mark);

// The page the commands act on: the current entry's title path and title, and the text
// selected in it (empty when nothing is).
struct MarkedPage {
  std::u16string path;  // empty: no page is shown
  std::u16string title;
  std::u16string selection;
};

enum class MarkOperation {
  kBookmark,      // "Сделать закладку"
  kPassage,       // "Сделать пометку"
  kSummaryEntry,  // "Добавить в конспект"
};

enum class AddResult {
  kAdded,
  kNoPage,       // no page is shown
  kNoSelection,  // a passage without selected text
  kAlreadyThere  // the page already has that bookmark, passage or summary entry
};

// Adds a bookmark of the page, a passage of its selection (blanks around it trimmed) or the
// selection to the summary, stamped with time.
AddResult AddMark(BookMarks& marks, MarkOperation operation, const MarkedPage& page, int64_t time);
// What the reader is told after the operation.
std::u16string_view AddMessage(MarkOperation operation, AddResult result);

// Where choosing a mark goes: its page, and for a passage the text to find on it (the first
// line of the passage, which the page shows as one run of text).
struct MarkTarget {
  std::u16string path;
  std::u16string highlight;
  bool operator==(const MarkTarget&) const = default;
};
MarkTarget TargetOf(const Mark& mark);
// What the reader is told when a mark's page is not in the book (a file of another book).
std::u16string MissingPageMessage(std::u16string_view path);

// "Удалить пометку": deletes the chosen mark; false when none is chosen or it is gone.
bool DeleteMark(BookMarks& marks, std::optional<size_t> chosen);
inline constexpr std::u16string_view kNothingChosenMessage = u"Выберите пометку на вкладке «Пометки».";

// A summary entry as the summary dialog lists it, and the whole summary as copied text.
std::u16string SummaryEntryLabel(const SummaryEntry& entry);
std::u16string SummaryText(const BookMarks& marks);

// What the save and load dialogs of the marks offer.
struct MarksFileChoice {
  std::u16string caption;
  std::u16string file_name;  // the suggested name (save only)
  std::u16string filter;     // Qt's filter syntax
  bool operator==(const MarksFileChoice&) const = default;
};
// The suggested name is the book's title with " - пометки.json"; characters a file name cannot
// hold become '_'.
MarksFileChoice SaveMarksChoice(std::u16string_view book_title);
MarksFileChoice LoadMarksChoice();

// What the reader is told when a marks file cannot be saved or loaded.
std::u16string MarksFileMessage(MarksError error, std::u16string_view file);
// What the marks tab says above the marks when the book's marks file could not be read and was
// renamed to kept_as (MarksStore::set_aside): the marks start anew, the old file is whole.
std::u16string SetAsideMessage(MarksError reason, std::u16string_view kept_as);
// Loading merges the file's marks into the book's (MergeMarks): nothing the reader has is lost.
std::u16string LoadedMessage(size_t marks_added, size_t entries_added);

}  // namespace lumiread
